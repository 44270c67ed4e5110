// The machine's run as a profile sees it: each instruction's cost, and its calls and interrupts.
#ifndef TAVRIK_PROFILE_PROFILER_H
#define TAVRIK_PROFILE_PROFILER_H

#include "profile.h"
#include "session.h"
#include "spectrum.h"

// Keeps a profile of the runs it watches. An instruction's T-states are
// its own address's, a halted Z80's its HALT's; a call (CALL, a CALL cc
// taken, RST) is its own instruction's cost, then a frame; an interrupt is
// a call from the instruction it interrupted, the acknowledge's T-states
// the first of its routine's.
class profiler : public watcher {
  public:
    // A run of zx starts, its costs added to *p. A run that calls a
    // routine (stop.call) is a call from where the snapshot stood.
    void begin(profile *p, const spectrum &zx, const stops &stop);

    stepped step(spectrum &zx) override;

    // The run is over: a halt's T-states up to its end are the HALT's, and
    // every frame ends.
    void end(const spectrum &zx);

  private:
    profile *kept = nullptr;
    unsigned long long clock = 0; // where the last step ended
    unsigned last = 0;            // the last instruction run: a halted Z80's HALT
};

#endif
