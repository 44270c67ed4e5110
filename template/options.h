// The command line of tavrik-template: its options, their checks and its help.
#ifndef TAVRIK_OPTIONS_H
#define TAVRIK_OPTIONS_H

#include <cstdio>

constexpr char progname[] = "tavrik-template";

struct options {
    const char *file = "image.sna"; // the template to write
    const char *rom = nullptr;      // --rom: the ROM to boot; null: the one Fuse would use
    long start = -1;                // --start: the program's address; -1: none
    bool bare = false;              // --bare: a machine that never booted
    bool force = false;             // --force: replace an existing file
    bool help = false, version = false;
};

// Reads the command line into *o and checks what can be checked before
// booting: the address is decimal and in RAM (bareaddrmin and up with
// --bare), --bare comes with --start and without --rom, at most one FILE.
// On an error writes the message and a hint at --help to standard error
// and yields false.
bool readoptions(int argc, char *argv[], options *o);

// Writes the help text to out.
void usage(std::FILE *out);

#endif
