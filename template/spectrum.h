// The 48K Spectrum that runs code: memory with a read-only ROM, the ULA port and the frame
// interrupt, on z80ex.
#ifndef TAVRIK_SPECTRUM_H
#define TAVRIK_SPECTRUM_H

#include <z80ex.h>

#include <cstddef>

// The machine as a 48K Spectrum's code sees it:
//   - 64 KiB of memory: the ROM at 0..16383, which writes do not change,
//     and the RAM at 16384..65535;
//   - the ULA on every even port: reads give the keyboard with no key
//     pressed, writes set the border colour (bits 0-2); other ports read 0xff;
//   - the frame interrupt: every 69888 T-states the ULA holds INT for 32
//     T-states, and the Z80 takes it if it accepts interrupts in that time.
// Memory contention and the sound are not modelled: code runs as fast as on
// an uncontended machine, which booting the ROM and the tests do not notice.
constexpr std::size_t memlen = 65536;
constexpr std::size_t romlen = 16384;
constexpr long frametstates = 69888; // T-states from one frame interrupt to the next
constexpr long intlen = 32;          // T-states the interrupt is held at a frame's start

// The Z80's registers, as a snapshot saves them.
struct z80regs {
    unsigned af, bc, de, hl;     // the main set
    unsigned af_, bc_, de_, hl_; // the alternate set
    unsigned ix, iy, sp, pc;
    unsigned i, r; // r with its bit 7
    unsigned im;   // interrupt mode 0, 1 or 2
    bool iff1, iff2;
};

// The screen: a 256 x 192 bitmap at 16384, its rows in the ULA's order, and
// one colour attribute for each 8 x 8 cell at 22528 (bits 0-2 ink, 3-5
// paper, 6 bright, 7 flash).
constexpr unsigned screenw = 256, screenh = 192;
constexpr unsigned bitmapaddr = 16384, attraddr = 22528, attrlen = 768;

// The colour attribute of the cell that holds the screen's pixel x, y of the memory mem.
unsigned screenattr(const unsigned char *mem, unsigned x, unsigned y);

// The colour the ULA shows for the screen's pixel x, y of the memory mem:
// 0 to 7, plus 8 when bright, as outside a flash's inverted phase.
unsigned screenpixel(const unsigned char *mem, unsigned x, unsigned y);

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

    // True at the start of a frame, before the Z80 has taken its interrupt,
    // when it would take it now: between whole instructions, with
    // interrupts enabled, not just after EI. A snapshot saved here holds the
    // whole state, and the machine that loads it takes the interrupt next.
    bool interruptdue() const;

    // True while the Z80 is halted, waiting for an interrupt.
    bool halted() const;

    unsigned char mem[memlen] = {};
    unsigned border = 0;      // the colour last written to the ULA
    unsigned long frames = 0; // frames begun since power-on
    long tstate = 0;          // T-states into the current frame

  private:
    static Z80EX_BYTE memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *zx);
    static void memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *);
    static void portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE intvector(Z80EX_CONTEXT *, void *);

    Z80EX_CONTEXT *cpu;
    bool inttaken = false; // the interrupt of this frame has been taken
};

#endif
