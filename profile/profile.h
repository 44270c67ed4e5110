// A program's profile: what each address cost, and the calls between routines with what each took.
#ifndef TAVRIK_PROFILE_PROFILE_H
#define TAVRIK_PROFILE_PROFILE_H

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "routines.h"
#include "spectrum.h"

// The events a profile counts: T-states, and the instructions run as the
// machine counts them (an interrupt's acknowledge and a halted Z80's
// fetches are none).
struct cost {
    unsigned long long tstates = 0, instructions = 0;

    cost &operator+=(const cost &c)
    {
        tstates += c.tstates;
        instructions += c.instructions;
        return *this;
    }
    friend cost operator-(cost a, const cost &b)
    {
        a.tstates -= b.tstates;
        a.instructions -= b.instructions;
        return a;
    }
    friend bool operator==(const cost &a, const cost &b)
    {
        return a.tstates == b.tstates && a.instructions == b.instructions;
    }
};

// The calls made from one address to another: a CALL, a RST, or an
// interrupt, from the instruction it interrupted to its routine; or the
// call a run starts with (tavrik-run --call, a test's call), from where
// the snapshot stood, which is the run's own and no instruction's. Their
// inclusive cost is what ran from each call to its return, the routine
// called and all it called in turn; a call into a routine already running
// (recursion) counts, but its cost is the outer call's, so that no T-state
// counts twice in the routine's total.
struct callcost {
    unsigned site, target;
    bool started; // the call a run starts with
    unsigned long long count;
    cost inclusive;
};

// What an instruction that is no call did to SP: a return (RET, a RET cc
// taken, RETI, RETN) took a return address off the stack; an LD SP moved
// the stack; any other may have popped (POP, INC SP) or pushed.
enum class stackmove { other, ret, moved };

// The costs of a program's runs, added up, what they did that cuts the
// code into routines, and the call stack of the run that goes on. A call
// (CALL, a CALL cc taken, RST, the interrupt's acknowledge) pushes a frame
// that notes its return address and where it lies on the stack. A return
// ends the frame whose return address it took, and every frame above it:
// so a routine that drops its caller's return address and returns ends
// both. A return address taken off the stack otherwise (POP, INC SP) ends
// its frame one instruction later, so that the JP (HL) after a POP HL is
// still the routine's, and a JP away is the last it runs. An LD SP that
// moves the stack above a return address ends no frame: the routine runs on
// a stack of its own until it moves SP back and returns. A frame whose
// return address a call's push writes over has ended. A RET that takes no
// frame's return address (PUSH HL; RET) is a jump. SP counts up from 16384
// to 65535 and on through 0, where a stack that begins at 0 (LD SP,0) has
// its top.
class profile {
  public:
    // A profile of the routines of map, which must outlast it.
    explicit profile(const routinemap &map);

    // A run starts at pc, with no frame: code entered.
    void start(unsigned pc);

    // The cost c, spent at addr.
    void spend(unsigned addr, const cost &c)
    {
        costs[addr] += c;
        spent += c;
    }

    // A call from site to target, its return address ret now on the stack
    // at slot; started for the call the run starts with.
    void call(unsigned site, unsigned target, unsigned slot, unsigned ret, bool started = false);

    // An instruction that is no call, as how says, has left SP at sp.
    void stackat(unsigned sp, stackmove how)
    {
        if (!frames.empty() &&
            (stackplace(sp) > frames.back().slot || frames.back().off != off::no))
            unwind(stackplace(sp), how);
    }

    // Whether a frame waits on the next instruction to end, or to stay:
    // its return address popped, or the stack moved above it.
    bool unsettled() const
    {
        return !frames.empty() && frames.back().off != off::no;
    }

    // The run went from the instruction at from to to, by no call: a jump,
    // a branch, a return, or the next instruction. A move into another
    // label's code is noted for the routines' cut, unless it is the return
    // to where the frame that ended last was called from.
    void moved(unsigned from, unsigned to)
    {
        const unsigned a = map->labelof(from), b = map->labelof(to);
        if (a != b && b != 0)
            jumped(from, to);
    }

    // The run ends: every frame that has not returned ends with it.
    void finish();

    const cost &at(unsigned addr) const
    {
        return costs[addr];
    }
    const cost &total() const
    {
        return spent;
    }
    // In the order first made.
    const std::vector<callcost> &calls() const
    {
        return made;
    }
    // Where a run entered code: each call's target, each run's start.
    const std::bitset<memlen> &entries() const
    {
        return entered;
    }
    // The jumps from one label's code to another's, each once.
    std::vector<jump> jumps() const;
    // The frames of the run, as the stack holds them.
    std::size_t depth() const
    {
        return frames.size();
    }

  private:
    // Where a frame's return address stands, when SP is above it.
    enum class off : unsigned char { no, popped, moved };
    struct frame {
        std::size_t call;   // in made
        unsigned long slot; // its return address's place, as stackplace counts
        unsigned routine;   // the routine called, by its first address
        unsigned ret;       // its return address
        cost began;         // spent when it was called
        enum off off;       // popped: it ends with the next instruction
    };
    // Where addr stands on the stack, counted upwards past 65535 through the ROM's addresses.
    static unsigned long stackplace(unsigned addr)
    {
        return addr < romlen ? addr + memlen : addr;
    }
    void unwind(unsigned long sp, stackmove how);
    void pop();
    void jumped(unsigned from, unsigned to);

    const routinemap *map;
    std::vector<cost> costs;
    cost spent;
    std::vector<callcost> made;
    std::unordered_map<std::uint64_t, std::size_t> callat; // started << 32 | site << 16 | target
    std::bitset<memlen> entered;
    std::vector<frame> frames;
    std::vector<unsigned> running; // by a routine's first address: its frames on the stack
    std::unordered_set<std::uint32_t> leaps; // the jumps noted: from << 16 | to
    long backto = -1; // where the frame that ended last was called from, until the next move
};

#endif
