// The block's bytes laid in, and the machine as LD-BYTES's loop leaves it, worked out from the
// block.
#include "fastload.h"

#include <utility>

namespace {

constexpr unsigned carry = 0x01, subtract = 0x02, overflow = 0x04, half = 0x10, zero = 0x40,
                   sign = 0x80;
constexpr unsigned bits35 = 0x28; // the flags' two undocumented bits

// The flags of CP 1 with a in A, as the Z80 sets them (its bits 3 and 5
// from the operand, 0).
unsigned cp1(unsigned a)
{
    const unsigned r = (a - 1) & 0xffu;
    return (r & sign) | (r == 0 ? zero : 0) | ((a & 0x0fu) < 1 ? half : 0) |
           ((a ^ 1) & (a ^ r) & 0x80u ? overflow : 0) | subtract | (a < 1 ? carry : 0);
}

// Where the ROM's loop stands once a block is in, each register as a 48K
// ROM's LD-BYTES leaves it at its RET. Traced through its code (OpenSE
// BASIC's and Sinclair's, which differ in order only):
//  - C holds the level the loop last saw in bit 5 and the border colour in
//    bits 0-2: set from the first read (bit 6 of port 254 as bit 5, and
//    red), turned over whole at each edge, the colours changed at the sync
//    (XOR 3) and bit 7 cleared as the flag byte is checked (RL C ... RRA).
//    Every byte is 16 edges, so what stands at the flag stands at the end:
//    with the level where it began, bit 5 as then and blue (1); else the
//    other level, yellow (6) and bits 1 to 6 set;
//  - AF' is C and the flags of that RRA, after an XOR that gave 0 (Z and
//    P/V set), with the carry that says LOAD, saved by EX AF,AF' then and
//    never changed after;
//  - A and F are the parity of every byte and CP 1 of it: carry when it is
//    0; H the same parity, L the last byte, the parity byte; B 0xB0, as
//    each bit's count starts; DE counted down to 0, IX past the last byte;
//  - the stack holds the return to SA/LD-RET (0x053F) at SP, and below it
//    the returns of the last calls of LD-EDGE-2 and LD-EDGE-1.
struct landed {
    z80regs r;
    unsigned border; // as the last edge's OUT wrote it, with MIC set
};

landed land(const z80regs &before, const unsigned char *data, std::size_t len, bool firsthigh,
            bool lasthigh)
{
    landed l;
    z80regs &r = l.r;
    r = before;
    unsigned parity = 0;
    for (std::size_t i = 0; i < len; ++i)
        parity ^= data[i];
    const unsigned first = firsthigh ? 0x20u : 0;
    const unsigned c = firsthigh == lasthigh ? first | 0x01u : 0x7eu ^ first;
    const unsigned de = before.de;
    r.af = parity << 8 | cp1(parity);
    r.bc = 0xb0u << 8 | c;
    r.de = 0;
    r.hl = parity << 8 | data[len - 1];
    r.ix = (before.ix + de) & 0xffffu;
    r.af_ = c << 8 | zero | overflow | carry | (c & bits35);
    r.sp = (before.sp - 2) & 0xffffu;
    r.pc = ldbytesret;
    r.iff1 = r.iff2 = false;
    l.border = (c & 7u) | 0x08u;
    return l;
}

// The block LD-BYTES would load whole now, and how many of its pilot
// pulses have gone by; null for none.
libspectrum_tape_block *loadable(const tapedeck &deck, const z80regs &before, unsigned long *gone)
{
    libspectrum_tape *t = deck.tape();
    libspectrum_tape_block *b = libspectrum_tape_current_block(t);
    if (!b || libspectrum_tape_block_type(b) != LIBSPECTRUM_TAPE_BLOCK_ROM ||
        libspectrum_tape_state(t) != LIBSPECTRUM_TAPE_STATE_PILOT)
        return nullptr;
    const std::size_t len = libspectrum_tape_block_data_length(b);
    const unsigned char *data = libspectrum_tape_block_data(b);
    const unsigned de = before.de;
    // A verify, a flag not asked for, a length other than asked, and DE of
    // 0 or 0xFF00 and up, which the ROM's loop takes otherwise: loaded by
    // the ROM itself.
    if (!(before.af & carry) || len < 2 || data[0] != highbyte(before.af) || de == 0 ||
        highbyte(de) == 0xff || de + 2 != len)
        return nullptr;
    *gone = deck.eventsinblock();
    return b;
}

void trapped(void *context, spectrum &zx, const z80regs &before)
{
    tapedeck &deck = *static_cast<tapedeck *>(context);
    const unsigned long long now = zx.clock();
    deck.catchup(now);
    if (!deck.started() || deck.stopped())
        return;
    deck.passnames();
    unsigned long gone = 0;
    libspectrum_tape_block *b = loadable(deck, before, &gone);
    if (!b)
        return;
    const std::size_t len = libspectrum_tape_block_data_length(b);
    const unsigned char *data = libspectrum_tape_block_data(b);
    // Every pulse of the block turns the level over: the pilot's left, two
    // of the sync, two a bit, then the edge that ends the last bit, with
    // which its pause begins.
    const unsigned long pilots = data[0] & 0x80 ? datapilots : headerpilots;
    const bool flip = (pilots - gone) % 2 != 0;
    const bool fed = zx.issue == boardissue::two; // bit 6 with MIC written, EAR not
    const bool firsthigh = fed != deck.high(), lasthigh = fed != (deck.high() != !flip);
    const landed l = land(before, data, len, firsthigh, lasthigh);

    const unsigned de = before.de;
    for (unsigned i = 0; i < de; ++i)
        zx.poke(before.ix + i, data[1 + i]);
    const unsigned s = before.sp;
    for (const auto &pushed :
         {std::pair<unsigned, unsigned>{2, 0x053f}, {4, 0x05cd}, {6, 0x05e6}}) {
        zx.poke(s - pushed.first, lowbyte(pushed.second));
        zx.poke(s - pushed.first + 1, highbyte(pushed.second));
    }
    z80regs r = l.r;
    r.r = zx.regs().r;
    zx.setregs(r);
    zx.out(l.border);

    const unsigned long long end = deck.blockstart() + libspectrum_tape_block_length(b) -
                                   libspectrum_tape_block_pause_tstates(b);
    libspectrum_tape_set_state(deck.tape(), LIBSPECTRUM_TAPE_STATE_PAUSE);
    deck.skip(now, end, flip);
    deck.catchup(now);
}

} // namespace

void fastload(spectrum &zx, tapedeck &deck)
{
    zx.trap(ldbytes, trapped, &deck);
}
