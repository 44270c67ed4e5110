// Which tests of a run's cases files run: the one FILE:N names, those whose names --filter takes.
#ifndef TAVRIK_TEST_SELECT_H
#define TAVRIK_TEST_SELECT_H

#include <cstddef>
#include <string>
#include <vector>

#include "cases.h"
#include "result.h"

// A cases file of the command line, and which of its tests it runs.
struct casesarg {
    std::string path;       // the file, as given, less ":N"
    unsigned long test = 0; // the one test to run, numbered from 1; 0: every test
    std::string number;     // N as given, which a message shows
};

// An operand of the command line as a cases file: FILE:N, the Nth test of
// FILE (N in decimal digits, 1 or more), unless a file of the whole name
// exists (anything of that name, a link that leads nowhere too), which is
// then the file, colon and all; else the whole name is the file. Fails for
// FILE:0.
result readoperand(const char *arg, casesarg *c);

// Whether --filter's text takes a test named name: a shell glob that
// matches the whole name, where the text has a '*'; else text the name
// holds.
bool filtered(const std::string &filter, const std::string &name);

// The tests of f that run, by their index, in the file's order, into
// *chosen: the one arg names, or all, those filter takes (every one when
// filter is null). Fails, naming arg's file, when it names a test the file
// does not have.
result choosetests(const casefile &f, const casesarg &arg, const char *filter,
                   std::vector<std::size_t> *chosen);

#endif
