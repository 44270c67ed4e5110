// What sees each instruction the machine runs, however it runs: the ground of coverage and
// profiles.
#ifndef TAVRIK_OBSERVER_H
#define TAVRIK_OBSERVER_H

#include <cstddef>

// An instruction the machine has run, as an observer is told of it.
struct ranstep {
    unsigned pc; // where it starts: its first prefix's address
    int tstates; // its T-states, the ULA's waits included
    // A conditional instruction (branches.h): whether it went, jumping,
    // calling or returning (DJNZ: looping), or went on to the next.
    enum { plain, went, fell } branch;
    // Run in the place of the program's instruction at pc, as a test's stub
    // runs a RET there (spectrum::stubbing): a profile counts it, coverage
    // does not.
    bool stub = false;
};

// Told of every instruction and interrupt of the machine it observes
// (spectrum::observe), in the order they run, in step() and in
// runframes() alike: a halted Z80's fetches of its HALT again are none,
// as spectrum::instructions() counts them.
class observer {
  public:
    virtual void ran(const ranstep &s) = 0;

    // The frame interrupt taken at pc, where the program was, its
    // acknowledge tstates long (the routine's instructions follow as ran).
    virtual void interrupted(unsigned pc, int tstates)
    {
        (void)pc;
        (void)tstates;
    }

  protected:
    ~observer() = default;
};

// Several observers of one machine, each told in turn, in the order added:
// a run's coverage and its profile.
class observers final : public observer {
  public:
    void add(observer *o)
    {
        if (n < most)
            all[n++] = o;
    }
    bool empty() const
    {
        return n == 0;
    }
    // The one there is, where there is only one; else this.
    observer *one()
    {
        return n == 1 ? all[0] : this;
    }

    void ran(const ranstep &s) override
    {
        for (std::size_t i = 0; i < n; ++i)
            all[i]->ran(s);
    }
    void interrupted(unsigned pc, int tstates) override
    {
        for (std::size_t i = 0; i < n; ++i)
            all[i]->interrupted(pc, tstates);
    }

  private:
    static constexpr std::size_t most = 4;
    observer *all[most] = {};
    std::size_t n = 0;
};

#endif
