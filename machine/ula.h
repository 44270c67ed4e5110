// The 48K ULA's timing: when it makes the Z80 wait, when it fetches the screen, and when its beam
// draws each block of the picture.
#ifndef TAVRIK_ULA_H
#define TAVRIK_ULA_H

#include "screen.h"

// A frame, in T-states from its interrupt, as the ULA of a 48K Spectrum
// runs it (the timing Fuse keeps):
//
//   T-state         what the ULA does
//   0               raises INT, for 32 T-states
//   8948            the beam draws the top left block of the picture (24
//                   lines of border above the screen, 32 pixels left of it)
//   14335           fetches the screen's first bytes: from here, for 128
//                   T-states of each of the 192 lines of the screen, 224
//                   T-states a line, the Z80 waits 6, 5, 4, 3, 2, 1, 0, 0
//                   T-states (by the T-state's place in eight) for memory at
//                   0x4000-0x7fff (and for the ports spectrum.cpp names)
//   14338           the first byte it fetches for the picture stands on the
//                   data bus: from here, in each 8 T-states of those 128, a
//                   bitmap byte, its attribute, the next bitmap byte, its
//                   attribute, then 4 T-states of nothing (Fuse's
//                   spectrum.c, spectrum_unattached_port: Ramsoft's
//                   pattern, timed from 14338); a port that no device
//                   answers reads that byte, and 0xff while it fetches none
//   69888           the next frame's interrupt
//
// The beam draws 8 pixels every 4 T-states, 320 of a line's 448 pixel
// times: a block of the picture shows the border colour and the screen's
// bytes written before the T-state blocktime gives it, and not those
// written from then on.
constexpr long linetstates = 224;      // T-states a line of the picture takes
constexpr long firstcontended = 14335; // the first T-state the ULA makes the Z80 wait
constexpr long fetchtstates = 128;     // the T-states of a line in which it fetches the screen
constexpr long screenlines = 192;
constexpr long blocktstates = 4;   // the T-states the beam takes for 8 pixels
constexpr long firstblock = 8948;  // the T-state the top left block is drawn at
constexpr long firstfetch = 14336; // where the ULA's 8 T-state steps of fetches start (line 0)
constexpr long fetchstep = 8;      // T-states a step of fetches takes: 2 bitmap bytes, 2 attributes

// The T-states the Z80 waits at T-state t of the frame for an access the ULA contends.
constexpr unsigned ulawait(long t)
{
    constexpr unsigned char pattern[8] = {6, 5, 4, 3, 2, 1, 0, 0};
    const long since = t - firstcontended;
    if (since < 0 || since >= screenlines * linetstates || since % linetstates >= fetchtstates)
        return 0;
    return pattern[since % 8];
}

// The address of the byte the ULA fetches for the picture at T-state t of
// the frame, or nofetch when it fetches none: within each step of 8
// T-states, nothing for 2, the bitmap byte of the step's first 8 pixels,
// their attribute, the next 8 pixels' bitmap byte, theirs, then nothing for
// 2 more (Fuse's spectrum.c, spectrum_unattached_port).
constexpr unsigned nofetch = 0; // the ROM's first byte, which the ULA never fetches
constexpr unsigned ulafetch(long t)
{
    const long since = t - firstfetch;
    if (since < 0 || since >= screenlines * linetstates || since % linetstates >= fetchtstates)
        return nofetch;
    const long x = since % linetstates;
    const long byte = x % fetchstep - 2; // 0 to 3: the step's bytes in turn
    if (byte < 0 || byte > 3)
        return nofetch;
    const unsigned y = static_cast<unsigned>(since / linetstates);
    const unsigned column = static_cast<unsigned>(x / fetchstep * 2 + byte / 2);
    return byte % 2 == 0 ? bitmapbyte(column * 8, y) : attrbyte(column * 8, y);
}

// Memory at 0x4000-0x7fff shares its bus with the ULA, and so do ports of those addresses.
constexpr bool contended(unsigned addr)
{
    return (addr & 0xc000u) == 0x4000u;
}

// The T-state at which the beam draws the block of 8 pixels at column
// block (0 to 39) of row y (0 to 239) of the picture.
constexpr long blocktime(unsigned y, unsigned block)
{
    return firstblock + static_cast<long>(y) * linetstates +
           static_cast<long>(block) * blocktstates;
}

#endif
