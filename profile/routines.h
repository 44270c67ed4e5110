// A program's routines as its profile names them: the labels of its symbols where the run entered
// them.
#ifndef TAVRIK_PROFILE_ROUTINES_H
#define TAVRIK_PROFILE_ROUTINES_H

#include <bitset>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "spectrum.h"
#include "symbols.h"

// The addresses one routine holds, first to last, and its name: a label
// as a trace shows it, NAME+N where the routine begins past its label, or
// where no label holds its code, the range itself in the ROM or the RAM,
// "rom 0038-0052", "ram 8000-8012".
struct routinespan {
    unsigned first, last;
    std::string name;
};

// A jump from the instruction at one address to another: by the run
// falling through, a branch or a jump, never a call.
using jump = std::pair<unsigned, unsigned>;

// Which routine each address is in. A label of the RAM holds the code
// from its own address up to the next label's, or a linker's mark (where a
// section or an area starts or ends, as SDCC's s__DATA). A routine begins
// where the run entered code: where a call, an interrupt or a run's start
// went, and where a jump (or the run falling through) went from another
// routine than the one that holds the code above; so a label that only
// the code above it reaches, as a loop's is, is a place in that routine,
// and so is a label that the run never reached. Where no label holds the
// code, a routine is a range from where a call, an interrupt or the run's
// start entered it, or from the RAM's start, or the ROM's. A routine of the
// ROM is a range too, named by a label at its first address where there
// is one (CHAN-OPEN, an EQU of the program's): a program's names of the ROM
// are its entry points and constants, which hold no ROM code.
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

    // Every routine, in the order of their addresses, from what the runs
    // did: the addresses they entered code at (entered), and their jumps
    // from one label's code to another's (jumps), each once.
    std::vector<routinespan> cut(const std::bitset<memlen> &entered,
                                 const std::vector<jump> &jumps) const;

  private:
    std::vector<unsigned> labelled;           // by address: its label's number
    std::vector<unsigned> firsts;             // by number: the label's address
    std::vector<std::string> labelnames;      // by number: its name, as a trace shows it
    std::map<unsigned, std::string> romnames; // the labels in the ROM, by address
};

#endif
