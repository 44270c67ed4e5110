// The 48K Spectrum that runs code: memory with a read-only ROM, the ULA with its keyboard,
// border and speaker, and the frame interrupt, on z80ex.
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
constexpr long intlen = 32;          // T-states the interrupt is held at a frame's start

constexpr unsigned lowbyte(unsigned w)
{
    return w & 0xffu;
}
constexpr unsigned highbyte(unsigned w)
{
    return w >> 8 & 0xffu;
}

// The keyboard: 40 keys in 8 half-rows of 5. A read of the ULA's port with
// address line A(8 + row) low reads half-row row, in bits 0-4, 0 for a key
// held down (keyboard.h names the keys).
constexpr unsigned halfrows = 8;

// The Z80's registers, as a snapshot saves them.
struct z80regs {
    unsigned af, bc, de, hl;     // the main set
    unsigned af_, bc_, de_, hl_; // the alternate set
    unsigned ix, iy, sp, pc;
    unsigned i, r; // r with its bit 7
    unsigned im;   // interrupt mode 0, 1 or 2
    bool iff1, iff2;
};

// What one step of the machine did.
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

    // Powers the machine on: all RAM zero, the ROM given (romlen bytes; null
    // keeps a blank ROM of zeros), the Z80 as after a reset, at a frame's start.
    void poweron(const unsigned char *rom);

    z80regs regs() const;
    void setregs(const z80regs &r);
    unsigned pc() const // as regs().pc and regs().sp, the two a run watches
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
    // Z80 halted until the next frame skips there at once, its refresh
    // register R counting on as the HALT's fetches would count it. With
    // untilstopped, stops as soon as stopped() holds, and yields true then.
    bool runframes(unsigned long n, bool untilstopped = false);

    // For a Z80 that is halted and takes no interrupt before the frame's end:
    // skips there at once, as runframes does, and yields true. Otherwise
    // does nothing and yields false.
    bool skiphalt();

    // Runs on, step by step, until interruptdue(), for at most maxframes
    // more frames. Yields interruptdue(): false when interrupts are off, or
    // when the program keeps the interrupt from being taken that long.
    bool runtointerrupt(unsigned long maxframes);

    // True at the start of a frame, before the Z80 has taken its interrupt,
    // when it would take it now: interrupts enabled, not just after EI. A
    // snapshot saved here holds the whole state, and the machine that loads
    // it takes the interrupt next.
    bool interruptdue() const;

    // The 16-bit word at addr, low byte first, as the Z80 reads it.
    unsigned peek16(unsigned addr) const
    {
        return mem[addr & 0xffffu] | unsigned{mem[(addr + 1) & 0xffffu]} << 8;
    }

    // True while the Z80 is halted, waiting for an interrupt.
    bool halted() const;

    // True when the Z80 is halted with interrupts off: it stays so for good,
    // a program's way to say it has finished.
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

    // Whoever listens to the ULA's port: called with each value written to
    // it and the clock() of its write, within the instruction.
    using ulalistener = void (*)(void *listener, unsigned long long clock, unsigned value);
    void listen(ulalistener f, void *listener)
    {
        onula = f;
        ulacontext = listener;
    }

    unsigned char mem[memlen] = {};
    // The keys held down: bit b of keys[row] is the key at bit b of half-row
    // row (1 = down). Whoever drives the machine sets them between frames.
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
