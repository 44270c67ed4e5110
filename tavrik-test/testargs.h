// The command line of tavrik-test: its options, their checks and its help.
#ifndef TAVRIK_TESTARGS_H
#define TAVRIK_TESTARGS_H

#include <cstdio>
#include <vector>

#include "result.h"
#include "select.h"

struct testargs {
    std::vector<casesarg> cases;           // the cases files, in order, and their tests to run
    std::vector<const char *> symbolfiles; // --symbols
    std::vector<const char *> listings;    // --listing
    const char *junit = nullptr;           // the JUnit report; null for none
    const char *coverage = nullptr;        // the coverage, lcov's or Cobertura's; null for none
    const char *profile = nullptr;         // the callgrind profile; null for none
    const char *out = nullptr;             // the folder of the difference pictures; null: "."
    const char *rom = nullptr;             // null: the one Fuse would use
    const char *filter = nullptr;          // --filter: the tests whose names it takes; null: all
    bool list = false;                     // --list: the tests' numbers and names, none run
    bool help = false, version = false;
};

// Reads the command line into *a: at least one cases file, no name empty,
// each as readoperand takes it; with --list, nothing that a run writes.
// With --help or --version nothing else is checked. Fails with what is
// wrong, to be complained of.
result readtestargs(int argc, char *argv[], testargs *a);

void testusage(std::FILE *out);

#endif
