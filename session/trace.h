// The instruction trace's lines: what an instruction was, noted as it runs, and its line.
#ifndef TAVRIK_TRACE_H
#define TAVRIK_TRACE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "result.h"
#include "session.h"
#include "spectrum.h"
#include "symbols.h"

// An instruction as its line shows it: what is noted before it runs, and
// the registers after it.
struct tracedstep {
    unsigned long long clock; // the T-state it starts at, zx.clock()
    unsigned pc;
    unsigned char at[4]; // its bytes, as they stood before it ran
    bool interrupt;      // the frame interrupt taken, in mode im
    unsigned im;
    z80regs after;
};

// Notes what zx's next step runs, before it runs.
void notestep(const spectrum &zx, tracedstep *t);

// The longest line: a name of the symbols is cut to 40 characters.
constexpr std::size_t tracelinemax = 320;

// Writes t's line, its end included, at out (tracelinemax bytes): the
// T-state the instruction starts at (since the run's start), its address,
// with names the nearest name at or below it, its bytes and z80ex's
// mnemonic, then the registers after it as --regs shows them:
//   1234 8000 21 0A 00    LD HL,#000A        PC=8003 SP=... IFF2=0
//   1234 8000 start       21 0A 00    LD HL,#000A        PC=8003 SP=... IFF2=0
// An interrupt the Z80 accepts has a line of its own, "INT" for its bytes:
//   69888 8003 INT        IM 1               PC=0038 ...
// Yields the line's length.
std::size_t traceline(const tracedstep &t, const symboltable *names, char *out);

// tavrik-run's trace, written to a stream as the run goes.
class tracer : public watcher {
  public:
    // Starts the trace on to, with the names of names beside the addresses
    // (none when null).
    void begin(std::FILE *to, const symboltable *names = nullptr)
    {
        out = to;
        shown = names;
        err = 0;
        used = 0;
    }

    // Steps zx as spectrum::step() does, writing the line of what it ran.
    stepped step(spectrum &zx) override;

    // Writes out what is held back. Fails, naming nothing, with the
    // system's reason when a write failed, now or before.
    result finish();

    // Whether every write has gone well: else it fails, naming nothing,
    // with the system's reason.
    result going() const override;

  private:
    void flush();

    std::FILE *out = nullptr;
    const symboltable *shown = nullptr;
    int err = 0;
    std::size_t used = 0;
    char buf[64 * 1024];
};

#endif
