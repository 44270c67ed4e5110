// What ran at each address over one run or many: the counts that coverage and profiles read.
#ifndef TAVRIK_TALLY_H
#define TAVRIK_TALLY_H

#include <vector>

#include "observer.h"
#include "spectrum.h"

// The instructions run at each of the 65536 addresses, their T-states, and
// how each conditional one went, added up for as long as it observes a
// machine (zx.observe(&t)), across loads and power-ons: a tally of a
// whole cases file's tests is one observation. Large: keep it off the stack.
class tally final : public observer {
  public:
    struct at {
        unsigned long long runs = 0;    // instructions that started here
        unsigned long long tstates = 0; // their T-states, waits included
        unsigned long long went = 0;    // of the conditional ones: those that went
        unsigned long long fell = 0;    // and those that went on to the next
    };

    tally() : counts(memlen) {}

    void ran(const ranstep &s) override
    {
        if (s.stub) // none of the program's code
            return;
        at &a = counts[s.pc];
        ++a.runs;
        a.tstates += static_cast<unsigned long long>(s.tstates);
        a.went += s.branch == ranstep::went;
        a.fell += s.branch == ranstep::fell;
    }

    void interrupted(unsigned, int tstates) override
    {
        ++interrupts;
        interrupttstates += static_cast<unsigned long long>(tstates);
    }

    const at &operator[](unsigned addr) const
    {
        return counts[addr & 0xffffu];
    }

    // The interrupts taken, and their acknowledges' T-states.
    unsigned long long interrupts = 0, interrupttstates = 0;

    // Starts again from nothing.
    void clear()
    {
        counts.assign(memlen, at());
        interrupts = interrupttstates = 0;
    }

  private:
    std::vector<at> counts;
};

#endif
