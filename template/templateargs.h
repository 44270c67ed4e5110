// The command line of tavrik-template: its options, their checks and its help.
#ifndef TAVRIK_TEMPLATEARGS_H
#define TAVRIK_TEMPLATEARGS_H

#include <cstdio>

struct templateargs {
    const char *file = "image.sna"; // the template to write; "-": standard output
    const char *rom = nullptr;      // --rom: the ROM to boot; null: the one Fuse would use
    long start = -1;                // --start: the program's address; -1: none
    long stack = -1;                // --stack: where the program's stack starts; -1: none
    bool bare = false;              // --bare: a machine that never booted
    bool force = false;             // --force: replace an existing file
    bool help = false, version = false;
};

// Reads the command line into *a and checks what can be checked before
// booting: no value and no FILE is empty, the addresses are decimal and in
// their ranges (startrange, stackrange), --bare comes with --start and
// without --rom, --stack only with --start, and not pushing an address on
// the start address; at most one FILE, and standard output no terminal.
// With --help or --version nothing else is checked. On an error writes the
// message and a hint at --help to standard error and yields false.
bool readtemplateargs(int argc, char *argv[], templateargs *a);

void templateusage(std::FILE *out);

#endif
