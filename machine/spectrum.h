// The 48K Spectrum that runs code: memory with a read-only ROM, the ULA with its keyboard and
// border, and the frame interrupt, on z80ex.
#ifndef TAVRIK_SPECTRUM_H
#define TAVRIK_SPECTRUM_H

#include <z80ex.h>

#include <cstddef>

// The machine as a 48K Spectrum's code sees it:
//   - 64 KiB of memory: the ROM at 0..16383, which writes do not change,
//     and the RAM at 16384..65535;
//   - the ULA on every even port: reads give the keyboard's half-rows that
//     the address's high byte selects, writes set the border colour (bits
//     0-2); other ports read 0xff;
//   - the frame interrupt: a frame lasts 69888 T-states, and the ULA holds
//     INT for the first 32 of them; the Z80 takes it if it accepts
//     interrupts in that time.
// A frame starts at the end of the instruction that runs past the previous
// frame's 69888 T-states, at its T-state 0: so a machine at a frame's start
// is wholly its registers and memory, as a snapshot holds it, and a machine
// loaded from one goes on exactly as the one that was saved. (A frame thus
// runs up to one instruction longer than on the real ULA.)
// Memory contention and the sound are not modelled: code runs as fast as on
// an uncontended machine, which booting the ROM and the tests do not notice.
constexpr std::size_t memlen = 65536;
constexpr std::size_t romlen = 16384;
constexpr long frametstates = 69888; // T-states from one frame interrupt to the next
constexpr long intlen = 32;          // T-states the interrupt is held at a frame's start

// The low and the high byte of a 16-bit word: the Z80 keeps a word in
// memory low byte first.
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

    // Executes one instruction (or one prefix of one), or takes the frame
    // interrupt when it is held and the Z80 accepts it. Yields the T-states spent.
    int step();

    // Runs on as step() does until n more frames have ended, but faster: a
    // Z80 halted until the next frame skips there at once, its refresh
    // register R counting on as the HALT's fetches would count it. With
    // untilstopped, stops as soon as stopped() holds, and yields true then.
    bool runframes(unsigned long n, bool untilstopped = false);

    // Runs on, step by step, until interruptdue(), for at most maxframes
    // more frames. Yields interruptdue(): false when interrupts are off, or
    // when the program keeps the interrupt from being taken that long.
    bool runtointerrupt(unsigned long maxframes);

    // True at the start of a frame, before the Z80 has taken its interrupt,
    // when it would take it now: between whole instructions, with
    // interrupts enabled, not just after EI. A snapshot saved here holds the
    // whole state, and the machine that loads it takes the interrupt next.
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

    unsigned char mem[memlen] = {};
    // The keys held down: bit b of keys[row] is the key at bit b of half-row
    // row (1 = down). Whoever drives the machine sets them between frames.
    unsigned char keys[halfrows] = {};
    unsigned border = 0;      // the colour last written to the ULA
    unsigned long frames = 0; // frames run to their end since power-on
    long tstate = 0;          // T-states into the current frame

  private:
    static Z80EX_BYTE memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *zx);
    static void memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *);
    static void portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE intvector(Z80EX_CONTEXT *, void *);

    // Ends the frame: the next one starts at T-state 0, its interrupt not taken.
    void nextframe()
    {
        tstate = 0;
        ++frames;
        inttaken = false;
    }

    // Runs the rest of the current frame; see runframes.
    bool runframe(bool untilstopped);
    // Skips a halted Z80 to the frame's end, or yields true to stop there.
    bool idle(bool untilstopped);

    Z80EX_CONTEXT *cpu;
    bool inttaken = false; // the interrupt of this frame has been taken
};

#endif
