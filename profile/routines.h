// A program's routines as its profile names them: the labels of its symbols where the run entered
// them.
#ifndef TAVRIK_PROFILE_ROUTINES_H
#define TAVRIK_PROFILE_ROUTINES_H

#include <bitset>
#include <string>
#include <utility>
#include <vector>

#include "spectrum.h"
#include "symbols.h"

// The addresses one routine holds, first to last, and its name: a label
// as a trace shows it, or where no label names them, the range itself in
// the ROM or the RAM, "rom 0038-0052", "ram 8000-8012".
struct routinespan {
    unsigned first, last;
    std::string name;
};

// A jump from one label's code to another's, each by its number (0: code no label names).
using labeljump = std::pair<unsigned, unsigned>;

// Which routine each address is in. A label holds the code from its own
// address up to the next label's, within its area, the ROM or the RAM: a
// name of the RAM (SCREEN at 16384, a program's first label) never holds
// the ROM's code, nor one of the ROM (an EQU of a ROM routine) the RAM's.
// A routine is a label the run entered: one that a call, an interrupt or a
// run's start went into, or that a jump (or the run falling through)
// reached from code of another routine than the one above it. A label
// reached only from the routine above it, as a loop's is, is a place in
// that routine. Where no label holds the code, a routine is a range that
// begins where the run entered it, or at its area's start.
class routinemap {
  public:
    // The labels of names; none when names is null.
    explicit routinemap(const symboltable *names = nullptr);

    // The label whose code addr is, by its number, 1 for the lowest
    // address; 0 where no label holds it.
    unsigned labelof(unsigned addr) const
    {
        return labelled[addr];
    }

    // The first address of the routine that a call to addr enters: its
    // label's, or addr itself where no label holds it, a range of its own.
    unsigned entry(unsigned addr) const
    {
        return labelled[addr] ? firsts[labelled[addr]] : addr;
    }

    // Every routine, in the order of their addresses, from what the runs
    // did: the addresses they entered code at (entered), and the jumps
    // between labels' code, each once.
    std::vector<routinespan> cut(const std::bitset<memlen> &entered,
                                 const std::vector<labeljump> &jumps) const;

  private:
    std::vector<unsigned> labelled;      // by address: its label's number
    std::vector<unsigned> firsts;        // by number: the label's address
    std::vector<std::string> labelnames; // by number: its name, as a trace shows it
};

#endif
