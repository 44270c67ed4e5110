// The 48K Spectrum that runs code, on z80ex: its memory, its ULA and its frame interrupt.
#ifndef TAVRIK_SPECTRUM_H
#define TAVRIK_SPECTRUM_H

#include <z80ex.h>

#include <cstddef>

#include "cycles.h"
#include "sna.h"

// The machine as a 48K Spectrum's code sees it:
//   - 64 KiB of memory: the ROM at 0..16383, which writes do not change,
//     and the RAM at 16384..65535;
//   - the ULA on every even port: reads give the keyboard's half-rows that
//     the address's high byte selects, writes set the border colour (bits
//     0-2), MIC (bit 3) and the speaker (EAR, bit 4); other ports read 0xff;
//   - the frame interrupt: a frame lasts 69888 T-states, and the ULA holds
//     INT for the first 32 of them; the Z80 takes it if it accepts
//     interrupts in that time;
//   - the ULA's timing, as ula.h tells it: the Z80 waits for memory and
//     ports the ULA contends, and each frame's picture is drawn as the beam
//     passes, from the screen and border as they stand then.
// The machine moves a whole instruction at a time, prefixes and all, so
// that it always stands between two instructions, as a snapshot holds it.
// A frame ends with the instruction that runs past its 69888th T-state, and
// the next goes on from there: its T-state 0 is 69888 T-states after the
// last one's, as the ULA keeps time. A snapshot has no place for the
// T-state: one is loaded at T-state 0.
constexpr std::size_t romlen = 16384;
constexpr long frametstates = 69888;         // T-states from one frame interrupt to the next
constexpr long framemax = frametstates + 22; // the longest a frame runs: an instruction is 23 at
                                             // most, and none waits for the ULA at the frame's end
constexpr long intlen = 32;                  // T-states the interrupt is held at a frame's start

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

// The screen's bitmap and attributes (screen.h), and the border colour
// beside them, as the beam reads them: a change to one is noted with the
// T-state of the frame it is made at and the value it replaced, so that a
// frame can be drawn as the beam met them. The border stands as byte
// screenlen of the screen.
constexpr unsigned screenstart = 16384, screenlen = 6912;
struct screenchange {
    int t;
    unsigned short at; // 0 to screenlen
    unsigned char was;
};
struct framechanges {
    // Every change takes a bus access of 3 T-states at the least.
    static constexpr std::size_t most = framemax / 3 + 1;
    std::size_t n = 0;
    screenchange change[most];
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
    // Nothing of this frame has run but what the last one's last
    // instruction ran past its end: tstate() is that much.
    bool framestart() const
    {
        return frametstate == framebegan;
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

    // The changes to the screen in the frame that runs, and in the last
    // one that ended (none before the first).
    const framechanges &changesnow() const
    {
        return changes[thisframe];
    }
    const framechanges &changesbefore() const
    {
        return changes[thisframe ^ 1];
    }

    unsigned char mem[memlen] = {};
    // Bit b of keys[row] is 1 while the key at bit b of half-row row is down;
    // whoever drives the machine sets them between frames.
    unsigned char keys[halfrows] = {};
    unsigned border = 0; // the colour last written to the ULA

  private:
    static Z80EX_BYTE memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int m1, void *zx);
    static void memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *zx);
    static void portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE intvector(Z80EX_CONTEXT *, void *);

    void fetch(unsigned addr);
    void access(unsigned addr);
    unsigned gapsbefore(unsigned addr);
    void wait();
    void internal(long n);
    void after(long from, int counted);
    void io(unsigned port, bool write, unsigned value);
    void changed(unsigned at, unsigned was);
    int instruction();
    int interrupt();
    void nextframe();
    bool runframe(bool untilstopped);
    bool idle(bool untilstopped);

    Z80EX_CONTEXT *cpu;
    unsigned long framecount = 0;
    long frametstate = 0;
    long framebegan = 0;            // the T-state the frame began at
    unsigned long long elapsed = 0; // the T-states of the frames that have ended
    bool inttaken = false;          // the interrupt of this frame has been taken
    // The instruction that runs, for the ULA's waits: the T-states waited in
    // z80ex's step so far, the address on the bus when the Z80 runs a
    // T-state of its own, its accesses since its opcode's fetch and the
    // internal T-states before them; the opcode table of the next fetch, as
    // the last fetch's opcode leaves it (another after a prefix), and that
    // opcode.
    long waited = 0;
    unsigned busaddr = 0;
    unsigned ibus = 0;         // I as the refresh puts it on the bus, after an opcode's fetch
    unsigned accesses = 0;     // counted only for an opcode with gaps
    const gaps *gap = nullptr; // null when the opcode has none
    opcodes table = opcodes::base;
    unsigned lastop = 0;
    framechanges changes[2];
    unsigned thisframe = 0;
    ulalistener onula = nullptr;
    void *ulacontext = nullptr;
};

#endif
