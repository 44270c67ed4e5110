// A tape playing into the EAR input: libspectrum's edges at their T-states, and where it stands.
#ifndef TAVRIK_DECK_H
#define TAVRIK_DECK_H

#include <libspectrum.h>

#include <cstddef>
#include <string>

#include "spectrum.h"
#include "tapefile.h"

// The deck plays a tape as Fuse plays one into a 48K: from the moment it
// starts, each call of libspectrum_tape_get_next_edge is an event at the
// T-state the one before it gave, which turns the level over (or sets it,
// where libspectrum says, or leaves it, for an edge that is none). The
// level starts low. The tape stops at its end, at a pause of no length and
// at TZX's block that stops it on a 48K, the events of that one included;
// a frame later its level falls, as in Fuse, and nothing more plays. A
// tape whose blocks go round a million events without a T-state passing
// (jumps to each other, empty loops) stops there too.
//
// Events are taken as the machine asks: at a read of the ULA's port, at a
// write to it (the sound hears the tape with it), and once a frame ends. So
// a read sees every edge up to its own T-state, and the frame loop pays one
// comparison a read for the tape.
class tapedeck : public portlistener {
  public:
    // Puts the tape t in, rewound to its first block, not started, its
    // level low; t stays the caller's and must outlive the deck's use of
    // it. The listener stays.
    void insert(tapefile *t);

    // Plays the tape from clock on, the machine's clock(): its first event
    // then.
    void start(unsigned long long clock);

    // As the machine's ports are heard (spectrum::listen): a read of the
    // ULA's port (an even one) has bit 6 turned over while the level at its
    // clock is high, and holds until the next event; a write to it plays
    // the tape up to its clock, for the sound that hears both.
    unsigned in(unsigned port, unsigned value, unsigned, unsigned long long clock) override
    {
        if (port & 1)
            return value;
        if (clock >= nextclock)
            catchup(clock);
        return level ? value ^ earbit : value;
    }
    void out(unsigned port, unsigned, unsigned, unsigned long long clock) override
    {
        if ((port & 1) == 0 && clock >= nextclock)
            catchup(clock);
    }
    unsigned long long steady(unsigned port) const override
    {
        return port & 1 ? never : nextclock;
    }

    // Plays every event up to clock, in order.
    void catchup(unsigned long long clock);

    // Called with the clock and the level of each change of the level, in
    // order: for the sound.
    using changelistener = void (*)(void *listener, unsigned long long clock, bool high);
    void listen(changelistener f, void *listener)
    {
        onchange = f;
        changecontext = listener;
    }

    bool started() const
    {
        return began;
    }
    // Stopped for good: at the tape's end or a block that stops it.
    bool stopped() const
    {
        return halted;
    }
    bool high() const
    {
        return level;
    }

    // How far the tape has played at clock: the T-states of tape gone by,
    // the blocks' length (tapefile::length), and the block it stands in,
    // counted from 1, of how many.
    struct position {
        unsigned long long played, length;
        std::size_t block, blocks;
    };
    position where(unsigned long long clock) const;

    // Why libspectrum stopped the tape before its end, or "".
    const std::string &failure() const
    {
        return failed;
    }

    // For the fast loader (fastload.h): the tape and the block that plays
    // next, the events taken of it so far and the tape's T-state at its
    // start, the next event's clock.
    libspectrum_tape *tape() const
    {
        return file->tape();
    }
    unsigned long eventsinblock() const
    {
        return inblock;
    }
    unsigned long long blockstart() const
    {
        return blocktau;
    }
    unsigned long long next() const
    {
        return nextclock;
    }
    // Takes at once the events of the blocks that play nothing (names,
    // texts, groups) that stand before the next block, when the tape is at
    // a block's start: the block then plays next.
    void passnames();
    // Moves the tape on at once to its T-state tau, where its next event is
    // taken at clock, and turns its level over when flip: what the tape
    // would have played before is skipped, unheard.
    void skip(unsigned long long clock, unsigned long long tau, bool flip);

  private:
    static constexpr unsigned earbit = 0x40; // bit 6 of the ULA's port, the EAR input
    void event();
    void stop(unsigned long long tau);
    void set(bool to);

    tapefile *file = nullptr;
    bool began = false, halted = false, dropping = false;
    bool level = false;
    // The next event, on the machine's clock and on the tape's (its
    // T-states from its start), and the last one.
    unsigned long long nextclock = never, nexttau = 0;
    unsigned long long lastclock = 0, lasttau = 0;
    unsigned long inblock = 0;       // events taken of the block that plays
    unsigned long long blocktau = 0; // the tape's T-state at its start
    std::size_t block = 1;           // counted from 1, as where() tells it
    std::size_t nextblock = 0;       // where the next event begins another block, its number
    unsigned long zeros = 0;         // events in a row that took no T-state
    changelistener onchange = nullptr;
    void *changecontext = nullptr;
    std::string failed;
};

// The position as a report tells it: "12.4 s of 12.4 s, block 4 of 4",
// the seconds of the Spectrum's clock to a tenth.
std::string describe(const tapedeck::position &p);

#endif
