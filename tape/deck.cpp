// Each event of libspectrum taken at its T-state: the level, the stops, the block it stands in.
#include "deck.h"

#include <algorithm>

namespace {

constexpr unsigned long long clockhz = 3500000; // the Spectrum's T-states a second

std::string seconds(unsigned long long tstates)
{
    const unsigned long long tenths = (tstates * 10 + clockhz / 2) / clockhz;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// Events in a row with no T-state between them after which the tape is
// taken to go round for ever: past the longest loop of empty blocks that
// TZX can hold (65535 turns).
constexpr unsigned long endlessevents = 1ul << 20;

} // namespace

void tapedeck::insert(tapefile *t)
{
    const changelistener f = onchange;
    void *const listener = changecontext;
    *this = tapedeck();
    listen(f, listener);
    file = t;
    file->rewind();
}

void tapedeck::start(unsigned long long clock)
{
    began = true;
    nextclock = lastclock = clock;
}

void tapedeck::catchup(unsigned long long clock)
{
    while (nextclock <= clock)
        event();
}

void tapedeck::set(bool to)
{
    if (to == level)
        return;
    level = to;
    if (onchange)
        onchange(changecontext, lastclock, level);
}

// The event due now: its level, and when the next comes, as Fuse's
// tape_next_edge takes it.
void tapedeck::event()
{
    lastclock = nextclock;
    lasttau = nexttau;
    if (dropping) { // the frame after the stop
        set(false);
        nextclock = never;
        return;
    }
    libspectrum_dword tstates = 0;
    int flags = 0;
    if (libspectrum_tape_get_next_edge(&tstates, &flags, file->tape()) != LIBSPECTRUM_ERROR_NONE) {
        failed = "libspectrum cannot play block " + std::to_string(block) + " of it";
        stop(lasttau);
        return;
    }
    ++inblock;
    if (nextblock) { // the block the last event moved on to begins with this one
        block = nextblock;
        nextblock = 0;
    }
    if (flags & LIBSPECTRUM_TAPE_FLAGS_NO_EDGE)
        ;
    else if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_LOW)
        set(false);
    else if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_HIGH)
        set(true);
    else
        set(!level);
    const unsigned long long tau = lasttau + tstates;
    if (flags & LIBSPECTRUM_TAPE_FLAGS_BLOCK && !(flags & LIBSPECTRUM_TAPE_FLAGS_TAPE)) {
        inblock = 0;
        blocktau = tau;
        int n = 0;
        if (libspectrum_tape_position(&n, file->tape()) == LIBSPECTRUM_ERROR_NONE)
            nextblock = static_cast<std::size_t>(n) + 1;
    }
    zeros = tstates ? 0 : zeros + 1;
    if (flags & (LIBSPECTRUM_TAPE_FLAGS_STOP | LIBSPECTRUM_TAPE_FLAGS_STOP48) ||
        zeros == endlessevents) {
        stop(tau);
        return;
    }
    nexttau = tau;
    nextclock = lastclock + tstates;
}

// Stopped at the event just taken, the tape having played to tau; its
// level falls a frame later (Fuse's tape_stop).
void tapedeck::stop(unsigned long long tau)
{
    halted = true;
    lasttau = nexttau = tau;
    dropping = true;
    nextclock = lastclock + static_cast<unsigned long long>(frametstates);
}

tapedeck::position tapedeck::where(unsigned long long clock) const
{
    position p = {lasttau, file->length(), block, file->blocks()};
    if (began && !halted && clock > lastclock)
        p.played += std::min(clock - lastclock, nexttau - lasttau);
    return p;
}

void tapedeck::passnames()
{
    // Each is an event of no T-states and no edge at the next event's
    // moment: the tape stands where it stood.
    const unsigned long long clock = lastclock, tau = lasttau;
    while (!halted && inblock == 0) {
        libspectrum_tape_block *b = libspectrum_tape_current_block(file->tape());
        if (!b || !libspectrum_tape_block_metadata(b))
            break;
        event();
    }
    if (!halted) {
        lastclock = clock;
        lasttau = tau;
    }
}

void tapedeck::skip(unsigned long long clock, unsigned long long tau, bool flip)
{
    lastclock = nextclock = clock;
    lasttau = nexttau = tau;
    set(level != flip);
}

std::string describe(const tapedeck::position &p)
{
    return seconds(p.played) + " of " + seconds(p.length) + ", block " + std::to_string(p.block) +
           " of " + std::to_string(p.blocks);
}
