// The command line of tavrik-template: its options, their checks and its help.
#ifndef TAVRIK_TEMPLATEARGS_H
#define TAVRIK_TEMPLATEARGS_H

#include <cstdio>
#include <string>

#include "result.h"

// An option's value as typed, with the option as typed ("-s", "--start"),
// for a check that waits until every option is read.
struct typedvalue {
    std::string opt;
    const char *value = nullptr; // null: not given
};

struct templateargs {
    const char *file = "image.sna"; // "-": standard output
    const char *rom = nullptr;      // null: the one Fuse would use
    long start = -1;                // -1: none
    long stack = -1;                // -1: none
    bool bare = false;
    bool force = false;
    bool help = false, version = false;
    typedvalue startgiven, stackgiven; // --start and --stack, read into start and stack
};

// Reads the command line into *a and checks what can be checked before
// booting: no value and no FILE is empty, the addresses lie in startrange
// and stackrange, --bare comes with --start and without --rom, --stack only
// with --start and not stackonstart, at most one FILE, and standard output
// no terminal. With --help or --version nothing else is checked. Fails
// with what is wrong, to be complained of.
result readtemplateargs(int argc, char *argv[], templateargs *a);

void templateusage(std::FILE *out);

#endif
