// z80ex's callbacks as the Spectrum's buses, timed as the ULA times them, and frames run whole
// instructions at a time.
#include "spectrum.h"

#include <array>
#include <cstring>

#include "branches.h"
#include "ula.h"

namespace {
constexpr Z80EX_BYTE idlebus = 0xff; // what the data bus holds when no device drives it
constexpr unsigned keybits = 0x1f;   // the ULA's port's bits 0-4: the keys of a half-row, 0 down
constexpr unsigned earin = 0x40;     // its bit 6, the EAR input
constexpr unsigned micout = 0x08, earout = 0x10; // the bits a write to it sets MIC and EAR with
constexpr unsigned char nokey = 0xff; // the ULA's port with no key down and the EAR input 1
constexpr int haltstep = 4;           // the T-states of a HALT, and of each fetch while halted
constexpr unsigned halt = 0x76;

// ulawait for every T-state a frame runs, worked out as the program is
// built: the ULA's T-states count from INT, which comes intat into a frame.
constexpr std::array<unsigned char, framemax + 1> waits = [] {
    std::array<unsigned char, framemax + 1> w = {};
    for (long t = 0; t <= framemax; ++t)
        w[static_cast<std::size_t>(t)] = static_cast<unsigned char>(ulawait(t - intat));
    return w;
}();

// A frame's instructions start before T-state 69888 and none runs past
// framemax: the ULA waits none at a frame's end.
unsigned waitat(long t)
{
    return waits[static_cast<std::size_t>(t)];
}

// The acknowledge's 7 T-states before its first push, as an opcode's gap.
constexpr gaps acknowledgement()
{
    gaps g = {};
    g.len[0] = 7;
    g.any = true;
    return g;
}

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

void spectrum::poweron(const unsigned char *rom, long at)
{
    std::memset(mem, 0, sizeof mem);
    if (rom)
        std::memcpy(mem, rom, romlen);
    z80ex_reset(cpu);
    // After power-on the Z80's registers hold no set values; the ones Fuse
    // gives them, so that a ROM boots here as it boots there: AF, AF' and SP
    // 0xffff, the others 0 (z80ex's reset leaves them at 0xffff).
    for (const Z80_REG_T r : {regBC, regDE, regHL, regBC_, regDE_, regHL_, regIX, regIY})
        z80ex_set_reg(cpu, r, 0);
    z80ex_set_reg(cpu, regAF, 0xffff);
    z80ex_set_reg(cpu, regAF_, 0xffff);
    z80ex_set_reg(cpu, regSP, 0xffff);
    border = 0;
    ulabyte = 0;
    ulaidle = nokey; // up to the first write, as Fuse's 48K has it (peripherals/ula.c, ula_init)
    framecount = 0;
    frametstate = at;
    framebegan = at;
    origin = at;
    elapsed = 0;
    lastop = 0;
    instructioncount = interruptcount = 0;
    ibus = 0; // I, as the reset leaves it
    table = opcodes::base;
    intanswered = false;
    eiwait = false;
    changes[0].n = changes[1].n = 0;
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
    ibus = (r.i & 0xff) << 8;
}

void spectrum::save(machinestate *s) const
{
    std::memcpy(s->mem, mem, sizeof mem);
    std::memcpy(s->keys, keys, sizeof keys);
    s->border = border;
    s->issue = issue;
    s->ulaidle = ulaidle;
    s->ulabyte = ulabyte;
    s->regs = regs();
    s->frames = framecount;
    s->tstate = frametstate;
    s->framebegan = framebegan;
    s->origin = origin;
    s->elapsed = elapsed;
    s->answered = intanswered;
    s->afterei = afterei();
    s->instructions = instructioncount;
    s->interrupts = interruptcount;
    s->lastop = lastop;
    for (unsigned i = 0; i < 2; ++i) { // the changes noted, not the room for them
        s->changes[i].n = changes[i].n;
        std::memcpy(s->changes[i].change, changes[i].change,
                    changes[i].n * sizeof *changes[i].change);
    }
    s->thisframe = thisframe;
}

void spectrum::restore(const machinestate &s, long at)
{
    poweron(nullptr, at == keepphase ? s.tstate : at);
    std::memcpy(mem, s.mem, sizeof mem);
    std::memcpy(keys, s.keys, sizeof keys);
    border = s.border;
    issue = s.issue;
    ulaidle = s.ulaidle;
    ulabyte = s.ulabyte;
    setregs(s.regs);
    if (at != keepphase)
        return;
    resumeframe(s.answered, s.afterei);
    framecount = s.frames;
    framebegan = s.framebegan;
    origin = s.origin;
    elapsed = s.elapsed;
    instructioncount = s.instructions;
    interruptcount = s.interrupts;
    lastop = s.lastop;
    for (unsigned i = 0; i < 2; ++i) {
        changes[i].n = s.changes[i].n;
        std::memcpy(changes[i].change, s.changes[i].change,
                    s.changes[i].n * sizeof *s.changes[i].change);
    }
    thisframe = s.thisframe;
}

// The bus, T-state by T-state, as the ULA times it: an access to memory or
// a port it contends waits first for as long as ulawait says. z80ex's own
// count of an instruction's T-states knows no waits: it only tells how
// many the Z80 spends after its last access.

// As long as the ULA makes the Z80 wait now.
inline void spectrum::wait()
{
    const unsigned w = waitat(frametstate);
    frametstate += w;
    waited += w;
}

// An opcode's fetch: 4 T-states, then I and R on the bus while the Z80
// refreshes memory. Which opcode it is tells the internal T-states ahead.
void spectrum::fetch(unsigned addr)
{
    if (slowpage[addr >> 14]) { // the ULA contends it, or the trap stands there
        if (addr == trapaddr)
            fetchedtrap(addr);
        if (contended(addr))
            wait();
    }
    frametstate += 4;
    lastop = mem[addr];
    const gaps &g = gapsof(table)[lastop];
    gap = g.any ? &g : nullptr;
    table = g.next;
    accesses = 0;
    busaddr = ibus;
}

// The trap's address fetched: where an instruction starts there, its
// registers kept for the call once it has run. Out of the fetch's way.
void spectrum::fetchedtrap(unsigned addr)
{
    if (table != opcodes::base)
        return;
    trapped = true;
    beforetrap = regs(); // z80ex moves PC on with the fetch
    beforetrap.pc = addr;
}

// A read or write of memory: 3 T-states, after the internal ones before it.
void spectrum::access(unsigned addr)
{
    if (gap)
        addr = gapsbefore(addr);
    if (contended(addr))
        wait();
    frametstate += 3;
    busaddr = addr;
}

// The internal T-states before an access of an opcode that has them, and
// the address the Z80 puts on the bus for it.
unsigned spectrum::gapsbefore(unsigned addr)
{
    const unsigned access = accesses++;
    if (const unsigned n = gap->before(access))
        internal(n);
    if (gap->swapped && access - gap->swapped < 2)
        return (access == gap->swapped ? addr + 1 : addr - 1) & 0xffffu;
    return addr;
}

// T-states the Z80 spends on its own, each waiting when the address it
// holds on the bus is one the ULA contends.
void spectrum::internal(long n)
{
    if (!contended(busaddr)) {
        frametstate += n;
        return;
    }
    for (long i = 0; i < n; ++i) {
        wait();
        ++frametstate;
    }
}

// A port's access, 4 T-states: the ULA (an even port) waits the Z80 from
// its second T-state, a port in contended memory's addresses at each; the
// value is written after the first, read at the last: yields the T-state
// of the frame it is read at, as Fuse's readport reads it.
long spectrum::io(unsigned port, bool write, unsigned value)
{
    if (gap)
        port = gapsbefore(port);
    const bool ula = (port & 1) == 0, high = contended(port);
    if (high)
        wait();
    frametstate += 1;
    if (write && ula) {
        if ((value & 7u) != border)
            changed(screenlen, border);
        border = value & 7u;
        ulaidle = idlefor(value);
        ulabyte = static_cast<unsigned char>(value);
    }
    if (write)
        for (std::size_t i = 0; i < nlisteners; ++i)
            listeners[i]->out(port, value, opat, clock());
    if (ula) {
        wait();
        frametstate += 2;
    } else if (high) {
        for (int i = 0; i < 2; ++i) {
            wait();
            ++frametstate;
        }
        wait();
    } else {
        frametstate += 2;
    }
    const long at = frametstate;
    frametstate += 1;
    busaddr = port;
    return at;
}

// What the ULA's port reads with no key down and no tape after value was
// written to it: the board feeds its EAR output back to the EAR input, and
// an issue 2 its MIC output too.
unsigned char spectrum::idlefor(unsigned value) const
{
    const unsigned fed = issue == boardissue::two ? earout | micout : earout;
    return static_cast<unsigned char>(value & fed ? nokey : nokey & ~earin);
}

void spectrum::poke(unsigned addr, unsigned value)
{
    addr &= 0xffffu;
    if (addr < romlen)
        return;
    const unsigned at = addr - screenstart;
    if (at < screenlen && mem[addr] != (value & 0xffu))
        changed(at, mem[addr]);
    mem[addr] = static_cast<unsigned char>(value);
}

void spectrum::out(unsigned value)
{
    constexpr unsigned ulaport = 0xfe;
    if ((value & 7u) != border)
        changed(screenlen, border);
    setula(value);
    for (std::size_t i = 0; i < nlisteners; ++i)
        listeners[i]->out(ulaport, value, opat, clock());
}

void spectrum::setula(unsigned value)
{
    border = value & 7u;
    ulaidle = idlefor(value);
    ulabyte = static_cast<unsigned char>(value);
}

// The ULA's port as the Z80 reads it with no tape: the half-rows the
// port's high byte selects (a 0 in bit 8 + r selects half-row r), and the
// EAR input the board feeds back (Fuse's peripherals/ula.c, ula_read).
Z80EX_BYTE spectrum::ulaport(unsigned port) const
{
    unsigned down = 0;
    for (unsigned row = 0; row < halfrows; ++row)
        if ((port >> (8 + row) & 1) == 0)
            down |= keys[row];
    return static_cast<Z80EX_BYTE>(ulaidle & ~(down & keybits));
}

// The ROM's loop that waits for a tape's edge (LD-SAMPLE, at 0x05ED in
// Sinclair's ROM and in OpenSE BASIC), run at full speed while a tape plays:
// each turn reads the ULA's port and goes round again while the EAR input
// stays as the loop last saw it (and BREAK is up, and B has not wrapped):
//   INC B; RET Z; LD A,7F; IN A,(FE); RRA; RET NC; XOR C; AND 20; JR Z,loop
// Where it runs in memory the ULA leaves alone, with I outside it too, and
// interrupts off, a turn takes 59 T-states and the waits of its port access
// alone, and changes B, F, A and R: the turns before the tape's next edge
// can be counted at once, as a halted Z80's fetches are.
namespace {

constexpr unsigned char sampleloop[] = {0x04, 0xc8, 0x3e, 0x7f, 0xdb, 0xfe, 0x1f,
                                        0xd0, 0xa9, 0xe6, 0x20, 0x28, 0xf3};
constexpr unsigned sampleread = 6;     // the loop's PC as its IN reads, past its operand
constexpr long sampleturn = 59;        // a turn's T-states, but the port's waits
constexpr long samplein = 23;          // from a turn's start to its port access
constexpr long sampleinstructions = 9; // and its instructions
constexpr unsigned breakkey = 0x01;    // bit 0 of the half-row read: SPACE, 0 when down

// The flags of INC r giving v, with the carry c as it was.
unsigned incflags(unsigned v, unsigned c)
{
    return (v & 0x80u) | (v == 0 ? 0x40u : 0) | (v & 0x28u) | ((v & 0x0fu) == 0 ? 0x10u : 0) |
           (v == 0x80 ? 0x04u : 0) | (c & 0x01u);
}

} // namespace

// The T-state at which the loop's next turn reads the port, this one's
// read at T-state at: the port access (4 T-states) ends the turn's first
// samplein, and its I/O waits for the ULA at its first T-state, for the
// port's high byte, and at its second, for the ULA's port (io()).
long spectrum::sampled(long at) const
{
    constexpr long access = 4;
    long t = at + 1 + (sampleturn - samplein - access) + samplein;
    t += waitat(t) + 1;
    t += waitat(t) + 2;
    return t;
}

// A read of the ULA's port at T-state at, as the listeners give it, and the
// turns of the ROM's edge loop that it stands in run at once, when they can
// be: while each listener gives the reads what it gave this one.
Z80EX_BYTE spectrum::ularead(unsigned port, long at)
{
    const unsigned idle = ulaport(port);
    const unsigned v = nlisteners ? heard(port, idle, at) : idle;
    if (!loopkeep || !nlisteners || seen) // an observer is told of every instruction
        return static_cast<Z80EX_BYTE>(v);
    unsigned long long steady = portlistener::never;
    for (std::size_t i = 0; i < nlisteners; ++i)
        steady = std::min(steady, listeners[i]->steady(port));
    const unsigned pc = z80ex_get_reg(cpu, regPC), loop = (pc - sampleread) & 0xffffu;
    const unsigned c = z80ex_get_reg(cpu, regBC) & 0xffu;
    const auto edge = [c](unsigned read) { return ((read >> 1 ^ c) & 0x20u) != 0; };
    if (contended(loop) || contended(loop + sizeof sampleloop - 1) || contended(ibus) ||
        loop + sizeof sampleloop > memlen || z80ex_get_reg(cpu, regIFF1) ||
        std::memcmp(mem + loop, sampleloop, sizeof sampleloop) != 0 || !(v & breakkey) || edge(v))
        return static_cast<Z80EX_BYTE>(v);
    for (unsigned i = 0; i < sizeof sampleloop; ++i)
        if ((*loopkeep)[loop + i])
            return static_cast<Z80EX_BYTE>(v);
    const unsigned long long base = elapsed - static_cast<unsigned long long>(origin);
    const unsigned bc = z80ex_get_reg(cpu, regBC);
    unsigned b = highbyte(bc);
    // Turns that end well inside the frame, and before INT when it is still
    // to come (the Z80 answers it, IFF1 clear, between instructions that
    // run one by one), each read before the next edge.
    const long end = at < intat ? intat : frametstates;
    long now = at, turns = 0;
    for (;;) {
        if (base + static_cast<unsigned long long>(now) >= steady || b == 0xff)
            break;
        if (now + sampleturn + 1 >= end) // no turn fits, and its waits would be past framemax
            break;
        const long next = sampled(now);
        if (next + 1 >= end)
            break;
        now = next;
        ++b;
        ++turns;
    }
    if (!turns)
        return static_cast<Z80EX_BYTE>(v);
    frametstate += now - at;
    waited += now - at;
    instructioncount += static_cast<unsigned long long>(turns * sampleinstructions);
    const unsigned r = z80ex_get_reg(cpu, regR);
    z80ex_set_reg(
        cpu, regR,
        static_cast<Z80EX_WORD>((r + static_cast<unsigned>(turns * sampleinstructions)) & 0x7fu));
    const unsigned f = z80ex_get_reg(cpu, regAF) & 0xffu;
    z80ex_set_reg(cpu, regBC, static_cast<Z80EX_WORD>(b << 8 | c));
    z80ex_set_reg(cpu, regAF,
                  static_cast<Z80EX_WORD>((z80ex_get_reg(cpu, regAF) & 0xff00u) | incflags(b, f)));
    return static_cast<Z80EX_BYTE>(heard(port, idle, now));
}

// A port that no device answers, read at T-state at: the data bus as the
// ULA leaves it, the byte it fetches for the picture then or idle.
Z80EX_BYTE spectrum::floatingbus(long at) const
{
    const unsigned addr = ulafetch(at - intat);
    return addr == nofetch ? idlebus : mem[addr];
}

// A read of port at T-state at of the frame, as the listeners give it.
unsigned spectrum::heard(unsigned port, unsigned value, long at) const
{
    const unsigned long long when = elapsed + static_cast<unsigned long long>(at - origin);
    for (std::size_t i = 0; i < nlisteners; ++i)
        value = listeners[i]->in(port, value, opat, when) & 0xffu;
    return value;
}

bool spectrum::listen(portlistener *l)
{
    if (nlisteners == maxlisteners)
        return false;
    listeners[nlisteners++] = l;
    noting = true;
    return true;
}

void spectrum::unlisten(portlistener *l)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < nlisteners; ++i)
        if (listeners[i] != l)
            listeners[kept++] = listeners[i];
    nlisteners = kept;
    noting = nlisteners || nwriters;
}

// Notes a change to the screen or the border for the beam.
void spectrum::changed(unsigned at, unsigned was)
{
    framechanges &c = changes[thisframe];
    if (c.n < framechanges::most) // always: a change takes a bus cycle
        c.change[c.n++] = {static_cast<int>(frametstate), static_cast<unsigned short>(at),
                           static_cast<unsigned char>(was)};
}

bool spectrum::listen(writelistener *l)
{
    if (nwriters == maxwriters)
        return false;
    writers[nwriters++] = l;
    noting = true;
    return true;
}

void spectrum::unlisten(writelistener *l)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < nwriters; ++i)
        if (writers[i] != l)
            writers[kept++] = writers[i];
    nwriters = kept;
    noting = nlisteners || nwriters;
}

// Tells the listeners of a write just made.
void spectrum::written(unsigned addr, unsigned value)
{
    const memorywrite w = {addr, value, opat, acknowledging, clock()};
    for (std::size_t i = 0; i < nwriters; ++i)
        writers[i]->wrote(w);
}

// z80ex steps a prefix (CB, DD, ED, FD, and DD CB d, FD CB d) as a step of
// its own; the instruction goes on until its opcode has run. A DD or FD
// before another DD, FD or ED is dropped by it, and ends as an instruction
// of its own, as the disassembler shows it: else memory full of DD would
// never end one, and a machine saved there runs the same as the one it was.
inline int spectrum::instruction()
{
    return seen ? observed() : run();
}

// An instruction as instruction() runs it, its observer told of it: its
// address and its T-states, and for a conditional one whether it goes,
// from the flags and B before it runs.
int spectrum::observed()
{
    const unsigned long long before = instructioncount;
    const unsigned pc = z80ex_get_reg(cpu, regPC);
    ranstep s = {pc, 0, ranstep::plain, stubbed};
    if (branchat(mem, pc) != branchkind::none)
        s.branch =
            branchgoes(mem, pc, z80ex_get_reg(cpu, regAF), highbyte(z80ex_get_reg(cpu, regBC)))
                ? ranstep::went
                : ranstep::fell;
    s.tstates = run();
    if (instructioncount != before)
        seen->ran(s);
    return s.tstates;
}

inline int spectrum::run()
{
    const long start = frametstate;
    eiwait = false;
    if (lastop != halt || !halted()) // a halted Z80's fetch of its HALT again is none
        ++instructioncount;
    if (noting)
        opat = z80ex_get_reg(cpu, regPC);
    for (;;) {
        const long stepped = frametstate;
        waited = 0;
        after(stepped, z80ex_step(cpu));
        if (gap) {
            if (gap->oldi) // LD I,A: the refresh shows its I from now on
                ibus = unsigned{z80ex_get_reg(cpu, regI)} << 8;
            if (gap->ei && intheld()) // the Z80 looks at INT again after the next instruction
                intanswered = false;
        }
        if (table == opcodes::base)
            break;
        if (table == opcodes::indexed) {
            const unsigned op = mem[z80ex_get_reg(cpu, regPC)];
            if (op == 0xdd || op == 0xfd || op == 0xed)
                break;
        }
    }
    if (trapped) {
        trapped = false;
        ontrap(trapcontext, *this, beforetrap);
    }
    return static_cast<int>(frametstate - start);
}

// The Z80 looks at INT, held and not yet answered: the interrupt's
// acknowledge when it takes it now, 7 T-states, the pushes of PC and, in
// IM 2, the vector's reads. 0 when it does not: with IFF1 clear INT goes by
// answered; just after an EI, or within a run of prefixes, the Z80 looks
// again after the next instruction (Fuse's z80/z80.c, z80_interrupt).
int spectrum::interrupt()
{
    static constexpr gaps acknowledge = acknowledgement();
    if (eiwait)
        return 0;
    if (z80ex_get_reg(cpu, regIFF1) == 0) {
        intanswered = true;
        return 0;
    }
    const long start = frametstate;
    const unsigned pc = seen ? unsigned{z80ex_get_reg(cpu, regPC)} : 0;
    waited = 0;
    gap = &acknowledge;
    accesses = 0;
    busaddr = 0; // no device makes the acknowledge wait
    if (nwriters) {
        opat = z80ex_get_reg(cpu, regPC);
        acknowledging = true;
    }
    const int s = z80ex_int(cpu);
    acknowledging = false;
    if (s == 0)
        return 0;
    intanswered = true;
    ++interruptcount;
    after(start, s);
    const int tstates = static_cast<int>(frametstate - start);
    if (seen)
        seen->interrupted(pc, tstates);
    return tstates;
}

// The Z80's own T-states at the end of a z80ex step begun at T-state from,
// after its last access. z80ex's count of the step's T-states, counted, is
// the instruction's documented length, which knows no waits; the machine
// has run the fetches, the accesses and the internal T-states before them
// (ran, once the waits are taken off), so the rest of counted is the Z80's
// own, after the last access: ADD HL,BC's 7 after its fetch, INC BC's 2,
// JR's 5 after its displacement (Zilog's Z80 CPU User Manual, and the
// contention patterns of Fuse's z80/z80_ops.c, which agree).
void spectrum::after(long from, int counted)
{
    const long ran = frametstate - from - waited;
    if (counted != ran)
        internal(counted - ran);
}

void spectrum::nextframe()
{
    frametstate -= frametstates;
    framebegan = frametstate;
    elapsed += static_cast<unsigned long long>(frametstates);
    ++framecount;
    intanswered = false;
    thisframe ^= 1;
    changes[thisframe].n = 0;
}

stepped spectrum::step(const std::bitset<memlen> *keep)
{
    stepped s = {0, false};
    if (intheld() && !intanswered) {
        s.tstates = interrupt();
        s.interrupt = s.tstates != 0;
    }
    if (!s.interrupt) {
        loopkeep = keep;
        s.tstates = instruction();
        loopkeep = nullptr;
    }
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
// tested after each: up to INT, while it is held (the Z80 looking at it
// before each step until it has answered it, and again after an EI's next
// instruction, as step() looks), then to the frame's end.
bool spectrum::runframe(bool untilstopped)
{
    const auto halts = [&] { // the HALT just run, when its fetches can be skipped
        if (lastop != halt || !halted())
            return false;
        if (untilstopped && stopped())
            return true;
        idle(idleend());
        return false;
    };
    if (untilstopped && stopped())
        return true;
    static const std::bitset<memlen> none;
    loopkeep = &none;
    bool stop = false;
    while (!stop && frametstate < intat) {
        instruction();
        stop = halts();
    }
    while (!stop && intheld()) {
        if (!intanswered && interrupt() != 0)
            continue;
        instruction();
        stop = halts();
    }
    while (!stop && frametstate < frametstates) {
        instruction();
        stop = halts();
    }
    loopkeep = nullptr;
    if (frametstate >= frametstates)
        nextframe();
    return stop;
}

// Where a halted Z80's fetches of its HALT go on to, nothing else happening
// before: INT, when it comes later in the frame; the frame's end, when the
// Z80 will not take the interrupt it holds (it has answered it, and no EI
// comes while it is halted); now, when it takes it now.
long spectrum::idleend() const
{
    if (frametstate < intat)
        return intat;
    if (interruptdue())
        return frametstate;
    return frametstates;
}

// While halted, the Z80 fetches the HALT again every 4 T-states, waiting
// for the ULA as any fetch does, and each fetch counts up the low 7 bits of
// R: the fetches up to T-state end, counted at once.
void spectrum::idle(long end)
{
    long fetches = 0;
    if (!contended(z80ex_get_reg(cpu, regPC))) {
        fetches = end > frametstate ? (end - frametstate + haltstep - 1) / haltstep : 0;
        frametstate += fetches * haltstep;
    } else {
        for (; frametstate < end; ++fetches) {
            wait();
            frametstate += haltstep;
        }
    }
    const long r = z80ex_get_reg(cpu, regR);
    z80ex_set_reg(cpu, regR, static_cast<Z80EX_WORD>((r + fetches) & 0xff));
}

bool spectrum::skiphalt()
{
    if (!halted())
        return false;
    const long end = idleend();
    if (end <= frametstate)
        return false;
    idle(end);
    if (frametstate >= frametstates)
        nextframe();
    return true;
}

bool spectrum::interruptdue() const
{
    return intheld() && !intanswered && !eiwait && z80ex_int_possible(cpu);
}

bool spectrum::afterei() const
{
    return eiwait || (z80ex_get_reg(cpu, regIFF1) != 0 && !z80ex_int_possible(cpu));
}

void spectrum::resumeframe(bool answered, bool waitone)
{
    intanswered = answered;
    eiwait = waitone;
}

bool spectrum::halted() const
{
    return z80ex_doing_halt(cpu) != 0;
}

bool spectrum::stopped() const
{
    return halted() && z80ex_get_reg(cpu, regIFF1) == 0;
}

Z80EX_BYTE spectrum::memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int m1, void *zx)
{
    spectrum *m = static_cast<spectrum *>(zx);
    if (m1)
        m->fetch(addr);
    else
        m->access(addr);
    return m->mem[addr];
}

void spectrum::memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx)
{
    spectrum *m = static_cast<spectrum *>(zx);
    m->access(addr);
    if (addr >= romlen) {
        const unsigned at = addr - screenstart;
        if (at < screenlen && m->mem[addr] != value)
            m->changed(at, m->mem[addr]);
        m->mem[addr] = value;
    }
    if (m->nwriters)
        m->written(addr, value);
}

Z80EX_BYTE spectrum::portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *zx)
{
    spectrum *m = static_cast<spectrum *>(zx);
    const long at = m->io(port, false, 0);
    if (port & 1) {
        const Z80EX_BYTE v = m->floatingbus(at);
        return m->nlisteners ? static_cast<Z80EX_BYTE>(m->heard(port, v, at)) : v;
    }
    return m->ularead(port, at);
}

void spectrum::portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx)
{
    static_cast<spectrum *>(zx)->io(port, true, value);
}

// The data bus as the interrupt's acknowledge reads it: IM 2's vector's low
// byte, IM 0's instruction. INT comes in the top border, where the ULA
// fetches nothing, so the bus is idle: RST 38 in IM 0, the vector at
// I * 256 + 255 in IM 2, as Fuse's z80/z80.c (z80_interrupt) takes them.
Z80EX_BYTE spectrum::intvector(Z80EX_CONTEXT *, void *)
{
    return idlebus;
}
