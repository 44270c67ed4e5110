// tavrik-run's instruction trace: one line an instruction, written as the run goes.
#ifndef TAVRIK_TRACE_H
#define TAVRIK_TRACE_H

#include <cstdio>
#include <string>

#include "spectrum.h"

// A line: the T-state the instruction starts at (since the run's start), its
// address, its bytes and z80ex's mnemonic, then the registers after it as
// --regs shows them:
//   1234 8000 21 0A 00    LD HL,#000A        PC=8003 SP=... IFF2=0
// An interrupt the Z80 accepts has a line of its own, "INT" for its bytes:
//   69888 8003 INT        IM 1               PC=0038 ...
class tracer {
  public:
    void begin(std::FILE *to)
    {
        out = to;
        err = 0;
        used = 0;
    }

    // Steps zx as spectrum::step() does, writing the line of what it ran.
    stepped step(spectrum &zx);

    // Writes out what is held back. False with the system's reason in *why
    // when a write failed, now or before.
    bool finish(std::string *why);

    // "" while every write has gone well, else the system's reason.
    std::string failure() const;

  private:
    void flush();

    std::FILE *out = nullptr;
    int err = 0;
    std::size_t used = 0;
    char buf[64 * 1024];
};

#endif
