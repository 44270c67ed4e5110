// What sees each instruction the machine runs, however it runs: the ground of coverage and
// profiles.
#ifndef TAVRIK_OBSERVER_H
#define TAVRIK_OBSERVER_H

// An instruction the machine has run, as an observer is told of it.
struct ranstep {
    unsigned pc; // where it starts: its first prefix's address
    int tstates; // its T-states, the ULA's waits included
    // A conditional instruction (branches.h): whether it went, jumping,
    // calling or returning (DJNZ: looping), or went on to the next.
    enum { plain, went, fell } branch;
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

#endif
