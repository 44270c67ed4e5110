// The machine's run as a profile sees it: each instruction's cost, and its calls and interrupts.
#ifndef TAVRIK_PROFILE_PROFILER_H
#define TAVRIK_PROFILE_PROFILER_H

#include "observer.h"
#include "profile.h"
#include "spectrum.h"

// What an instruction does to the call stack, if it is taken: CALL, CALL
// cc and RST push a return address and jump; RET and RET cc take one, and
// so do RETN and RETI and the ED opcodes that act as them; LD SP,nn, LD
// SP,HL (IX, IY) and LD SP,(nn) move the stack; PUSH, POP, INC SP and DEC
// SP shift it; any other leaves SP as it is.
enum class stackop : unsigned char { none, call, ret, load, shift };

// What the instruction at pc of mem does to the call stack: DD and FD
// before an unprefixed opcode change nothing of it.
stackop stackopat(const unsigned char *mem, unsigned pc);

// Keeps a profile of the runs of a machine it observes (zx.observe), fast
// or a step at a time. An instruction's T-states are its own address's; a
// halted Z80's, up to the interrupt or the run's end, its HALT's; a call
// (CALL, a CALL cc taken, RST) is its own instruction's cost, then a
// frame; an interrupt is a call from the instruction it interrupted, the
// acknowledge's T-states the first of its routine's.
class profiler final : public observer {
  public:
    // A run of zx starts, its costs added to *p, which zx is to tell this
    // of from now. A run that calls a routine (called: tavrik-run --call,
    // a test's call) starts with that call, from where the snapshot stood,
    // the return address on top of the stack.
    void begin(profile *p, const spectrum &zx, bool called);

    void ran(const ranstep &s) override;
    void interrupted(unsigned pc, int tstates) override;

    // The run is over: a halt's T-states up to its end are the HALT's, and
    // every frame ends.
    void end();

  private:
    // The T-states since the last instruction but for the tstates of the
    // one just run: a halted Z80's, the HALT's.
    void waited(int tstates);

    profile *kept = nullptr;
    const spectrum *zx = nullptr;
    unsigned long long clock = 0; // where the last instruction ended
    unsigned last = 0;            // the last instruction run: a halted Z80's HALT
    bool moving = false;          // the last went on to the next one run, by no call
};

#endif
