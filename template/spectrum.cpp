// The 48K Spectrum that runs code: memory with a read-only ROM, the ULA port and the frame
// interrupt, on z80ex.
#include "spectrum.h"

#include <cstring>

namespace {
// Runs a Z80 program one step at a time and keeps the time within the frame. z80ex calls back the
// static functions for memory, ports and the interrupt vector, with the spectrum itself as their
// user pointer, which is why the object must stay at one address. poweron sets the starting state,
// step then moves tstate, frames and inttaken on together, and interruptdue reads them without
// changing anything. The two screen functions need only a memory image, not a machine.
constexpr Z80EX_BYTE nokey = 0xff;   // the keyboard's half-rows with no key down, and an idle bus
constexpr Z80EX_BYTE idlebus = 0xff; // what the data bus holds when no device drives it
} // namespace

unsigned screenattr(const unsigned char *mem, unsigned x, unsigned y)
{
    return mem[attraddr + y / 8 * 32 + x / 8];
}

unsigned screenpixel(const unsigned char *mem, unsigned x, unsigned y)
{
    // The row's bits are shuffled: for x 10, y 100 the parts are 16384 + 2048 + 1024 + 128 + 1, so
    // the byte is at 19585.
    const unsigned bitmap = bitmapaddr | (y & 0xc0) << 5 | (y & 7) << 8 | (y & 0x38) << 2 | x >> 3;
    const unsigned attr = screenattr(mem, x, y);
    // The shift binds before the &, so x & 7 of 0 picks bit 7, the leftmost pixel.
    const bool ink = mem[bitmap] & 0x80 >> (x & 7);
    return (ink ? attr & 7 : attr >> 3 & 7) | (attr & 0x40 ? 8 : 0);
}

spectrum::spectrum()
    : cpu(z80ex_create(memread, this, memwrite, this, portread, this, portwrite, this, intvector,
                       this))
{
}

spectrum::~spectrum()
{
    if (cpu)
        z80ex_destroy(cpu);
}

void spectrum::poweron(const unsigned char *rom)
{
    std::memset(mem, 0, sizeof mem);
    if (rom)
        std::memcpy(mem, rom, romlen);
    z80ex_reset(cpu);
    // After power-on the Z80's registers hold no set values; the ones it
    // comes up with most often, as emulators set them.
    z80ex_set_reg(cpu, regAF, 0xffff);
    z80ex_set_reg(cpu, regSP, 0xffff);
    border = 0;
    frames = 0;
    tstate = 0;
    inttaken = false;
}

z80regs spectrum::regs() const
{
    const auto reg = [this](Z80_REG_T r) { return unsigned{z80ex_get_reg(cpu, r)}; };
    z80regs r;
    r.af = reg(regAF);
    r.bc = reg(regBC);
    r.de = reg(regDE);
    r.hl = reg(regHL);
    r.af_ = reg(regAF_);
    r.bc_ = reg(regBC_);
    r.de_ = reg(regDE_);
    r.hl_ = reg(regHL_);
    r.ix = reg(regIX);
    r.iy = reg(regIY);
    r.sp = reg(regSP);
    r.pc = reg(regPC);
    r.i = reg(regI);
    r.r = (reg(regR) & 0x7f) | (reg(regR7) & 0x80); // z80ex keeps bit 7 apart
    r.im = reg(regIM);
    r.iff1 = reg(regIFF1) != 0;
    r.iff2 = reg(regIFF2) != 0;
    return r;
}

void spectrum::setregs(const z80regs &r)
{
    const auto set = [this](Z80_REG_T reg, unsigned v) {
        z80ex_set_reg(cpu, reg, static_cast<Z80EX_WORD>(v));
    };
    set(regAF, r.af);
    set(regBC, r.bc);
    set(regDE, r.de);
    set(regHL, r.hl);
    set(regAF_, r.af_);
    set(regBC_, r.bc_);
    set(regDE_, r.de_);
    set(regHL_, r.hl_);
    set(regIX, r.ix);
    set(regIY, r.iy);
    set(regSP, r.sp);
    set(regPC, r.pc);
    set(regI, r.i);
    set(regR, r.r & 0x7f);
    set(regR7, r.r & 0x80);
    set(regIM, r.im);
    set(regIFF1, r.iff1);
    set(regIFF2, r.iff2);
}

int spectrum::step()
{
    int t = 0;
    // inttaken stops a short handler that enables interrupts again within intlen from being
    // entered twice in a frame. z80ex_int yields 0 when the Z80 refuses, and an ordinary step
    // follows.
    if (tstate < intlen && !inttaken) {
        t = z80ex_int(cpu);
        inttaken = t != 0;
    }
    if (t == 0)
        t = z80ex_step(cpu);
    tstate += t;
    if (tstate >= frametstates) {
        // The excess is kept, so frames do not drift: 69890 becomes 2.
        tstate -= frametstates;
        ++frames;
        inttaken = false;
    }
    return t;
}

bool spectrum::interruptdue() const
{
    return tstate < intlen && !inttaken && z80ex_int_possible(cpu);
}

bool spectrum::halted() const
{
    return z80ex_doing_halt(cpu) != 0;
}

Z80EX_BYTE spectrum::memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *zx)
{
    return static_cast<spectrum *>(zx)->mem[addr];
}

void spectrum::memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx)
{
    if (addr >= romlen)
        static_cast<spectrum *>(zx)->mem[addr] = value;
}

Z80EX_BYTE spectrum::portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *)
{
    return (port & 1) == 0 ? nokey : idlebus;
}

void spectrum::portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx)
{
    if ((port & 1) == 0)
        static_cast<spectrum *>(zx)->border = value & 7u;
}

Z80EX_BYTE spectrum::intvector(Z80EX_CONTEXT *, void *)
{
    return idlebus;
}
