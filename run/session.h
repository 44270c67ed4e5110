// A run of tavrik-run: the keys typed, the frames run, where it stops, what it records.
#ifndef TAVRIK_SESSION_H
#define TAVRIK_SESSION_H

#include <bitset>
#include <string>
#include <vector>

#include "keys.h"
#include "spectrum.h"

class gifmovie;
class tracer;

// Where a run may stop before its frames end.
struct stops {
    bool halt = false;                        // --until-halt: halted with interrupts off
    const std::bitset<memlen> *pcs = nullptr; // --until-pc: before the instruction at one of these
    bool call = false;                        // --call: the routine returned, to ret with SP retsp
    unsigned ret = 0, retsp = 0;
};

// What a run records as it goes, and the files it records them in.
struct records {
    tracer *trace = nullptr; // every instruction and interrupt
    const char *tracefile = nullptr;
    gifmovie *movie = nullptr; // the picture, every every frames
    const char *moviefile = nullptr;
    unsigned long every = 1;
    bool counting = false; // the instructions it runs and the interrupts it takes
};

struct ran {
    enum { frames, halted, reached, returned, failed } end; // failed: a record could not be written
    unsigned long long instructions, interrupts;            // when counting
    const char *file;                                       // when failed: the file, and why
    std::string why;
};

// Runs zx from the start of a frame through the keys' steps, one after
// another from the first frame, then frames more, until a stop, keeping the
// records.
ran runsession(spectrum &zx, const std::vector<keystep> &keys, unsigned long frames,
               const stops &stop, const records &rec);

#endif
