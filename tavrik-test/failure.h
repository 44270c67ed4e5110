// A check of a test that failed, and the values its messages show, each as a report writes it.
#ifndef TAVRIK_TEST_FAILURE_H
#define TAVRIK_TEST_FAILURE_H

#include <string>
#include <vector>

#include "symbols.h"

// A check that failed: what it checked, and what it expected and found,
// each one line or a list of lines.
struct failure {
    std::string check, message;
    std::vector<std::string> expected, found;
    bool rows = false; // expected and found are lists however many lines, as the screen's rows
    unsigned long count = 1; // the failures it tells: more than one for a peek's rest
};

// v in hex, "0x" and digits digits at least, in upper case.
std::string hex(unsigned v, int digits);

// "0x04D2 (1234)", or the value alone for IM and the flip-flops.
std::string regtext(unsigned reg, unsigned v);

// "0x8021 (result+1)", or the address alone where no name is at or below it.
std::string addrtext(const symboltable &names, unsigned addr);

// "0xD2 (210)".
std::string bytetext(unsigned b);

// "1st", "2nd", "3rd", "4th", ..., "11th", ..., "21st".
std::string ordinal(unsigned long long n);

// "1 value", "2 values": n and what, with an s for any count but 1.
std::string counted(unsigned long long n, const std::string &what);

#endif
