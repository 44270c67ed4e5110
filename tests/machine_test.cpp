// The machine in-process: its keyboard, its frames, its state as an SNA, its screen and text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard.h"
#include "maketemplate.h"
#include "screen.h"
#include "snafile.h"
#include "sysvars.h"
#include "testrom.h"
#include "ula.h"

namespace {

constexpr unsigned progaddr = 0x8000, resultaddr = 0x9000;

// Starts zx, powered on with the ROM rom, at the program code in RAM at progaddr.
void startat(spectrum &zx, const unsigned char *rom, const std::vector<unsigned char> &code)
{
    zx.poweron(rom);
    std::copy(code.begin(), code.end(), zx.mem + progaddr);
    z80regs r = zx.regs();
    r.pc = progaddr;
    r.sp = 0xff00;
    zx.setregs(r);
}

// Puts code (when there is any) in the RAM of the booted machine zx at
// addr, and has the Z80 go on there, with interrupts on or off.
void runat(spectrum &zx, const std::vector<unsigned char> &code, bool interrupts = true,
           unsigned addr = progaddr)
{
    if (code.empty())
        return;
    std::copy(code.begin(), code.end(), zx.mem + addr);
    z80regs r = zx.regs();
    r.pc = addr;
    r.iff1 = r.iff2 = interrupts;
    zx.setregs(r);
}

// A program that waits for each frame's interrupt: ei; l: halt; inc hl; jr l
const std::vector<unsigned char> halting = {0xfb, 0x76, 0x23, 0x18, 0xfc};

// A program that reads the ULA's port port into resultaddr, then stops:
// di; ld bc,port; in a,(c); ld (resultaddr),a; halt
std::vector<unsigned char> readport(unsigned port)
{
    const auto b = [](unsigned v) { return static_cast<unsigned char>(v & 0xff); };
    return {0xf3, 0x01, b(port),       b(port >> 8),       0xed,
            0x78, 0x32, b(resultaddr), b(resultaddr >> 8), 0x76};
}

// Expects the two machines to be in the same state: registers, memory, ULA,
// and unless sametime is false the T-state, the interrupt, and the clock,
// instructions and interrupts counted.
void expectsame(const spectrum &a, const spectrum &b, bool sametime = true)
{
    const z80regs ra = a.regs(), rb = b.regs();
    const struct {
        const char *name;
        unsigned z80regs::*reg;
    } regs[] = {{"AF", &z80regs::af},   {"BC", &z80regs::bc},   {"DE", &z80regs::de},
                {"HL", &z80regs::hl},   {"AF'", &z80regs::af_}, {"BC'", &z80regs::bc_},
                {"DE'", &z80regs::de_}, {"HL'", &z80regs::hl_}, {"IX", &z80regs::ix},
                {"IY", &z80regs::iy},   {"SP", &z80regs::sp},   {"PC", &z80regs::pc},
                {"I", &z80regs::i},     {"R", &z80regs::r},     {"IM", &z80regs::im}};
    for (const auto &r : regs)
        EXPECT_EQ(ra.*r.reg, rb.*r.reg) << r.name;
    EXPECT_EQ(ra.iff1, rb.iff1);
    EXPECT_EQ(ra.iff2, rb.iff2);
    EXPECT_EQ(a.halted(), b.halted());
    EXPECT_EQ(a.border, b.border);
    if (sametime) {
        EXPECT_EQ(a.tstate(), b.tstate());
        EXPECT_EQ(a.interruptdue(), b.interruptdue());
        EXPECT_EQ(a.clock(), b.clock());
        EXPECT_EQ(a.instructions(), b.instructions());
        EXPECT_EQ(a.interrupts(), b.interrupts());
    }
    EXPECT_EQ(std::memcmp(a.mem, b.mem, memlen), 0) << "the memory differs";
}

// Boots zx with OpenSE BASIC, as a template boots it.
void booted(spectrum &zx)
{
    ASSERT_TRUE(zx);
    const result r = boot(zx, testrom());
    ASSERT_TRUE(r) << r.why();
}

TEST(Keyboard, PortReadsGiveTheHalfRowsTheAddressSelects)
{
    const struct {
        std::vector<const char *> down;
        unsigned port;
        unsigned want;
    } cases[] = {
        {{}, 0x00fe, 0xff},                         // no key, every half-row
        {{"q"}, 0xfbfe, 0xfe},                      // its half-row, A10
        {{"q"}, 0xfdfe, 0xff},                      // another half-row
        {{"q", "t"}, 0xfbfe, 0xee},                 // two keys in one half-row
        {{"caps", "space"}, 0x7efe, 0xfe},          // a key in each of two half-rows read at once
        {{"caps", "m"}, 0x7efe, 0xfa},              // ... at other bits
        {{"caps", "m"}, 0xfefe, 0xfe},              // one of the two half-rows alone
        {{"sym", "p", "enter", "h"}, 0x00fe, 0xec}, // every half-row: what is down in any
        {{"0"}, 0xef7e, 0xfe},                      // any even port
        {{"q"}, 0x00ff, 0xff},                      // an odd port is not the ULA's
    };
    spectrum zx;
    ASSERT_TRUE(zx);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        startat(zx, nullptr, readport(c.port));
        std::memset(zx.keys, 0, sizeof zx.keys);
        for (const char *name : c.down) {
            const key *k = findkey(name);
            ASSERT_TRUE(k) << name;
            press(zx, *k);
        }
        ASSERT_TRUE(zx.runframes(1, true));
        EXPECT_EQ(zx.mem[resultaddr], c.want);
    }

    // Each of the 40 keys reads as its own bit of its own half-row, and no other.
    for (const key &k : keyboard) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(findkey(k.name), &k);
        for (unsigned row = 0; row < halfrows; ++row) {
            const unsigned port = (0xffu & ~(1u << row)) << 8 | 0xfe;
            startat(zx, nullptr, readport(port));
            std::memset(zx.keys, 0, sizeof zx.keys);
            press(zx, k);
            ASSERT_TRUE(zx.runframes(1, true));
            EXPECT_EQ(zx.mem[resultaddr], row == k.row ? 0xffu & ~(1u << k.bit) : 0xffu);
        }
    }
    for (const char *name : {"", "Q", "shift", "enter ", "caps+space"})
        EXPECT_EQ(findkey(name), nullptr) << name;
}

TEST(Frames, RunningFramesIsSteppingThemOneByOne)
{
    const struct {
        const char *what;
        std::vector<unsigned char> code; // none: BASIC goes on idling
        bool interrupts;
        unsigned addr; // where the code runs
        long from;     // the T-state of the booted machine's frame it starts at
    } cases[] = {
        {"BASIC idling", {}, true, progaddr, 0},
        {"halting for each interrupt", halting, true, progaddr, 0},
        {"halting while INT is held, just after EI", halting, false, progaddr, intat},
        {"halted for good", {0xf3, 0x76}, true, progaddr, 0}, // di; halt
        // Each fetch of a HALT in contended memory waits for the ULA.
        {"halting in contended memory", halting, true, 0x6000, 0},
        {"halted for good in contended memory", {0xf3, 0x76}, true, 0x6000, 0},
        {"halted in contended memory while INT is held", halting, false, 0x6000, intat + 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spectrum fast, stepped;
        booted(fast);
        booted(stepped);
        while (fast.tstate() < c.from)
            fast.step();
        while (stepped.tstate() < c.from)
            stepped.step();
        runat(fast, c.code, c.interrupts, c.addr);
        runat(stepped, c.code, c.interrupts, c.addr);
        const unsigned long end = fast.frames() + 40;
        EXPECT_FALSE(fast.runframes(40));
        while (stepped.frames() < end)
            stepped.step();
        EXPECT_EQ(fast.frames(), stepped.frames());
        expectsame(fast, stepped);
    }

    // A program that halts with interrupts off stops the run there and then.
    spectrum fast, stepped;
    ASSERT_TRUE(fast);
    ASSERT_TRUE(stepped);
    const std::vector<unsigned char> code = {0x3e, 0x05, 0x3d, 0x20, 0xfd, 0xf3, 0x76};
    startat(fast, nullptr, code); // ld a,5; l: dec a; jr nz,l; di; halt
    startat(stepped, nullptr, code);
    EXPECT_FALSE(fast.stopped());
    EXPECT_TRUE(fast.runframes(10, true));
    EXPECT_TRUE(fast.stopped());
    EXPECT_EQ(fast.frames(), 0u);
    while (!stepped.halted())
        stepped.step();
    expectsame(fast, stepped);
    EXPECT_TRUE(fast.runframes(1, true)) << "a stopped machine stays stopped";
    EXPECT_EQ(fast.tstate(), stepped.tstate());
}

// A blank machine (its ROM and RAM zeros: NOPs) powered on at T-state at of
// frame 0, running code at progaddr, interrupts on or off.
void blankat(spectrum &zx, long at, const std::vector<unsigned char> &code, bool interrupts)
{
    zx.poweron(nullptr, at);
    runat(zx, code, interrupts);
}

TEST(Frames, AFastRunTakesTheInterruptWhereAStepEndsAtInt)
{
    // A step that ends exactly at INT, T-state 224, interrupts on, is
    // followed there by the interrupt, not by another step: a NOP from 220;
    // a HALT from 216, whose first halted fetch ends at 224, which a fast
    // run skips to.
    const struct {
        const char *what;
        long at;
        std::vector<unsigned char> code;
    } cases[] = {{"a NOP", 220, {0x00}}, {"a halted fetch", 216, {0x76}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spectrum fast, stepped;
        ASSERT_TRUE(fast);
        ASSERT_TRUE(stepped);
        blankat(fast, c.at, c.code, true);
        blankat(stepped, c.at, c.code, true);
        EXPECT_FALSE(fast.runframes(1));
        while (stepped.frames() < 1)
            stepped.step();
        expectsame(fast, stepped);
    }
}

TEST(Frames, TheUlaHoldsIntFor32TstatesFrom224)
{
    // INT comes 224 T-states into a frame and is held for 32: an instruction
    // boundary with interrupts on takes the interrupt at T-states 224 to
    // 255, not at 223 nor from 256 on. (From 223 the NOP there runs first,
    // and the interrupt is taken at its end, 227.) The interrupt pushes PC.
    const struct {
        long at;
        bool now;     // step() takes it at once
        bool inframe; // it is taken before the frame ends
    } cases[] = {{223, false, true}, {224, true, true}, {255, true, true}, {256, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        spectrum stepped, fast;
        ASSERT_TRUE(stepped);
        ASSERT_TRUE(fast);
        blankat(stepped, c.at, {0x00}, true);
        blankat(fast, c.at, {0x00}, true);
        EXPECT_EQ(stepped.interruptdue(), c.now);
        EXPECT_EQ(stepped.step().interrupt, c.now);
        const unsigned sp = fast.sp();
        fast.runframes(1);
        EXPECT_EQ(fast.sp(), c.inframe ? sp - 2 : sp);
    }
}

// The T-states of the frame at which the machine took its interrupts, as
// its observer is told of them.
class interrupttimes : public observer {
  public:
    explicit interrupttimes(const spectrum &m) : zx(m) {}
    void ran(const ranstep &) override {}
    void interrupted(unsigned, int tstates) override
    {
        at.push_back(zx.tstate() - tstates);
    }
    std::vector<long> at;

  private:
    const spectrum &zx;
};

TEST(Frames, AnEiWhileIntIsHeldHasTheZ80LookAgain)
{
    // The Z80 looks at INT as it comes, and again after the instruction
    // that follows each EI: a routine that runs EI and one instruction more
    // while INT is held is interrupted again, and an EI of the program
    // takes the interrupt that INT offered while interrupts were off; but
    // nothing else has the Z80 look again. Each case starts on a blank
    // machine (NOPs) at T-state at, where INT is held, the routine at
    // 0x0038 for IM 1 and at 0xA000, IM 2's vector, for IM 2 (acknowledges
    // of 13 and 19 T-states), and its length has the Z80 look again at
    // T-state 255, INT's last, or at 256, after it.
    const std::vector<unsigned char> eireti = {0xfb, 0xed, 0x4d}, eiret = {0xfb, 0xc9};
    const struct {
        const char *what;
        unsigned im;
        std::vector<unsigned char> routine, code; // code: the program's, at progaddr
        bool iff1, iff2;
        long at;
        std::vector<long> taken; // the T-states of the interrupts taken
    } cases[] = {
        {"IM 1, ei; reti: again at 255", 1, eireti, {}, true, true, 224, {224, 255}},
        {"IM 1, ei; reti: looks at 256", 1, eireti, {}, true, true, 225, {225}},
        {"IM 1, ei; ret: again at 255", 1, eiret, {}, true, true, 228, {228, 255}},
        {"IM 1, ei; ret: looks at 256", 1, eiret, {}, true, true, 229, {229}},
        {"IM 2, ei; inc e; ret: in the routine, again at 255",
         2,
         {0xfb, 0x1c, 0xc9},
         {},
         true,
         true,
         228,
         {228, 255}},
        {"IM 2, ei; inc e; ret: looks at 256", 2, {0xfb, 0x1c, 0xc9}, {}, true, true, 229, {229}},
        {"IM 2, ei; ret: looks at 257", 2, eiret, {}, true, true, 224, {224}},
        {"IM 1, ei; ei; ret: not just after the second EI, again at 255",
         1,
         {0xfb, 0xfb, 0xc9},
         {},
         true,
         true,
         224,
         {224, 255}},
        {"IM 1, ei; halt: the halted routine again at 255",
         1,
         {0xfb, 0x76},
         {},
         true,
         true,
         234,
         {234, 255}},
        {"IM 1, ei; halt: halted after 256", 1, {0xfb, 0x76}, {}, true, true, 235, {235}},
        {"the program's ei; nop, INT gone by with interrupts off: at 255",
         1,
         eiret,
         {0xfb, 0x00},
         false,
         false,
         247,
         {255}},
        {"the program's ei; nop: looks at 256", 1, eiret, {0xfb, 0x00}, false, false, 248, {}},
        {"IM 1, dd ei; ret: EI with a prefix, again at 255",
         1,
         {0xdd, 0xfb, 0xc9},
         {},
         true,
         true,
         224,
         {224, 255}},
        // retn to progaddr + 2; set 7,e; ED FB, a NOP: no EI
        {"a RETN that sets IFF1, INT gone by, then CB FB and ED FB: none",
         1,
         eiret,
         {0xed, 0x45, 0xcb, 0xfb, 0xed, 0xfb},
         false,
         true,
         224,
         {}},
    };
    enum { fast, stepped, skipped };
    const char *const ways[] = {"at full speed", "stepped", "skipped as a watched run skips"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spectrum zx[3];
        for (const int way : {fast, stepped, skipped}) {
            SCOPED_TRACE(ways[way]);
            spectrum &m = zx[way];
            ASSERT_TRUE(m);
            m.poweron(nullptr, c.at);
            std::copy(c.routine.begin(), c.routine.end(), m.mem + 0x38);
            std::copy(c.routine.begin(), c.routine.end(), m.mem + 0xa000);
            m.mem[0x90ff] = 0x00; // IM 2's vector, at I * 256 + 255
            m.mem[0x9100] = 0xa0;
            std::copy(c.code.begin(), c.code.end(), m.mem + progaddr);
            m.mem[0xff00] = lowbyte(progaddr + 2); // where a RETN returns to
            m.mem[0xff01] = highbyte(progaddr + 2);
            z80regs r = m.regs();
            r.pc = progaddr;
            r.sp = 0xff00;
            r.im = c.im;
            r.i = 0x90;
            r.iff1 = c.iff1;
            r.iff2 = c.iff2;
            m.setregs(r);
            interrupttimes seen(m);
            m.observe(&seen);
            if (way == fast)
                m.runframes(1);
            while (m.frames() < 1)
                if (way == stepped || !m.skiphalt())
                    m.step();
            m.observe(nullptr);
            EXPECT_EQ(seen.at, c.taken);
            EXPECT_EQ(m.interrupts(), c.taken.size());
            if (way != fast)
                expectsame(zx[fast], m);
        }
    }
}

TEST(Frames, AnInstructionThatReachesTstate69888EndsTheFrame)
{
    // A frame is 69888 T-states: a NOP begun at 69884 ends at 69888, and so
    // ends the frame, the next beginning at its T-state 0; one begun a
    // T-state later runs 1 into the next, and one a T-state earlier stays
    // in the frame. Run whole, a frame ends with the NOP that reaches 69888.
    const struct {
        long at;
        unsigned long frames; // ended, after a NOP
        long tstate;          // after a NOP
        long next;            // the T-state the next frame goes on from, run whole
    } cases[] = {{69883, 0, 69887, 3}, {69884, 1, 0, 0}, {69885, 1, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        spectrum stepped, fast;
        ASSERT_TRUE(stepped);
        ASSERT_TRUE(fast);
        blankat(stepped, c.at, {0x00}, false);
        blankat(fast, c.at, {0x00}, false);
        EXPECT_EQ(stepped.step().tstates, 4);
        EXPECT_EQ(stepped.frames(), c.frames);
        EXPECT_EQ(stepped.tstate(), c.tstate);
        fast.runframes(1);
        EXPECT_EQ(fast.frames(), 1u);
        EXPECT_EQ(fast.tstate(), c.next);
    }
}

TEST(Frames, AHaltedFetchThatReachesTstate69888EndsTheFrame)
{
    // A HALT run at T-state 60000, below the screen, where no fetch waits,
    // interrupts off: its fetch ends at 60004, and 2471 fetches of 4 more
    // end at 69888 exactly, where the next frame begins at its T-state 0;
    // R has counted 2472 fetches, 40 in its low 7 bits. A T-state later,
    // the last of them runs 1 into the next frame. The same in contended
    // memory, run at full speed, stepped, or skipped as a watched run skips
    // a halted Z80's fetches.
    const struct {
        const char *what;
        long at;
        unsigned addr;
        long next; // the T-state the next frame goes on from
        unsigned r;
    } cases[] = {
        {"contended, its last fetch ending at 69888", 60000, 0x6000, 0, 40},
        {"contended, a T-state later", 60001, 0x6000, 1, 40},
        {"upper, its last fetch ending at 69888", 60000, 0x8000, 0, 40},
        {"upper, a T-state later", 60001, 0x8000, 1, 40},
    };
    enum { fast, stepped, skipped };
    for (const auto &c : cases)
        for (const int way : {fast, stepped, skipped}) {
            SCOPED_TRACE(std::string(c.what) + (way == fast      ? ", at full speed"
                                                : way == stepped ? ", stepped"
                                                                 : ", skipped"));
            spectrum zx;
            ASSERT_TRUE(zx);
            zx.poweron(nullptr, c.at);
            runat(zx, {0x76}, false, c.addr);
            if (way == fast)
                zx.runframes(1);
            while (zx.frames() < 1)
                if (way == stepped || !zx.skiphalt())
                    zx.step();
            EXPECT_EQ(zx.frames(), 1u);
            EXPECT_EQ(zx.tstate(), c.next);
            EXPECT_EQ(zx.regs().r, c.r);
            EXPECT_EQ(zx.clock(), static_cast<unsigned long long>(frametstates + c.next - c.at));
        }
}

// What a listener to the ports heard: each access, the port, the value
// written or given it, the instruction's address, and the T-states from the
// start of the step it came in.
struct heardport {
    bool out;
    unsigned port, value, pc;
    unsigned long long into;
    bool operator==(const heardport &o) const
    {
        return out == o.out && port == o.port && value == o.value && pc == o.pc && into == o.into;
    }
};
std::ostream &operator<<(std::ostream &os, const heardport &h)
{
    return os << (h.out ? "out " : "in ") << std::hex << h.port << " " << h.value << " at " << h.pc
              << std::dec << " +" << h.into;
}

class portlog : public portlistener {
  public:
    explicit portlog(unsigned x) : flip(x) {}
    void out(unsigned port, unsigned value, unsigned pc, unsigned long long clock) override
    {
        heard.push_back({true, port, value, pc, clock - stepstart});
    }
    unsigned in(unsigned port, unsigned value, unsigned pc, unsigned long long clock) override
    {
        heard.push_back({false, port, value, pc, clock - stepstart});
        return value ^ flip;
    }
    std::vector<heardport> heard;
    unsigned long long stepstart = 0;
    unsigned flip; // what a read's value is changed by
};

// Each IN and OUT is heard within its instruction, at the T-state its
// value is written (the end of the port access's first T-state) or read
// (the start of its last), with the instruction's address, its prefix's
// for one that has one, each of a block instruction's accesses apart; a
// read's value goes through the listeners in turn, and the Z80 reads what
// the last gives.
TEST(Ports, EachInAndOutIsHeardWhereItHappens)
{
    const std::vector<unsigned char> code = {
        0x3e, 0x02,       // 8000 ld a,2
        0xd3, 0xfe,       // 8002 out (0xfe),a
        0x01, 0xfd, 0x1f, // 8004 ld bc,0x1ffd
        0xed, 0x41,       // 8007 out (c),b
        0x21, 0x00, 0x90, // 8009 ld hl,0x9000
        0x01, 0xfe, 0x03, // 800c ld bc,0x03fe
        0xed, 0xb3,       // 800f otir
        0xdb, 0x1f,       // 8011 in a,(0x1f)
        0xdd, 0xd3, 0xfe, // 8013 out (0xfe),a, its DD prefixing nothing
        0x21, 0x00, 0x91, // 8016 ld hl,0x9100
        0x01, 0xdf, 0x02, // 8019 ld bc,0x02df
        0xed, 0xb2,       // 801c inir
        0x76,             // 801e halt
    };
    spectrum zx;
    ASSERT_TRUE(zx);
    blankat(zx, 1000, code, false); // where the ULA makes nothing wait
    zx.mem[0x9000] = 0x11;
    zx.mem[0x9001] = 0x22;
    zx.mem[0x9002] = 0x33;
    portlog first(0x0f), second(0x80);
    ASSERT_TRUE(zx.listen(&first));
    ASSERT_TRUE(zx.listen(&second));
    while (!zx.halted()) {
        first.stepstart = second.stepstart = zx.clock();
        zx.step();
    }
    // An odd port reads 0xff here: 0xf0 from the first, 0x70 from the second.
    const std::vector<heardport> outs = {
        {true, 0x02fe, 0x02, 0x8002, 8},   {true, 0x1ffd, 0x1f, 0x8007, 9},
        {true, 0x02fe, 0x11, 0x800f, 13},  {true, 0x01fe, 0x22, 0x800f, 13},
        {true, 0x00fe, 0x33, 0x800f, 13},  {false, 0x021f, 0xff, 0x8011, 10},
        {true, 0x70fe, 0x70, 0x8013, 12},  {false, 0x02df, 0xff, 0x801c, 12},
        {false, 0x01df, 0xff, 0x801c, 12},
    };
    EXPECT_EQ(first.heard, outs);
    ASSERT_EQ(second.heard.size(), outs.size());
    for (std::size_t i = 0; i < outs.size(); ++i)
        EXPECT_EQ(second.heard[i].value, outs[i].out ? outs[i].value : 0xf0) << i;
    EXPECT_EQ(zx.mem[0x9100], 0x70);
    EXPECT_EQ(zx.mem[0x9101], 0x70);

    // Taken away, they hear nothing, and the port reads as the machine makes it.
    zx.unlisten(&first);
    zx.unlisten(&second);
    startat(zx, nullptr, readport(0x00ff));
    ASSERT_TRUE(zx.runframes(1, true));
    EXPECT_EQ(zx.mem[resultaddr], 0xff);
    EXPECT_EQ(first.heard.size(), outs.size());
    // Past the most, a listener is refused.
    portlog more(0);
    for (std::size_t i = 0; i < spectrum::maxlisteners; ++i)
        EXPECT_TRUE(zx.listen(&more));
    EXPECT_FALSE(zx.listen(&more));
}

TEST(Instructions, APrefixBeforeAnotherPrefixOrEdIsAnInstructionOfItsOwn)
{
    // A DD or FD before DD, FD or ED prefixes nothing: it is an instruction
    // of its own, its fetch's 4 T-states, and the instruction after runs as
    // it would alone: LD IX,nn and LD IY,nn 14 T-states, LD BC,(nn) 20.
    const struct {
        std::vector<unsigned char> code;
        unsigned z80regs::*loaded; // the register the instruction after loads with 0x1234
        int tstates;               // of the instruction after
    } cases[] = {
        {{0xdd, 0xdd, 0x21, 0x34, 0x12}, &z80regs::ix, 14},
        {{0xdd, 0xfd, 0x21, 0x34, 0x12}, &z80regs::iy, 14},
        {{0xdd, 0xed, 0x4b, 0x00, 0x90}, &z80regs::bc, 20},
        {{0xfd, 0xdd, 0x21, 0x34, 0x12}, &z80regs::ix, 14},
        {{0xfd, 0xfd, 0x21, 0x34, 0x12}, &z80regs::iy, 14},
        {{0xfd, 0xed, 0x4b, 0x00, 0x90}, &z80regs::bc, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.code[0]) + " " + std::to_string(c.code[1]));
        spectrum zx;
        ASSERT_TRUE(zx);
        blankat(zx, 0, c.code, false);
        zx.mem[0x9000] = 0x34;
        zx.mem[0x9001] = 0x12;
        EXPECT_EQ(zx.step().tstates, 4);
        EXPECT_EQ(zx.pc(), progaddr + 1);
        EXPECT_EQ(zx.step().tstates, c.tstates);
        EXPECT_EQ(zx.pc(), progaddr + 5);
        EXPECT_EQ(zx.regs().*c.loaded, 0x1234u);
    }
}

TEST(Memory, WritesToTheRomChangeNothing)
{
    // ld a,85; ld (0),a; ld (4096),a; ld (16383),a; ld hl,0xaa77;
    // ld (16383),hl; ld (65535),hl; di; halt. LD (nn),HL writes L at nn and
    // H at nn + 1, wrapping at 65536: of each word only its byte in RAM is
    // written.
    const std::vector<unsigned char> code = {0x3e, 85,   0x32, 0x00, 0x00, 0x32, 0x00, 0x10,
                                             0x32, 0xff, 0x3f, 0x21, 0x77, 0xaa, 0x22, 0xff,
                                             0x3f, 0x22, 0xff, 0xff, 0xf3, 0x76};
    const unsigned char *rom = testrom();
    ASSERT_TRUE(rom);
    spectrum zx;
    ASSERT_TRUE(zx);
    startat(zx, rom, code);
    ASSERT_TRUE(zx.runframes(1, true));
    for (const unsigned addr : {0u, 4096u, 16383u})
        EXPECT_EQ(zx.mem[addr], rom[addr]) << addr;
    EXPECT_EQ(std::memcmp(zx.mem, rom, romlen), 0) << "the ROM changed";
    EXPECT_EQ(zx.mem[16384], 0xaa);
    EXPECT_EQ(zx.mem[65535], 0x77);
}

// What a listener to memory heard: each write, and SP as it stood then.
struct heardwrite {
    memorywrite w;
    unsigned sp;
    bool operator==(const heardwrite &o) const
    {
        return w.addr == o.w.addr && w.value == o.w.value && w.pc == o.w.pc &&
               w.interrupt == o.w.interrupt && w.clock == o.w.clock && sp == o.sp;
    }
};
std::ostream &operator<<(std::ostream &os, const heardwrite &h)
{
    return os << std::hex << h.w.value << " to " << h.w.addr << " by " << h.w.pc
              << (h.w.interrupt ? " (interrupt)" : "") << " SP " << h.sp << std::dec << " at "
              << h.w.clock;
}

class writelog : public writelistener {
  public:
    explicit writelog(const spectrum &m) : zx(m) {}
    void wrote(const memorywrite &w) override
    {
        heard.push_back({w, zx.sp()});
    }
    const spectrum &zx;
    std::vector<heardwrite> heard;
};

// Each write is heard once it is made, with the address of its
// instruction (its prefix's, for one that has one) and the clock as its
// access ends; a push with SP already at the byte it writes; a write to the
// ROM as any other, though it changes nothing; the interrupt's pushes with
// the PC they push, and none after them. A fast run hears what a run step
// by step does.
TEST(Memory, EachWriteIsHeardWhereItHappens)
{
    const std::vector<unsigned char> code = {
        0x3e, 0x55,             // 8000 ld a,0x55
        0x32, 0x00, 0x90,       // 8002 ld (0x9000),a
        0x21, 0x34, 0x12,       // 8005 ld hl,0x1234
        0x22, 0xff, 0x3f,       // 8008 ld (0x3fff),hl
        0x01, 0xcd, 0xab,       // 800b ld bc,0xabcd
        0xc5,                   // 800e push bc
        0xdd, 0x21, 0x00, 0x90, // 800f ld ix,0x9000
        0xdd, 0x36, 0x05, 0x77, // 8013 ld (ix+5),0x77
        0xed, 0x56,             // 8017 im 1
        0xfb,                   // 8019 ei
        0x76,                   // 801a halt, until the interrupt
        0xf3,                   // 801b di
        0x32, 0x06, 0x90,       // 801c ld (0x9006),a
        0x76,                   // 801f halt
    };
    spectrum stepped, fast;
    ASSERT_TRUE(stepped);
    ASSERT_TRUE(fast);
    writelog steps(stepped), frames(fast);
    ASSERT_TRUE(stepped.listen(&steps));
    ASSERT_TRUE(fast.listen(&frames));
    // Below the screen, where the ULA makes nothing wait; the interrupt's
    // routine a RET.
    for (spectrum *zx : {&stepped, &fast}) {
        blankat(*zx, 60000, code, false);
        zx->mem[0x38] = 0xc9;
    }
    for (int i = 0; i < 100 && !stepped.stopped(); ++i)
        if (!stepped.skiphalt())
            stepped.step();
    EXPECT_TRUE(fast.runframes(2, true));
    // T-states from the start: 7 + 13; + 10 + 13 (and 3 more); + 10 + 8
    // (and 3 more); + 14 + 19; the interrupt at the next frame's INT, 10112
    // T-states from the start, acknowledged in 7 and two pushes, the HALT's
    // address its PC; then an instruction's write again, + 10 for the
    // routine's RET, 4 and 13.
    const std::vector<heardwrite> want = {
        {{0x9000, 0x55, 0x8002, false, 20}, 0xffff},
        {{0x3fff, 0x34, 0x8008, false, 43}, 0xffff},
        {{0x4000, 0x12, 0x8008, false, 46}, 0xffff},
        {{0xfffe, 0xab, 0x800e, false, 64}, 0xfffe},
        {{0xfffd, 0xcd, 0x800e, false, 67}, 0xfffd},
        {{0x9005, 0x77, 0x8013, false, 100}, 0xfffd},
        {{0xfffc, 0x80, 0x801a, true, 10122}, 0xfffc},
        {{0xfffb, 0x1b, 0x801a, true, 10125}, 0xfffb},
        {{0x9006, 0x55, 0x801c, false, 10152}, 0xfffd},
    };
    EXPECT_EQ(steps.heard, want);
    EXPECT_EQ(frames.heard, want);
    EXPECT_EQ(stepped.mem[0x3fff], 0);

    // Taken away, it hears nothing; past the most, a listener is refused.
    stepped.unlisten(&steps);
    blankat(stepped, 60000, code, false);
    stepped.mem[0x38] = 0xc9;
    ASSERT_TRUE(stepped.runframes(2, true));
    EXPECT_EQ(steps.heard.size(), want.size());
    writelog more(stepped);
    for (std::size_t i = 0; i < spectrum::maxwriters; ++i)
        EXPECT_TRUE(stepped.listen(&more));
    EXPECT_FALSE(stepped.listen(&more));
}

// Steps NOPs (a blank machine's memory) from 32768 until T-state t of the
// first frame, counted as ula.h counts them, from INT; then puts code at
// addr and the program counter on it.
void runto(spectrum &zx, long t, unsigned addr, const std::vector<unsigned char> &code)
{
    zx.poweron(nullptr);
    z80regs r = zx.regs();
    r.pc = 0x8000;
    zx.setregs(r);
    while (zx.tstate() < intat + t)
        zx.step();
    ASSERT_EQ(zx.tstate(), intat + t);
    std::copy(code.begin(), code.end(), zx.mem + addr);
    r = zx.regs();
    r.pc = addr;
    zx.setregs(r);
}

TEST(Contention, TheUlaWaitsTheZ80WhileItFetchesTheScreen)
{
    // The pattern at a line's edges: none before T-state 14335, 6 5 4 3 2 1
    // 0 0 from there for 128 T-states of each of the screen's 192 lines.
    const struct {
        long t;
        unsigned wait;
    } waits[] = {{14334, 0},       {14335, 6},       {14336, 5}, {14340, 1},
                 {14341, 0},       {14342, 0},       {14343, 6}, {14335 + 127, 0},
                 {14335 + 128, 0}, {14335 + 224, 6}, {57119, 6}, {57119 + 127, 0},
                 {57119 + 128, 0}, {57343, 0},       {0, 0},     {69887, 0}};
    for (const auto &w : waits)
        EXPECT_EQ(ulawait(w.t), w.wait) << w.t;

    // Whole instructions, from their documented machine cycles: the fetch
    // waits in contended memory, and so does each T-state JR spends with its
    // displacement's address on the bus. IN A,(n) from upper memory reads the
    // port A n at T-state 14335, the ULA's first wait, in its four kinds: the
    // ULA's even ports wait from their second T-state, ports of contended
    // addresses at each, the others never.
    const unsigned char nop = 0x00, jr[] = {0x18, 0x00}, in[] = {0xdb, 0xfe},
                        inodd[] = {0xdb, 0xff};
    const struct {
        long t;
        unsigned addr;
        std::vector<unsigned char> code;
        unsigned a; // A, the port's high byte for IN
        int tstates;
    } runs[] = {
        {14332, 0x6000, {nop}, 0, 4},                    // before the screen's first fetch
        {14336, 0x6000, {nop}, 0, 9},                    // 5 + 4
        {14340, 0x6000, {nop}, 0, 5},                    // 1 + 4
        {14336, 0x8000, {nop}, 0, 4},                    // upper memory never waits
        {14464, 0x6000, {nop}, 0, 4},                    // past the line's fetches
        {57120, 0x6000, {nop}, 0, 9},                    // the screen's last line
        {57344, 0x6000, {nop}, 0, 4},                    // below the screen
        {14336, 0x6000, {jr[0], jr[1]}, 0, 38},          // 5+4, 4+3, then 6+1, 1, 7, 1, 7
        {14328, 0x8000, {in[0], in[1]}, 0, 16},          // 4, 3, then 1, 5+2, 1 (port 0x00fe)
        {14328, 0x8000, {in[0], in[1]}, 0x40, 17},       // 4, 3, then 6+1, 0+3 (0x40fe)
        {14328, 0x8000, {inodd[0], inodd[1]}, 0x40, 23}, // 4, 3, then 6+1, 0+1, 6+1, 0+1 (0x40ff)
        {14328, 0x8000, {inodd[0], inodd[1]}, 0, 11},    // 4, 3, 4 (0x00ff)
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(std::to_string(r.t) + " at " + std::to_string(r.addr) + ", A " +
                     std::to_string(r.a));
        spectrum zx;
        ASSERT_TRUE(zx);
        runto(zx, r.t, r.addr, r.code);
        z80regs g = zx.regs();
        g.af = r.a << 8;
        zx.setregs(g);
        EXPECT_EQ(zx.step().tstates, r.tstates);
    }
}

// The picture of zx as the beam has drawn it, taken by a camera, into px.
void takepicture(const spectrum &zx, unsigned char px[picturepixels])
{
    static camera cam;
    const unsigned char *taken = cam.colours(zx);
    std::copy(taken, taken + picturepixels, px);
}

TEST(Contention, ThePictureIsDrawnAsTheBeamPasses)
{
    // An attribute written at T-state 16955 (LD (HL),A writes at its write's
    // end), between the beam's passes of the screen's lines 11 and 12,
    // shows from line 12 on; the border turned red at T-state 60508 (OUT
    // writes after its port cycle's first T-state), when the beam comes to
    // block 10 of the picture's line 230, leaves that block black and turns
    // the next.
    spectrum zx;
    ASSERT_TRUE(zx);
    // ld (hl),a; ld a,2; inc bc (7 + 6 T-states: the NOPs after come to 60500)
    runto(zx, 16948, 0x9000, {0x77, 0x3e, 0x02, 0x03});
    z80regs r = zx.regs();
    r.hl = 0x5820; // the attribute of the cell at column 0, row 1
    r.af = 0x1700; // white ink on red paper
    zx.setregs(r);
    while (zx.tstate() < intat + 60500)
        zx.step();
    ASSERT_EQ(zx.tstate(), intat + 60500);
    zx.mem[0xa000] = 0xd3; // out (254),a
    zx.mem[0xa001] = 0xfe;
    r = zx.regs();
    r.pc = 0xa000;
    zx.setregs(r);
    zx.runframes(1);

    static unsigned char px[picturepixels];
    const auto at = [](unsigned x, unsigned y) { return px[std::size_t{y} * picturew + x]; };
    const unsigned black = 0, red = 2;
    takepicture(zx, px);
    EXPECT_EQ(at(32, borderh + 11), black);
    EXPECT_EQ(at(32, borderh + 12), red);
    EXPECT_EQ(at(39, borderh + 15), red);
    EXPECT_EQ(at(40, borderh + 12), black) << "the next cell";
    EXPECT_EQ(at(32, borderh + 16), black) << "the next row of cells";
    EXPECT_EQ(at(10 * 8 + 7, 230), black);
    EXPECT_EQ(at(11 * 8, 230), red);
    EXPECT_EQ(at(319, 229), black);
    EXPECT_EQ(at(0, 231), red);
    EXPECT_EQ(at(0, borderh + 12), black) << "the border beside line 12 was drawn before";

    // The frame after shows them whole.
    zx.runframes(1);
    takepicture(zx, px);
    EXPECT_EQ(at(32, borderh + 8), red);
    EXPECT_EQ(at(0, 0), red);
}

// Runs uncontended code from progaddr up to T-state t of the frame that
// runs: LD C,n (7 T-states) as often as t's remainder in fours asks, then
// NOPs (4), which the zeros after progaddr are.
void stepto(spectrum &zx, long t)
{
    const long d = t - zx.tstate(), sevens = (4 - d % 4) % 4;
    ASSERT_GE(d, 7 * sevens);
    for (unsigned i = 0; i < 3; ++i)
        zx.mem[progaddr + 2 * i] = i < sevens ? 0x0e : 0x00;
    z80regs r = zx.regs();
    r.pc = progaddr;
    zx.setregs(r);
    const unsigned long frame = zx.frames();
    while (zx.frames() == frame && zx.tstate() < t)
        zx.step();
    ASSERT_EQ(zx.frames(), frame);
    ASSERT_EQ(zx.tstate(), t);
}

// Runs the instruction code from 0xf000, with A holding a, zeros after it:
// yields the T-state it begins at.
long runone(spectrum &zx, const std::vector<unsigned char> &code, unsigned a)
{
    constexpr unsigned at = 0xf000;
    std::fill(zx.mem + at, zx.mem + at + 16, 0);
    std::copy(code.begin(), code.end(), zx.mem + at);
    z80regs r = zx.regs();
    r.af = a << 8;
    r.pc = at;
    zx.setregs(r);
    const long began = zx.tstate();
    zx.step();
    return began;
}

TEST(Contention, ThePictureAtAStopIsTheBeamsSoFar)
{
    // The beam draws the block of 8 pixels at column b of the picture's line
    // y at T-state 9172 + 224 y + 4 b of the frame (8948 after INT, which
    // comes at 224), showing what stood before then. OUT (254),A changes
    // the border 8 T-states after it begins, after its port cycle's first.
    const auto blockat = [](unsigned y, unsigned b) { return 9172 + 224 * long{y} + 4 * long{b}; };
    const unsigned black = 0, red = 2, green = 4;
    const std::vector<unsigned char> out = {0xd3, 0xfe};
    const struct {
        const char *what;
        long stop; // the T-state of frame 1 it stops at
        bool halted;
    } stops[] = {
        {"early in the frame, before INT", 100, false},
        {"a T-state before the beam draws its first block", 9171, false},
        {"as the beam draws its first block", 9172, false},
        {"halted for good early in the frame", 100, true},
    };
    for (const auto &st : stops) {
        SCOPED_TRACE(st.what);
        // Frame 0 turns the border red as the beam draws block 3 of line
        // 120, and writes 5 at 23296, just past the attributes, which the
        // picture does not show; frame 1 turns it green early on.
        spectrum zx;
        ASSERT_TRUE(zx);
        blankat(zx, 0, {0x00}, false);
        stepto(zx, blockat(120, 3) - 8);
        const long red0 = runone(zx, out, red) + 8;
        ASSERT_EQ(red0, blockat(120, 3));
        stepto(zx, blockat(180, 0));
        runone(zx, {0x32, 0x00, 0x5b}, 5); // ld (23296),a
        zx.runframes(1);
        stepto(zx, 40);
        const long green1 = runone(zx, out, green) + 8;
        stepto(zx, st.stop);
        if (st.halted) {
            runone(zx, {0xf3, 0x76}, 0); // di; halt
            zx.step();
            ASSERT_TRUE(zx.stopped());
        }

        // Frame 1's blocks where the beam has come, frame 0's after them;
        // halted for good, the border as it stands. The screen is black.
        static unsigned char px[picturepixels];
        takepicture(zx, px);
        std::size_t wrong = 0;
        std::string first;
        for (unsigned y = 0; y < pictureh; ++y)
            for (unsigned x = 0; x < picturew; ++x) {
                const long t = blockat(y, x / 8);
                const bool screen = x >= 32 && x < 288 && y >= 24 && y < 216;
                unsigned want = t <= red0 ? black : red;
                if (st.halted || t <= st.stop)
                    want = t <= green1 ? red : green;
                if (screen)
                    want = black;
                const unsigned got = px[std::size_t{y} * picturew + x];
                if (got != want && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + " is " +
                            std::to_string(got) + ", not " + std::to_string(want);
            }
        EXPECT_EQ(wrong, 0u) << "pixels wrong, the first " << first;
    }
}

TEST(FloatingBus, TheUlaFetchesTwoBitmapBytesAndTheirAttributesIn8Tstates)
{
    // T-state by T-state from ula.h's INT: in each of the screen's 192
    // lines, from 14336 + 224 a line, 16 steps of 8 T-states, each idle for
    // 2, then bitmap, attribute, bitmap, attribute, then idle for 2 more;
    // nothing before the first line, past a line's 128 T-states, or below.
    const struct {
        long t;
        unsigned addr;
    } fetches[] = {
        // clang-format off
        {-224, nofetch},   {0, nofetch},      // the frame's start, and INT: the border
        {14335, nofetch},  {14337, nofetch},  // the first wait, and before the first fetch
        {14338, 0x4000},   {14339, 0x5800},   // line 0, its first step
        {14340, 0x4001},   {14341, 0x5801},
        {14342, nofetch},  {14345, nofetch},
        {14346, 0x4002},   {14347, 0x5802},   // the next step
        {14458, 0x401e},   {14461, 0x581f},   // its last step
        {14462, nofetch},  {14464, nofetch},  // the right border
        {14466, nofetch},
        {14560, nofetch},  {14561, nofetch},  // line 1
        {14562, 0x4100},   {14563, 0x5800},
        {16130, 0x4020},   {16131, 0x5820},   // line 8, the next row of cells
        {28674, 0x4800},   {28675, 0x5900},   // line 64, the screen's second third
        {57122, 0x57e0},   {57123, 0x5ae0},   // line 191, the last
        {57244, 0x57ff},   {57245, 0x5aff},
        {57246, nofetch},  {57346, nofetch},  // the border below
        {69887, nofetch},
        // clang-format on
    };
    for (const auto &f : fetches)
        EXPECT_EQ(ulafetch(f.t), f.addr) << f.t;
}

TEST(FloatingBus, AnOddPortReadsTheByteOnTheBusAtTheReadsTstate)
{
    // The screen's bytes tell their addresses apart. A port's value is
    // read at its access's last T-state: IN A,(n) from upper memory reads
    // port A n 10 T-states in, IN A,(C) 11, each later by the ULA's waits
    // where the port's address is contended memory's.
    const unsigned char ina[] = {0xdb, 0xff}, inc[] = {0xed, 0x78};
    const struct {
        long t; // the T-state the instruction begins at, from INT
        std::vector<unsigned char> code;
        unsigned a;    // A, IN A,(n)'s high byte
        unsigned addr; // the byte read; nofetch for the idle bus, 0xff
    } reads[] = {
        {14327, {ina[0], ina[1]}, 0, nofetch},       // at 14337, a T-state early
        {14328, {ina[0], ina[1]}, 0, 0x4000},        // 14338: the first bitmap byte
        {14329, {ina[0], ina[1]}, 0, 0x5800},        // 14339: its attribute
        {14327, {inc[0], inc[1]}, 0, 0x4000},        // 14338, through IN A,(C)
        {14335, {ina[0], ina[1]}, 0x40, 0x5805},     // port 0x40ff at 14357, after 6 + 6 waits
        {57235, {ina[0], ina[1]}, 0, 0x5aff},        // the screen's last attribute
        {57236, {ina[0], ina[1]}, 0, nofetch},       // the border after it
        {14328 + 128, {ina[0], ina[1]}, 0, nofetch}, // the right border of line 0
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(std::to_string(r.t) + ", A " + std::to_string(r.a));
        spectrum zx;
        ASSERT_TRUE(zx);
        blankat(zx, intat, {0x00}, false);
        for (unsigned addr = screenstart; addr < screenstart + screenlen; ++addr)
            zx.mem[addr] = static_cast<unsigned char>(addr ^ addr >> 8);
        stepto(zx, intat + r.t);
        z80regs g = zx.regs();
        g.bc = 0x00ff;
        zx.setregs(g);
        runone(zx, r.code, r.a);
        EXPECT_EQ(zx.regs().af >> 8, r.addr == nofetch ? 0xffu : zx.mem[r.addr]);
    }
}

// A program that writes each of writes to the ULA's port, then reads
// port into resultaddr, and stops: di; (ld a,w; out (254),a)...; ld
// bc,port; in a,(c); ld (resultaddr),a; halt
std::vector<unsigned char> writethenread(const std::vector<unsigned> &writes, unsigned port)
{
    std::vector<unsigned char> code = {0xf3};
    for (unsigned w : writes)
        code.insert(code.end(), {0x3e, static_cast<unsigned char>(w), 0xd3, 0xfe});
    const std::vector<unsigned char> read = readport(port);
    code.insert(code.end(), read.begin() + 1, read.end());
    return code;
}

// A tape for the EAR input, its level high, as a tape plays on the ports:
// bit 6 of the ULA's port turned over; the clock it was last asked at.
struct hightape : portlistener {
    unsigned long long asked = 0;
    void out(unsigned, unsigned, unsigned, unsigned long long) override {}
    unsigned in(unsigned port, unsigned value, unsigned, unsigned long long clock) override
    {
        if (port & 1)
            return value;
        asked = clock;
        return value ^ 0x40;
    }
};

TEST(Ear, Bit6ReadsTheUlasOwnOutputAsTheBoardFeedsItBack)
{
    // With no tape, an issue 3 reads back the last write's EAR bit (4), an
    // issue 2 its EAR or MIC bit (3); before any write, 1; a tape's level
    // turns it over, asked at the read's T-state (no write: 25 T-states
    // from power-on, each write 18 more). Bits 5 and 7 are 1, 0-4 the keys.
    const boardissue two = boardissue::two, three = boardissue::three;
    const struct {
        boardissue issue;
        std::vector<unsigned> writes;
        bool tape; // a tape plays, its level high
        const char *key;
        unsigned want;
    } cases[] = {
        {three, {}, false, nullptr, 0xff},
        {three, {0x00}, false, nullptr, 0xbf},
        {three, {0x10}, false, nullptr, 0xff},
        {three, {0x08}, false, nullptr, 0xbf},
        {three, {0x18}, false, nullptr, 0xff},
        {three, {0xef}, false, nullptr, 0xbf},       // every bit but EAR's
        {three, {0x10, 0x07}, false, nullptr, 0xbf}, // the last write counts
        {two, {}, false, nullptr, 0xff},
        {two, {0x00}, false, nullptr, 0xbf},
        {two, {0x08}, false, nullptr, 0xff},
        {two, {0x10}, false, nullptr, 0xff},
        {two, {0xe7}, false, nullptr, 0xbf}, // every bit but MIC's and EAR's
        {three, {}, true, nullptr, 0xbf},
        {three, {0x00}, true, nullptr, 0xff},
        {three, {0x10}, true, nullptr, 0xbf},
        {three, {0x00}, false, "q", 0xbe},
    };
    spectrum zx;
    ASSERT_TRUE(zx);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.issue == two ? 2 : 3) + ", " +
                     std::to_string(c.writes.size()) + " writes, the first " +
                     std::to_string(c.writes.empty() ? 0 : c.writes[0]));
        zx.issue = c.issue;
        hightape tape;
        ASSERT_TRUE(!c.tape || zx.listen(&tape));
        startat(zx, nullptr, writethenread(c.writes, 0xfbfe));
        std::memset(zx.keys, 0, sizeof zx.keys);
        if (c.key)
            press(zx, *findkey(c.key));
        ASSERT_TRUE(zx.runframes(1, true));
        EXPECT_EQ(zx.mem[resultaddr], c.want);
        EXPECT_EQ(tape.asked, c.tape ? 25 + 18 * c.writes.size() : 0);
        zx.unlisten(&tape);
    }

    // A snapshot keeps the border alone: loaded, the machine reads EAR 0
    // whatever the border byte's other bits.
    static unsigned char sna[snalen];
    sna[hdsp + 1] = 0x80;
    sna[hdbdr] = 0x1f;
    std::memset(zx.keys, 0, sizeof zx.keys);
    for (const boardissue issue : {two, three}) {
        zx.issue = issue;
        loadsna(sna, nullptr, zx);
        runat(zx, readport(0x00fe), false);
        ASSERT_TRUE(zx.runframes(1, true));
        EXPECT_EQ(zx.mem[resultaddr], 0xbf);
        EXPECT_EQ(zx.border, 7u);
    }
}

TEST(Snapshot, LoadingIsTheInverseOfSaving)
{
    // Saved at a frame's start, where a loader starts it: the loaded machine
    // stands at T-state 0, the saved one past it by what its last
    // instruction ran over.
    spectrum saved, loaded;
    booted(saved);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(saved.framestart());
    static unsigned char sna[snalen];
    savesna(saved, sna);
    loadsna(sna, testrom(), loaded);
    EXPECT_EQ(loaded.frames(), 0u);
    EXPECT_EQ(loaded.tstate(), 0);
    EXPECT_LE(saved.tstate(), framemax - frametstates);
    const unsigned sp = saved.regs().sp;
    loaded.mem[sp - 2] = saved.mem[sp - 2]; // the program counter, pushed
    loaded.mem[sp - 1] = saved.mem[sp - 1];
    expectsame(saved, loaded, false);

    // A machine run n + m frames is the one saved after n, loaded and run m,
    // but for those T-states: busy, and halted.
    for (const auto &code : {std::vector<unsigned char>{}, halting}) {
        SCOPED_TRACE(code.size());
        spectrum original, again;
        booted(original);
        ASSERT_TRUE(again);
        runat(original, code);
        original.runframes(7);
        EXPECT_EQ(original.halted(), !code.empty());
        savesna(original, sna);
        loadsna(sna, testrom(), again);
        original.runframes(13);
        again.runframes(13);
        EXPECT_EQ(again.frames(), 13u);
        expectsame(original, again, false);
    }

    // Saved anywhere in a frame, the loaded machine is the saved one as it
    // stood: every register, halted or not, and the memory, but for the
    // program counter pushed below SP; its phase in the frame is lost.
    // IFF1 is loaded as IFF2, as the RETN of a loader leaves it: the two
    // differ only in an NMI's handler, which keeps in IFF2 what IFF1 was.
    const struct {
        const char *what;
        std::vector<unsigned char> code;
        bool iff1, iff2; // as the code starts
        long at;         // the T-state of the frame the save stops at, or past
        bool on;         // the loaded machine takes interrupts
    } stops[] = {
        // inc hl; jr
        {"running, interrupts on, INT held", {0x23, 0x18, 0xfd}, true, true, intat + 8, true},
        {"just after EI", {0xfb, 0x00, 0x18, 0xfc}, false, false, 30000, true}, // ei; nop; jr
        {"halted, interrupts off", {0xf3, 0x76}, true, true, 40000, false},     // di; halt
        {"halted, interrupts on", {0xfb, 0x76, 0x18, 0xfd}, false, false, 50000, true},
        {"in an NMI's handler, IFF1 off and IFF2 on", {0x23, 0x18, 0xfd}, false, true, 20000, true},
    };
    for (const auto &st : stops) {
        SCOPED_TRACE(st.what);
        spectrum original, again;
        booted(original);
        ASSERT_TRUE(again);
        runat(original, st.code, st.iff1);
        z80regs nmi = original.regs();
        nmi.iff2 = st.iff2;
        original.setregs(nmi);
        while (original.tstate() < st.at)
            original.step();
        if (st.code[0] == 0xfb) // stop just after the EI
            while (original.regs().pc != progaddr + 1)
                original.step();
        savesna(original, sna);
        loadsna(sna, testrom(), again);
        EXPECT_EQ(again.tstate(), 0);
        EXPECT_EQ(again.regs().iff1, st.on);
        const unsigned stack = original.regs().sp;
        again.mem[(stack - 2) & 0xffffu] = original.mem[(stack - 2) & 0xffffu];
        again.mem[(stack - 1) & 0xffffu] = original.mem[(stack - 1) & 0xffffu];
        const bool halted = original.halted();
        // The loaded one is halted once it has run the HALT at its PC again.
        if (halted)
            again.step();
        z80regs r = again.regs();
        if (halted)
            r.r = original.regs().r; // the HALT's fetch counts R once more
        again.setregs(r);
        z80regs o = original.regs(); // as a loader's RETN leaves it
        o.iff1 = o.iff2;
        original.setregs(o);
        EXPECT_EQ(again.halted(), halted);
        expectsame(original, again, false);
    }
}

// A machine kept between two instructions and made again goes on as the
// one kept: T-state for T-state, its picture drawn as the beam passed, the
// counts and the clock; halted, it runs its HALT once more, as after a
// snapshot's load. Made again at T-state at instead, it starts its frame
// there, as a load at at does.
TEST(Snapshot, AKeptMachineGoesOnAsTheOneKept)
{
    // Changes the border every 27 T-states: ld a,1; l: out (254),a; inc a; jr l
    const std::vector<unsigned char> stripes = {0x3e, 0x01, 0xd3, 0xfe, 0x3c, 0x18, 0xfb};
    for (const auto &code : {stripes, halting}) {
        SCOPED_TRACE(code.size());
        static machinestate kept;
        spectrum original, again;
        booted(original);
        ASSERT_TRUE(again);
        runat(original, code, true);
        while (original.tstate() < 30000)
            original.step();
        original.save(&kept);
        again.poweron(nullptr); // a machine whose frames' record stands the other way round
        again.runframes(original.frames() + 1);
        again.restore(kept);
        EXPECT_EQ(again.tstate(), original.tstate());
        EXPECT_EQ(again.frames(), original.frames());
        EXPECT_EQ(again.framestart(), original.framestart());
        camera a, b;
        EXPECT_EQ(std::memcmp(a.colours(original), b.colours(again), picturepixels), 0)
            << "the pictures of the frame so far differ";
        original.runframes(3);
        again.runframes(3);
        expectsame(original, again, code == stripes); // the HALT run once more counts
        EXPECT_EQ(std::memcmp(a.colours(original), b.colours(again), picturepixels), 0)
            << "the pictures differ";

        again.restore(kept, callat);
        EXPECT_EQ(again.tstate(), callat);
        EXPECT_EQ(again.frames(), 0u);
        EXPECT_EQ(again.clock(), 0u);
        EXPECT_EQ(again.regs().pc, kept.regs.pc);
    }
}

TEST(Snapshot, LoadsTheHeaderAsAnEmulatorDoes)
{
    static unsigned char sna[snalen];
    for (long i = 0; i < snalen; ++i)
        sna[i] = static_cast<unsigned char>(i * 7 + i / 256);
    sna[hdr] = 0x9a; // R with its bit 7
    sna[hdsp] = 0x00;
    sna[hdsp + 1] = 0x80;
    const struct {
        unsigned iff, im, border;
        bool on;
        unsigned wantim, wantborder;
    } cases[] = {
        {0x04, 1, 0x02, true, 1, 2},  // IFF2's bit alone
        {0xfb, 2, 0xff, false, 2, 7}, // every bit but IFF2's; the border's bits 0-2
        {0xff, 0, 0x07, true, 0, 7},
        {0x00, 3, 0xf8, false, 0, 0}, // there is no interrupt mode 3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iff);
        sna[hdiff] = static_cast<unsigned char>(c.iff);
        sna[hdim] = static_cast<unsigned char>(c.im);
        sna[hdbdr] = static_cast<unsigned char>(c.border);
        spectrum zx;
        ASSERT_TRUE(zx);
        zx.poweron(nullptr); // a machine some way into a frame
        zx.runframes(5);
        for (int i = 0; i < 25; ++i)
            zx.step();
        loadsna(sna, testrom(), zx);
        const z80regs r = zx.regs();
        EXPECT_EQ(r.iff1, c.on);
        EXPECT_EQ(r.iff2, c.on);
        EXPECT_EQ(r.im, c.wantim);
        EXPECT_EQ(zx.border, c.wantborder);
        EXPECT_EQ(r.r, 0x9au);
        EXPECT_TRUE(zx.tstate() == 0 && zx.frames() == 0) << "at the start of a frame";
        EXPECT_EQ(std::memcmp(zx.mem + imgaddr, sna + headlen, imglen), 0);
        EXPECT_EQ(std::memcmp(zx.mem, testrom(), romlen), 0);
    }

    // The program counter is popped as the Z80 pops it: from the ROM where
    // SP points there, wrapping at 65536.
    const unsigned char *rom = testrom();
    ASSERT_TRUE(rom);
    const struct {
        unsigned sp, pc, after;
    } pops[] = {
        {0x8000, sna[0x8000 - addroffs] | unsigned{sna[0x8001 - addroffs]} << 8, 0x8002},
        {0xfffe, sna[snalen - 2] | unsigned{sna[snalen - 1]} << 8, 0x0000},
        {0xffff, sna[snalen - 1] | unsigned{rom[0]} << 8, 0x0001},
        {0x3fff, rom[0x3fff] | unsigned{sna[headlen]} << 8, 0x4001},
        {0x1234, rom[0x1234] | unsigned{rom[0x1235]} << 8, 0x1236},
    };
    for (const auto &p : pops) {
        SCOPED_TRACE(p.sp);
        sna[hdsp] = static_cast<unsigned char>(p.sp & 0xff);
        sna[hdsp + 1] = static_cast<unsigned char>(p.sp >> 8);
        spectrum zx;
        ASSERT_TRUE(zx);
        loadsna(sna, rom, zx);
        EXPECT_EQ(zx.regs().pc, p.pc);
        EXPECT_EQ(zx.regs().sp, p.after);
    }
}

// A machine with a screen drawn for the tests: white paper, black ink, a blue border.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(zx);
        zx.poweron(testrom());
        std::memset(zx.mem + attraddr, 0x38, attrlen);
        zx.border = 1;
    }

    // Draws the 8 bytes of cell at row, col.
    void draw(unsigned row, unsigned col, const unsigned char cell[8])
    {
        for (unsigned i = 0; i < 8; ++i)
            zx.mem[bitmapaddr + (row / 8) * 2048 + (row % 8) * 32 + i * 256 + col] = cell[i];
    }

    // Draws character c of the font whose CHARS is chars, inverted when asked.
    void drawchar(unsigned row, unsigned col, unsigned chars, unsigned c, bool inverted = false)
    {
        unsigned char cell[8];
        for (unsigned i = 0; i < 8; ++i)
            cell[i] = static_cast<unsigned char>(zx.mem[chars + 8 * c + i] ^ (inverted ? 0xff : 0));
        draw(row, col, cell);
    }

    std::string text()
    {
        char t[textmax];
        return std::string(t, screentext(zx.mem, t));
    }

    spectrum zx;
};

TEST_F(Screen, TextMatchesTheFontAtChars)
{
    // A font of the program's own, the ROM's with A changed.
    constexpr unsigned font = 0xa000, chars = font - 256, rom = 15360;
    std::memcpy(zx.mem + font, zx.mem + rom + 256, 768);
    const unsigned char mine[8] = {0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0};
    std::memcpy(zx.mem + chars + 8 * 'A', mine, 8);
    zx.mem[svchars] = chars & 0xff;
    zx.mem[svchars + 1] = chars >> 8;

    const unsigned char ink[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const unsigned char odd[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    drawchar(0, 0, chars, 'A');
    drawchar(0, 1, chars, 'b', true);
    drawchar(0, 2, chars, 96);
    drawchar(0, 3, chars, 127, true);
    drawchar(0, 4, rom, 'A'); // the ROM's A, not this font's
    draw(0, 5, odd);
    draw(0, 6, ink); // all ink: a space, as all paper is
    drawchar(0, 7, chars, '~');
    draw(1, 30, ink); // blanks at a line's end
    drawchar(2, 31, chars, 'z');
    // The block graphics, drawn and inverted: each quadrant 4 x 4 pixels,
    // the top half's rows then the bottom half's.
    const struct {
        unsigned char top, bottom;
    } blocks[] = {{0x0f, 0x00}, {0xf0, 0x00}, {0xff, 0x00}, {0x00, 0x0f}, {0x0f, 0x0f},
                  {0xf0, 0x0f}, {0xff, 0x0f}, {0x00, 0xf0}, {0x0f, 0xf0}, {0xf0, 0xf0},
                  {0xff, 0xf0}, {0x00, 0xff}, {0x0f, 0xff}, {0xf0, 0xff}, {0xff, 0xff}};
    unsigned col = 0;
    for (const auto &b : blocks) {
        const unsigned char cell[8] = {b.top,    b.top,    b.top,    b.top,
                                       b.bottom, b.bottom, b.bottom, b.bottom};
        draw(23, col++, cell);
    }
    draw(23, col, odd);
    const std::string want = "Ab£©?? ~\n\n" + std::string(31, ' ') + "z\n" + std::string(20, '\n') +
                             "▝▘▀▗▐▚▜▖▞▌▛▄▟▙ ?\n";
    EXPECT_EQ(text(), want);

    // With CHARS 0, the ROM's font.
    zx.mem[svchars] = 0;
    zx.mem[svchars + 1] = 0;
    EXPECT_EQ(text().rfind("?b£©A? ~\n\n", 0), 0u);
}

TEST_F(Screen, TextOfOpenSeAtItsStartUp)
{
    spectrum basic;
    booted(basic);
    static unsigned char sna[snalen];
    bootsna(basic, sna);
    loadsna(sna, testrom(), zx);
    zx.runframes(50);
    EXPECT_EQ(text(), std::string(23, '\n') + " © 1981 Nine Tiles Networks Ltd\n");
}

TEST_F(Screen, PictureIsTheScreenInItsBorderWithFlashInItsPhase)
{
    // Cell 0,0: flashing red ink on cyan paper, its left half ink; cell
    // 0,1: bright and still, all ink.
    zx.mem[attraddr] = 0x80 | 5 << 3 | 2;
    zx.mem[attraddr + 1] = 0x40 | 7 << 3 | 4;
    const unsigned char left[8] = {0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0};
    const unsigned char ink[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    draw(0, 0, left);
    draw(0, 1, ink);

    static unsigned char px[picturepixels];
    const auto at = [](unsigned x, unsigned y) {
        return fusecolour(px[std::size_t{y} * picturew + x]);
    };
    const rgb blue = {0, 0, 0xc0}, red = {0xc0, 0, 0}, cyan = {0, 0xc0, 0xc0},
              brightgreen = {0, 0xff, 0}, white = {0xc0, 0xc0, 0xc0};
    const struct {
        unsigned long frames;
        bool swapped;
    } phases[] = {{0, false}, {15, false}, {16, true}, {31, true}, {32, false}, {50, true}};
    for (const auto &ph : phases) {
        SCOPED_TRACE(ph.frames);
        picturecolours(zx.mem, zx.border, flashinverted(ph.frames), px);
        for (const auto &b :
             {std::make_pair(0u, 0u), std::make_pair(31u, 24u), std::make_pair(288u, 100u),
              std::make_pair(100u, 23u), std::make_pair(100u, 216u), std::make_pair(319u, 239u)})
            EXPECT_EQ(at(b.first, b.second), blue) << "border " << b.first << "," << b.second;
        EXPECT_EQ(at(32, 24), ph.swapped ? cyan : red);
        EXPECT_EQ(at(39, 31), ph.swapped ? red : cyan);
        EXPECT_EQ(at(40, 24), brightgreen);
        EXPECT_EQ(at(48, 24), white);
        EXPECT_EQ(at(287, 215), white);
    }
    // The machine's picture is the frame the beam draws, over the last one
    // where it has not come yet: at a frame's start the last whole frame,
    // in its phase; 20000 T-states in (past the top cell's line, short of
    // the bottom's), this frame's at the top. A machine stopped for good
    // shows the memory as it stands, all in the phase of the frame a screen
    // shows at that moment: the last whole one at a frame's start, else
    // this one. Frames 0 to 15 are drawn as they stand, 16 to 31 swapped.
    const struct {
        unsigned long frames; // run to their end
        bool into;            // then 20000 T-states into the next
        bool top, bottom;     // swapped in the running machine's picture
    } ends[] = {
        {15, false, false, false}, {15, true, false, false}, {16, false, false, false},
        {16, true, true, false},   {17, false, true, true},  {17, true, true, true},
        {32, false, true, true},   {32, true, false, true},
    };
    constexpr unsigned bottom = textrows - 1; // the last row of cells
    for (const auto &e : ends)
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::to_string(e.frames) +
                         (e.into ? " frames and 20000 T-states, " : " frames, ") +
                         (stopped ? "stopped" : "running"));
            // jr $, or di; halt: interrupts off from the reset either way.
            startat(zx, nullptr,
                    stopped ? std::vector<unsigned char>{0xf3, 0x76}
                            : std::vector<unsigned char>{0x18, 0xfe});
            for (const unsigned row : {0u, bottom}) {
                zx.mem[attraddr + row * textcols] = 0x80 | 5 << 3 | 2;
                draw(row, 0, left);
            }
            zx.border = 1;
            zx.runframes(e.frames);
            while (e.into && zx.tstate() < 20000)
                zx.step();
            ASSERT_EQ(zx.stopped(), stopped);
            takepicture(zx, px);
            EXPECT_EQ(at(32, 24), e.top ? cyan : red) << "top";
            EXPECT_EQ(at(32, 24 + bottom * 8), (stopped ? e.top : e.bottom) ? cyan : red)
                << "bottom";
        }
}

} // namespace
