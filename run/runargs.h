// The command line of tavrik-run: its options, their checks and its help.
#ifndef TAVRIK_RUNARGS_H
#define TAVRIK_RUNARGS_H

#include <cstdio>
#include <vector>

#include "keys.h"

// The frames a run takes after its keys unless --frames says otherwise: 2 s of Spectrum time.
constexpr unsigned long defaultframes = 100;

// --peek ADDR:LEN: len bytes from addr on, addr + len at most 65536.
struct peek {
    unsigned addr, len;
};

struct runargs {
    const char *snapshot = nullptr;       // the 48K SNA to run
    const char *rom = nullptr;            // --rom: the ROM; null: the one Fuse would use
    unsigned long frames = defaultframes; // --frames: the frames to run after the keys
    std::vector<keystep> keys;            // --keys, --type and --wait, in the order given
    bool untilhalt = false;               // --until-halt: stop at a HALT with interrupts off
    bool text = false;                    // --text: print the screen as text
    std::vector<peek> peeks;              // --peek, in the order given
    const char *png = nullptr;            // --png: the screen to save as a PNG
    const char *save = nullptr;           // --save: the machine to save as an SNA
    bool force = false;                   // --force: replace existing files
    bool help = false, version = false;
};

// Reads the command line into *a and checks what can be checked before the
// run: the numbers, the keys, one SNAPSHOT, no two files of one name, and
// standard output taken by one thing only. With --help or --version only
// the options' names and values are read. On an error writes the message
// and a hint at --help to standard error and yields false.
bool readrunargs(int argc, char *argv[], runargs *a);

void runusage(std::FILE *out);

#endif
