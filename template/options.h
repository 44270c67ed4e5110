// The command line of tavrik-template: its options, their checks and its help.
#ifndef TAVRIK_OPTIONS_H
#define TAVRIK_OPTIONS_H

#include <cstdio>

constexpr char progname[] = "tavrik-template";

struct options {
    const char *file = "image.sna"; // the template to write
    const char *rom = nullptr;      // --rom: the ROM to boot; null: the one Fuse would use
    long start = -1;                // --start: the program's address; -1: none
    long stack = -1;                // --stack: where a bare template's stack starts; -1: none
    bool bare = false;              // --bare: a machine that never booted
    bool force = false;             // --force: replace an existing file
    bool help = false, version = false;
};

// Reads the command line into *o and checks what can be checked before
// booting: no value and no FILE is empty, the addresses are decimal and in
// their ranges (startrange, stackrange), --bare comes with --start and
// without --rom, --stack only with --bare (and stands for --start when not
// given) and not pushing the program counter on the start address, at most
// one FILE. With --help or --version nothing else is
// checked. On an error writes the message and a hint at --help to standard
// error and yields false.
bool readoptions(int argc, char *argv[], options *o);

// Writes the help text to out.
void usage(std::FILE *out);

#endif
