// The command line of tavrik-run: its options, their checks and its help.
#ifndef TAVRIK_RUNARGS_H
#define TAVRIK_RUNARGS_H

#include <bitset>
#include <cstdio>
#include <vector>

#include "keys.h"
#include "registers.h"
#include "sna.h"

// The frames a run takes after its keys unless --frames says otherwise: 2 s of Spectrum time.
constexpr unsigned long defaultframes = 100;

// --peek ADDR:LEN: len bytes from addr on, addr + len at most 65536.
struct peek {
    unsigned addr, len;
};

// --poke ADDR,V1,V2...: the bytes from addr on, all in RAM.
struct poke {
    unsigned addr;
    std::vector<unsigned char> bytes;
};

struct runargs {
    const char *snapshot = nullptr;       // the 48K SNA to run
    const char *rom = nullptr;            // --rom: the ROM; null: the one Fuse would use
    unsigned long frames = defaultframes; // --frames: the frames to run after the keys
    std::vector<keystep> keys;            // --keys, --type and --wait, in the order given
    bool untilhalt = false;               // --until-halt: stop at a HALT with interrupts off
    std::bitset<memlen> untilpc;          // --until-pc: stop before the instruction at one
    std::vector<unsigned> untilpcs;       // the same, in the order given
    long call = -1;                       // --call: the routine to run; -1: none
    std::vector<regvalue> regs;           // --reg, in the order given
    std::vector<poke> pokes;              // --poke, in the order given
    bool text = false;                    // --text: print the screen as text
    std::vector<peek> peeks;              // --peek, in the order given
    bool showregs = false;                // --regs: print the registers
    bool showtstates = false;             // --tstates: print the T-states and instructions run
    const char *png = nullptr;            // --png: the screen to save as a PNG
    const char *save = nullptr;           // --save: the machine to save as an SNA
    const char *trace = nullptr;          // --trace: every instruction run
    const char *wav = nullptr;            // --wav: the speaker
    const char *gif = nullptr;            // --gif: the run as an animated picture
    unsigned long every = 1;              // --every: the frames to a picture of the GIF
    bool force = false;                   // --force: replace existing files
    bool help = false, version = false;

    // Whether the run stops only at one of --until-halt, --until-pc and --call.
    bool stops() const
    {
        return untilhalt || !untilpcs.empty() || call >= 0;
    }
};

// Reads the command line into *a and checks what can be checked before the
// run: the numbers, the keys, the registers, one SNAPSHOT, no two files of
// one name, and standard output taken by one thing only. With --help or
// --version only the options' names and values are read. On an error
// writes the message and a hint at --help to standard error and yields false.
bool readrunargs(int argc, char *argv[], runargs *a);

void runusage(std::FILE *out);

#endif
