// z80ex's callbacks as the Spectrum's buses, and frames run whole instructions at a time.
#include "spectrum.h"

#include <cstring>

namespace {
constexpr Z80EX_BYTE nokey = 0xff;   // the keyboard's half-rows with no key down
constexpr Z80EX_BYTE idlebus = 0xff; // what the data bus holds when no device drives it
constexpr int haltstep = 4;          // the T-states of a HALT, and of each fetch while halted

// The fields of z80regs that are z80ex's registers as they stand, in the order they are set.
constexpr struct {
    Z80_REG_T reg;
    unsigned z80regs::*field;
} wholeregs[] = {
    {regAF, &z80regs::af},   {regBC, &z80regs::bc},   {regDE, &z80regs::de},
    {regHL, &z80regs::hl},   {regAF_, &z80regs::af_}, {regBC_, &z80regs::bc_},
    {regDE_, &z80regs::de_}, {regHL_, &z80regs::hl_}, {regIX, &z80regs::ix},
    {regIY, &z80regs::iy},   {regSP, &z80regs::sp},   {regPC, &z80regs::pc},
    {regI, &z80regs::i},
};
} // namespace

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
    framecount = 0;
    frametstate = 0;
    elapsed = 0;
    inttaken = false;
}

z80regs spectrum::regs() const
{
    const auto reg = [this](Z80_REG_T r) { return unsigned{z80ex_get_reg(cpu, r)}; };
    z80regs r;
    for (const auto &w : wholeregs)
        r.*w.field = reg(w.reg);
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
    for (const auto &w : wholeregs)
        set(w.reg, r.*w.field);
    set(regR, r.r & 0x7f);
    set(regR7, r.r & 0x80);
    set(regIM, r.im);
    set(regIFF1, r.iff1);
    set(regIFF2, r.iff2);
}

// z80ex steps a prefix (CB, DD, ED, FD, and DD CB d, FD CB d) as a step of
// its own; the instruction goes on until its opcode has run. A DD or FD
// before another DD, FD or ED is dropped by it, and ends as an instruction
// of its own, as the disassembler shows it: else memory full of DD would
// never end one, and a machine saved there runs the same as the one it was.
int spectrum::instruction()
{
    int t = 0;
    for (;;) {
        const int s = z80ex_step(cpu);
        t += s;
        frametstate += s;
        const unsigned prefix = z80ex_last_op_type(cpu);
        if (prefix == 0)
            return t;
        if (prefix == 0xdd || prefix == 0xfd) {
            const unsigned next = mem[z80ex_get_reg(cpu, regPC)];
            if (next == 0xdd || next == 0xfd || next == 0xed)
                return t;
        }
    }
}

void spectrum::nextframe()
{
    elapsed += static_cast<unsigned long long>(frametstate);
    frametstate = 0;
    ++framecount;
    inttaken = false;
}

stepped spectrum::step()
{
    stepped s = {0, false};
    if (frametstate < intlen && !inttaken) {
        s.tstates = z80ex_int(cpu);
        s.interrupt = inttaken = s.tstates != 0;
        frametstate += s.tstates;
    }
    if (!s.interrupt)
        s.tstates = instruction();
    if (frametstate >= frametstates)
        nextframe();
    return s;
}

bool spectrum::runframes(unsigned long n, bool untilstopped)
{
    for (unsigned long i = 0; i < n; ++i)
        if (runframe(untilstopped))
            return true;
    return false;
}

// The same steps as step() takes, with only the frame's end and a HALT
// tested after each.
bool spectrum::runframe(bool untilstopped)
{
    if (untilstopped && stopped())
        return true;
    bool stop = false;
    // While INT is held, the interrupt is offered before every step, as step() offers it.
    while (!stop && frametstate < intlen && !inttaken) {
        const int t = z80ex_int(cpu);
        if (t != 0) {
            inttaken = true;
            frametstate += t;
            break;
        }
        if (instruction() == haltstep && z80ex_doing_halt(cpu) && !z80ex_int_possible(cpu))
            stop = idle(untilstopped);
    }
    while (!stop && frametstate < frametstates)
        if (instruction() == haltstep && z80ex_doing_halt(cpu))
            stop = idle(untilstopped);
    if (frametstate >= frametstates)
        nextframe();
    return stop;
}

// While halted, the Z80 fetches the instruction after the HALT every 4
// T-states, and each fetch counts up the low 7 bits of R, until an interrupt
// ends the HALT. None can come before the frame's end here: its fetches are
// counted at once.
bool spectrum::idle(bool untilstopped)
{
    if (untilstopped && stopped())
        return true;
    if (frametstate < frametstates) {
        const long fetches = (frametstates - frametstate + haltstep - 1) / haltstep;
        const long r = z80ex_get_reg(cpu, regR);
        z80ex_set_reg(cpu, regR, static_cast<Z80EX_WORD>((r + fetches) & 0xff));
        frametstate += fetches * haltstep;
    }
    return false;
}

bool spectrum::skiphalt()
{
    if (!halted() || interruptdue())
        return false;
    idle(false);
    nextframe();
    return true;
}

bool spectrum::runtointerrupt(unsigned long maxframes)
{
    const unsigned long end = framecount + maxframes;
    while (!interruptdue() && framecount < end)
        step();
    return interruptdue();
}

bool spectrum::interruptdue() const
{
    return frametstate < intlen && !inttaken && z80ex_int_possible(cpu);
}

bool spectrum::halted() const
{
    return z80ex_doing_halt(cpu) != 0;
}

bool spectrum::stopped() const
{
    return halted() && z80ex_get_reg(cpu, regIFF1) == 0;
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

Z80EX_BYTE spectrum::portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *zx)
{
    if (port & 1)
        return idlebus;
    const unsigned char *keys = static_cast<spectrum *>(zx)->keys;
    unsigned down = 0;
    for (unsigned row = 0; row < halfrows; ++row)
        if ((port >> (8 + row) & 1) == 0)
            down |= keys[row];
    return static_cast<Z80EX_BYTE>(nokey & ~(down & 0x1fu));
}

void spectrum::portwrite(Z80EX_CONTEXT *cpu, Z80EX_WORD port, Z80EX_BYTE value, void *zx)
{
    if (port & 1)
        return;
    spectrum *m = static_cast<spectrum *>(zx);
    m->border = value & 7u;
    if (m->onula) // frametstate stands at the start of the step that writes
        m->onula(m->ulacontext, m->clock() + static_cast<unsigned>(z80ex_op_tstate(cpu)), value);
}

Z80EX_BYTE spectrum::intvector(Z80EX_CONTEXT *, void *)
{
    return idlebus;
}
