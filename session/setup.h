// The machine set up for a run once its snapshot is loaded: bytes poked, registers set, a routine
// called.
#ifndef TAVRIK_SETUP_H
#define TAVRIK_SETUP_H

#include <string>
#include <vector>

#include "registers.h"
#include "result.h"
#include "session.h"
#include "spectrum.h"

// Bytes to write from addr on, all in RAM.
struct poke {
    unsigned addr;
    std::vector<unsigned char> bytes;
};

// That a routine can be called with SP at sp: the call pushes its return
// address below SP, which must be RAM (snafile.h's pushable). Fails, naming
// nothing, with why. tavrik-run checks it as it sets a run up, tavrik-test
// as it reads a test's set, before any run.
result callable(unsigned sp);

// Sets zx up, after the snapshot is loaded: the pokes, then the registers,
// then the call of the routine at call (-1 for none), which *stop then
// watches the return of. Fails, naming nothing, as callable does, when
// the call's return address cannot be pushed.
result setup(spectrum &zx, const std::vector<poke> &pokes, const std::vector<regvalue> &regs,
             long call, stops *stop);

#endif
