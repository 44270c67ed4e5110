// Numbers, addresses and counts as a failure's message and its values show them.
#include "failure.h"

#include <cstdio>

#include "registers.h"

// Turns values into short texts for messages; the hex of registers, addresses and bytes all comes
// from one function, which pads to digits with zeros.
std::string hex(unsigned v, int digits)
{
    char out[16];
    std::snprintf(out, sizeof out, "0x%0*X", digits, v);
    return out;
}

std::string regtext(unsigned reg, unsigned v)
{
    const unsigned max = regmax(reg);
    // The register's largest value picks the form: below 0xff decimal alone, at 0xff two hex
    // digits, above it four.
    if (max < 0xff)
        return std::to_string(v);
    return hex(v, max == 0xff ? 2 : 4) + " (" + std::to_string(v) + ")";
}

std::string addrtext(const symboltable &names, unsigned addr)
{
    const std::string name = names.nameat(addr);
    return hex(addr, 4) + (name.empty() ? "" : " (" + name + ")");
}

std::string bytetext(unsigned b)
{
    return hex(b, 2) + " (" + std::to_string(b) + ")";
}

std::string ordinal(unsigned long long n)
{
    const unsigned long long tens = n % 100, units = n % 10;
    // The teens are tested before the units: 111 leaves tens 11 and gets th, while 121 leaves 21
    // and gets st.
    const char *end = tens >= 11 && tens <= 13 ? "th"
                      : units == 1             ? "st"
                      : units == 2             ? "nd"
                      : units == 3             ? "rd"
                                               : "th";
    return std::to_string(n) + end;
}

std::string counted(unsigned long long n, const std::string &what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}
