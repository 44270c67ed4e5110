// The 48K Spectrum that runs code, on z80ex: its memory, its ULA and its frame interrupt.
#ifndef TAVRIK_SPECTRUM_H
#define TAVRIK_SPECTRUM_H

#include <z80ex.h>

#include <cstddef>

#include "sna.h"

// The machine as a 48K Spectrum's code sees it:
//   - 64 KiB of memory: the ROM at 0..16383, which writes do not change,
//     and the RAM at 16384..65535;
//   - the ULA on every even port: reads give the keyboard's half-rows that
//     the address's high byte selects, writes set the border colour (bits
//     0-2), MIC (bit 3) and the speaker (EAR, bit 4); other ports read 0xff;
//   - the frame interrupt: a frame lasts 69888 T-states, and the ULA holds
//     INT for the first 32 of them; the Z80 takes it if it accepts
//     interrupts in that time.
// The machine moves a whole instruction at a time, prefixes and all, so
// that it always stands between two instructions, as a snapshot holds it.
// A frame ends with the instruction that runs past its 69888th T-state, and
// the next starts at its T-state 0: a machine at a frame's start is wholly
// its registers and memory, and one loaded from a snapshot goes on exactly
// as the saved one. A frame so runs up to one instruction longer than the
// real ULA's. Memory contention is not modelled: code runs as fast as on an
// uncontended machine.
constexpr std::size_t romlen = 16384;
constexpr long frametstates = 69888; // T-states from one frame interrupt to the next
constexpr long framemax =
    frametstates + 22;      // the longest a frame runs: an instruction is 23 at most
constexpr long intlen = 32; // T-states the interrupt is held at a frame's start

constexpr unsigned lowbyte(unsigned w)
{
    return w & 0xffu;
}
constexpr unsigned highbyte(unsigned w)
{
    return w >> 8 & 0xffu;
}

// The keyboard's half-rows of 5 keys; keyboard.h names the keys.
constexpr unsigned halfrows = 8;

struct z80regs {
    unsigned af, bc, de, hl;
    unsigned af_, bc_, de_, hl_;
    unsigned ix, iy, sp, pc;
    unsigned i, r; // r with its bit 7
    unsigned im;
    bool iff1, iff2;
};

struct stepped {
    int tstates;
    bool interrupt; // it took the frame interrupt rather than an instruction
};

class spectrum {
  public:
    spectrum();
    ~spectrum();
    spectrum(const spectrum &) = delete;
    spectrum &operator=(const spectrum &) = delete;

    // False when z80ex could not make its CPU (no memory): nothing else may be called then.
    explicit operator bool() const
    {
        return cpu != nullptr;
    }

    // All RAM zero, the ROM given (romlen bytes; null for a blank ROM of
    // zeros), the Z80 as after a reset, at a frame's start.
    void poweron(const unsigned char *rom);

    z80regs regs() const;
    void setregs(const z80regs &r);
    unsigned pc() const // regs().pc and regs().sp, cheaply, for a run that watches them
    {
        return z80ex_get_reg(cpu, regPC);
    }
    unsigned sp() const
    {
        return z80ex_get_reg(cpu, regSP);
    }

    // Executes one whole instruction, or takes the frame interrupt when it is
    // held and the Z80 accepts it.
    stepped step();

    // Runs on as step() does until n more frames have ended, but faster: a
    // Z80 halted until the next frame skips there at once, R counted on as
    // the HALT's fetches count it. With untilstopped, yields true as soon as
    // stopped() holds.
    bool runframes(unsigned long n, bool untilstopped = false);

    // Skips to the frame's end as runframes does, when the Z80 is halted and
    // takes no interrupt before it; false, doing nothing, otherwise.
    bool skiphalt();

    // Steps until interruptdue(), for at most maxframes more frames. Yields
    // interruptdue(): false when interrupts are off or kept from being taken that long.
    bool runtointerrupt(unsigned long maxframes);

    // At a frame's start, when the Z80 would take the interrupt now (on, not
    // just after EI): a snapshot saved here holds the whole state, and the
    // machine that loads it takes the interrupt next.
    bool interruptdue() const;

    // The word at addr as the Z80 reads it, wrapping at 65536.
    unsigned peek16(unsigned addr) const
    {
        return mem[addr & 0xffffu] | unsigned{mem[(addr + 1) & 0xffffu]} << 8;
    }

    bool halted() const;

    // Halted with interrupts off: so for good, a program's way to say it has finished.
    bool stopped() const;

    unsigned long frames() const // frames run to their end since power-on
    {
        return framecount;
    }
    long tstate() const // T-states into the current frame
    {
        return frametstate;
    }
    unsigned long long clock() const // T-states since power-on
    {
        return elapsed + static_cast<unsigned long long>(frametstate);
    }

    // Called with each value written to the ULA's port and the clock() of
    // the write, within its instruction.
    using ulalistener = void (*)(void *listener, unsigned long long clock, unsigned value);
    void listen(ulalistener f, void *listener)
    {
        onula = f;
        ulacontext = listener;
    }

    unsigned char mem[memlen] = {};
    // Bit b of keys[row] is 1 while the key at bit b of half-row row is down;
    // whoever drives the machine sets them between frames.
    unsigned char keys[halfrows] = {};
    unsigned border = 0; // the colour last written to the ULA

  private:
    static Z80EX_BYTE memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *zx);
    static void memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *);
    static void portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE intvector(Z80EX_CONTEXT *, void *);

    int instruction();
    void nextframe();
    bool runframe(bool untilstopped);
    bool idle(bool untilstopped);

    Z80EX_CONTEXT *cpu;
    unsigned long framecount = 0;
    long frametstate = 0;
    unsigned long long elapsed = 0; // the T-states of the frames that have ended
    bool inttaken = false;          // the interrupt of this frame has been taken
    ulalistener onula = nullptr;
    void *ulacontext = nullptr;
};

#endif
