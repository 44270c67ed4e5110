// The Z80's T-states in contended memory, opcode by opcode: each internal T-state the machine
// puts between two of an instruction's accesses, and those after its last, against the ULA's
// waits as Fuse times them.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum.h"
#include "ula.h"

namespace {

// Every T-state in this file counts from the frame interrupt, as ula.h does: tstate() is intat
// at the interrupt, and placeat() is the one place that adds it.
constexpr long atinterrupt = intat;

// Where a row's code stands: RAM the ULA contends, and RAM above it.
constexpr unsigned lower = 0x6000, upper = 0x8000;

// The registers a row sets, by name.
namespace reg {
constexpr unsigned z80regs::*af = &z80regs::af, z80regs::*bc = &z80regs::bc,
                   z80regs::*de = &z80regs::de, z80regs::*hl = &z80regs::hl,
                   z80regs::*ix = &z80regs::ix, z80regs::*iy = &z80regs::iy,
                   z80regs::*sp = &z80regs::sp, z80regs::*i = &z80regs::i,
                   z80regs::*im = &z80regs::im;
} // namespace reg

struct setting {
    unsigned z80regs::*reg;
    unsigned value;
};

// The instructions that take the machine to a T-state from a multiple of 4 T-states of NOPs in
// upper RAM, by the T-state's remainder: none, LD A,(0x9000) (13), INC BC (6), LD A,0 (7).
const struct {
    long tstates;
    std::vector<unsigned char> code;
} laststeps[4] = {{0, {}}, {13, {0x3a, 0x00, 0x90}}, {6, {0x03}}, {7, {0x3e, 0x00}}};

// Powers zx on blank and runs it to T-state t of its first frame (from the interrupt): NOPs at
// 0x8000, then an instruction of the remainder's length. Then puts code at addr and the program
// counter on it, every register that can put an address on the bus in upper RAM and I at 0,
// with interrupts off, and then the registers the row sets.
void placeat(spectrum &zx, long t, unsigned addr, const std::vector<unsigned char> &code,
             const std::vector<setting> &regs)
{
    const long at = t + atinterrupt;
    const auto &last = laststeps[at % 4];
    zx.poweron(nullptr);
    z80regs r = zx.regs();
    r.pc = upper;
    zx.setregs(r);
    while (zx.tstate() < at - last.tstates)
        zx.step();
    ASSERT_EQ(zx.tstate(), at - last.tstates);
    if (!last.code.empty()) {
        std::copy(last.code.begin(), last.code.end(), zx.mem + zx.pc());
        zx.step();
    }
    ASSERT_EQ(zx.tstate(), at);
    std::copy(code.begin(), code.end(), zx.mem + addr);
    r = zx.regs();
    r.pc = addr;
    r.bc = r.de = r.hl = r.ix = r.iy = 0x9000;
    r.sp = 0xff00;
    r.af = 0;
    r.i = 0;
    r.iff1 = r.iff2 = false;
    for (const setting &s : regs)
        r.*s.reg = s.value;
    zx.setregs(r);
}

// An instruction at address at, run at T-state start of the frame with the registers set: the
// T-states it takes, waits and all. Each row's start is chosen so that the first T-state of each
// of its gaps falls where the ULA makes the Z80 wait (a T-state of a contended address, or I of
// 0x40 to 0x7f when I and R are on the bus). The working above each row is Fuse's (its z80
// core's machine cycles, opcode by opcode, in z80/opcodes_base.c, z80_cb.c, z80_ed.c, z80_ddfd.c
// and z80_ddfdcb.c): an address on the bus, then the T-states it waits and runs, at each access
// (a fetch 4, a read or write 3, a port's 4 in the parts the ULA times, as in machine_test.cpp)
// and at each internal T-state (1); a bare figure is an address the ULA does not contend. The
// waits are 6 5 4 3 2 1 0 0 from T-state 14335, by the T-state's place in eight (ula.h).
struct timed {
    const char *what;
    std::vector<unsigned char> code;
    unsigned at;
    std::vector<setting> regs;
    long start;
    int tstates;
};

void expecttimes(const std::vector<timed> &rows)
{
    spectrum zx;
    ASSERT_TRUE(zx);
    for (const timed &row : rows) {
        SCOPED_TRACE(row.what);
        placeat(zx, row.start, row.at, row.code, row.regs);
        const stepped s = zx.step();
        EXPECT_FALSE(s.interrupt);
        EXPECT_EQ(s.tstates, row.tstates);
    }
}

TEST(Timing, UnprefixedOpcodesWaitAtTheirGaps)
{
    // DJNZ: a T-state with I and R on the bus before its displacement; INC and DEC (HL): one
    // between the read and the write; EX (SP),HL: one between the reads and the writes, which
    // go to SP+1 and then SP, and two after; CALL: one after the address, with its last byte on
    // the bus (not taken, none); PUSH, RST and RET cc: one with I and R on the bus first.
    // F is 0 unless a row sets it: of CALL cc and RET cc, NZ, NC, PO and P are taken, Z, C, PE
    // and M not; each of those is taken too, with its flag set (Z 0x40, C 0x01, P/V 0x04, S 0x80).
    expecttimes({
        // 14335: pc 6+4 | ir 4+1 | pc+1 0+3 | pc+1 4+1,0+1,6+1,0+1,6+1 = 39
        {"DJNZ, taken", {0x10, 0x00}, lower, {{reg::bc, 0x0200}, {reg::i, 0x40}}, 14335, 39},
        // 14331: pc 4 | ir 6+1 | pc+1 3 = 14
        {"DJNZ, not taken", {0x10, 0x00}, upper, {{reg::bc, 0x0100}, {reg::i, 0x40}}, 14331, 14},
        // 14331: pc 4 | hl 6+3 | hl 5+1 | hl 0+3 = 22
        {"INC (HL)", {0x34}, upper, {{reg::hl, 0x6800}}, 14331, 22},
        // 14331: pc 4 | hl 6+3 | hl 5+1 | hl 0+3 = 22
        {"DEC (HL)", {0x35}, upper, {{reg::hl, 0x6800}}, 14331, 22},
        // 14331: pc 4 | sp 6+3 | sp+1 5+3 | sp+1 5+1 | sp+1 0+3 | sp 4+3 | sp 5+1,0+1 = 44
        {"EX (SP),HL", {0xe3}, upper, {{reg::sp, 0x7000}}, 14331, 44},
        // 14331: pc 4 | sp 6+3 | sp+1 3 | sp+1 1 | sp+1 3 | sp 6+3 | sp 5+1,0+1 = 36
        {"EX (SP),HL, SP 0x7fff", {0xe3}, upper, {{reg::sp, 0x7fff}}, 14331, 36},
        // 14328: pc 4 | sp 3 | sp+1 6+3 | sp+1 5+1 | sp+1 0+3 | sp 3 | sp 2 = 30
        {"EX (SP),HL, SP 0x3fff", {0xe3}, upper, {{reg::sp, 0x3fff}}, 14328, 30},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL nn", {0xcd, 0x00, 0x00}, lower, {}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL NZ", {0xc4, 0x00, 0x00}, lower, {}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 = 25
        {"CALL Z", {0xcc, 0x00, 0x00}, lower, {}, 14335, 25},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL NC", {0xd4, 0x00, 0x00}, lower, {}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 = 25
        {"CALL C", {0xdc, 0x00, 0x00}, lower, {}, 14335, 25},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL PO", {0xe4, 0x00, 0x00}, lower, {}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 = 25
        {"CALL PE", {0xec, 0x00, 0x00}, lower, {}, 14335, 25},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL P", {0xf4, 0x00, 0x00}, lower, {}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 = 25
        {"CALL M", {0xfc, 0x00, 0x00}, lower, {}, 14335, 25},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL Z, taken", {0xcc, 0x00, 0x00}, lower, {{reg::af, 0x40}}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL C, taken", {0xdc, 0x00, 0x00}, lower, {{reg::af, 0x01}}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL PE, taken", {0xec, 0x00, 0x00}, lower, {{reg::af, 0x04}}, 14335, 37},
        // 14335: pc 6+4 | pc+1 4+3 | pc+2 5+3 | pc+2 5+1 | sp-1 3 | sp-2 3 = 37
        {"CALL M, taken", {0xfc, 0x00, 0x00}, lower, {{reg::af, 0x80}}, 14335, 37},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"PUSH BC", {0xc5}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"PUSH DE", {0xd5}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"PUSH HL", {0xe5}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"PUSH AF", {0xf5}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 00", {0xc7}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 08", {0xcf}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 10", {0xd7}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 18", {0xdf}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 20", {0xe7}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 28", {0xef}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 30", {0xf7}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 21
        {"RST 38", {0xff}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET NZ", {0xc0}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 = 11
        {"RET Z", {0xc8}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 11},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET NC", {0xd0}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 = 11
        {"RET C", {0xd8}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 11},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET PO", {0xe0}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 = 11
        {"RET PE", {0xe8}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 11},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET P", {0xf0}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 21},
        // 14331: pc 4 | ir 6+1 = 11
        {"RET M", {0xf8}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14331, 11},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET Z, taken",
         {0xc8},
         upper,
         {{reg::i, 0x40}, {reg::sp, 0x7000}, {reg::af, 0x40}},
         14331,
         21},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET C, taken",
         {0xd8},
         upper,
         {{reg::i, 0x40}, {reg::sp, 0x7000}, {reg::af, 0x01}},
         14331,
         21},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET PE, taken",
         {0xe8},
         upper,
         {{reg::i, 0x40}, {reg::sp, 0x7000}, {reg::af, 0x04}},
         14331,
         21},
        // 14331: pc 4 | ir 6+1 | sp 0+3 | sp+1 4+3 = 21
        {"RET M, taken",
         {0xf8},
         upper,
         {{reg::i, 0x40}, {reg::sp, 0x7000}, {reg::af, 0x80}},
         14331,
         21},
    });
}

TEST(Timing, CbOpcodesOfHlWaitBetweenTheReadAndTheWrite)
{
    // The rotations, shifts, RES and SET of (HL): one T-state with HL on the bus between the
    // read and the write; BIT has no write, and runs its T-state after the read.
    expecttimes({
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1 | hl 0+3 = 26
        {"RLC (HL)", {0xcb, 0x06}, upper, {{reg::hl, 0x6800}}, 14327, 26},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1 | hl 0+3 = 26
        {"SRL (HL)", {0xcb, 0x3e}, upper, {{reg::hl, 0x6800}}, 14327, 26},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1 | hl 0+3 = 26
        {"RES 0,(HL)", {0xcb, 0x86}, upper, {{reg::hl, 0x6800}}, 14327, 26},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1 | hl 0+3 = 26
        {"SET 7,(HL)", {0xcb, 0xfe}, upper, {{reg::hl, 0x6800}}, 14327, 26},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1 = 23
        {"BIT 0,(HL)", {0xcb, 0x46}, upper, {{reg::hl, 0x6800}}, 14327, 23},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1 = 23
        {"BIT 7,(HL)", {0xcb, 0x7e}, upper, {{reg::hl, 0x6800}}, 14327, 23},
    });
}

TEST(Timing, EdOpcodesWaitAtTheirGaps)
{
    // LD I,A: a T-state after its fetch, with I as it was on the bus; RRD and RLD: four between
    // the read and the write; the block I/O: one with I and R on the bus before the port and
    // memory, and when it repeats, five after its last access (INIR, INDR: HL; OTIR, OTDR: the
    // port). OUTI and the others write to the port B names once it is one less. The ports are
    // of the four kinds the ULA times (machine_test.cpp).
    expecttimes({
        // clang-format off
        // 14327: pc 4 | pc+1 4 | ir 6+1 = 15
        {"LD I,A, I was 0x40", {0xed, 0x47}, upper, {{reg::i, 0x40}}, 14327, 15},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1,0+1,6+1,0+1 | hl 6+3 = 41
        {"RRD", {0xed, 0x67}, upper, {{reg::hl, 0x6800}}, 14327, 41},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1,0+1,6+1,0+1 | hl 6+3 = 41
        {"RLD", {0xed, 0x6f}, upper, {{reg::hl, 0x6800}}, 14327, 41},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | bc 0+1,6+3 | hl 5+3 = 33
        {"INI", {0xed, 0xa2}, upper, {{reg::i, 0x40}, {reg::bc, 0x42fe}, {reg::hl, 0x6800}}, 14327, 33},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | bc 0+1,6+1,0+1,6+1 | hl 0+3 = 34
        {"IND", {0xed, 0xaa}, upper, {{reg::i, 0x40}, {reg::bc, 0x42ff}, {reg::hl, 0x6800}}, 14327, 34},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | bc 1,6+3 | hl 5+3 | hl 5+1,0+1,6+1,0+1,6+1 = 55
        {"INIR", {0xed, 0xb2}, upper, {{reg::i, 0x40}, {reg::bc, 0x02fe}, {reg::hl, 0x6800}}, 14327, 55},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | bc 0+1,6+1,0+1,6+1 | hl 0+3 | hl 4+1,0+1,6+1,0+1,6+1 = 55
        {"INDR", {0xed, 0xba}, upper, {{reg::i, 0x40}, {reg::bc, 0x42ff}, {reg::hl, 0x6800}}, 14327, 55},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | hl 0+3 | port 4+1,0+3 = 26
        {"OUTI", {0xed, 0xa3}, upper, {{reg::i, 0x40}, {reg::bc, 0x43fe}, {reg::hl, 0x6800}}, 14327, 26},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | hl 0+3 | port 1,3+3 = 25
        {"OUTD", {0xed, 0xab}, upper, {{reg::i, 0x40}, {reg::bc, 0x01fe}, {reg::hl, 0x6800}}, 14327, 25},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | hl 3 | port 4+1,0+1,6+1,0+1 |
        //   port 6+1,0+1,6+1,0+1,6+1 = 55
        {"OTIR", {0xed, 0xb3}, upper, {{reg::i, 0x40}, {reg::bc, 0x43ff}}, 14327, 55},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | hl 0+3 | port 4+1,0+1,6+1,0+1 |
        //   port 6+1,0+1,6+1,0+1,6+1 = 55
        {"OTDR", {0xed, 0xbb}, upper, {{reg::i, 0x40}, {reg::bc, 0x43ff}, {reg::hl, 0x6800}}, 14327, 55},
        // clang-format on
    });
}

TEST(Timing, IndexedOpcodesWaitAtTheirGaps)
{
    // DD and FD are fetched as opcodes are; after them, an opcode with no (IX+d) keeps its gaps.
    // (IX+d): five T-states with d on the bus to add it, between d and (IX+d); INC and DEC
    // (IX+d) then one between the read and the write; LD (IX+d),n two with n on the bus before
    // the write. DD CB d op: two with op on the bus before the read of (IX+d), one before its
    // write (BIT: after its read).
    expecttimes({
        // 14335: pc 6+4 | pc+1 4+4 = 18
        {"DD NOP", {0xdd, 0x00}, lower, {}, 14335, 18},
        // 14335: pc 6+4 | pc+1 4+4 = 18
        {"FD NOP", {0xfd, 0x00}, lower, {}, 14335, 18},
        // 14327: pc 4 | pc+1 4 | ir 6+1 | sp-1 0+3 | sp-2 4+3 = 25
        {"PUSH IX", {0xdd, 0xe5}, upper, {{reg::i, 0x40}, {reg::sp, 0x7000}}, 14327, 25},
        // 14327: pc 4 | pc+1 4 | sp 6+3 | sp+1 5+3 | sp+1 5+1 | sp+1 0+3 | sp 4+3 | sp 5+1,0+1 = 48
        {"EX (SP),IX", {0xdd, 0xe3}, upper, {{reg::sp, 0x7000}}, 14327, 48},
        // 14327: pc 4 | pc+1 4 | sp 6+3 | sp+1 5+3 | sp+1 5+1 | sp+1 0+3 | sp 4+3 | sp 5+1,0+1 = 48
        {"EX (SP),IY", {0xfd, 0xe3}, upper, {{reg::sp, 0x7000}}, 14327, 48},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+3 5+3 | pc+3 5+1,0+1 | ix+d 6+3 | ix+d 5+1 |
        //   ix+d 0+3 = 58
        {"RLC (IX+5)", {0xdd, 0xcb, 0x05, 0x06}, lower, {{reg::ix, 0x6800}}, 14335, 58},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+3 5+3 | pc+3 5+1,0+1 | iy+d 6+3 | iy+d 5+1 |
        //   iy+d 0+3 = 58
        {"SET 0,(IY+5)", {0xfd, 0xcb, 0x05, 0xc6}, lower, {{reg::iy, 0x6800}}, 14335, 58},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+3 5+3 | pc+3 5+1,0+1 | ix+d 6+3 | ix+d 5+1 = 55
        {"BIT 0,(IX+5)", {0xdd, 0xcb, 0x05, 0x46}, lower, {{reg::ix, 0x6800}}, 14335, 55},
        // 14327: pc 4 | pc+1 4 | pc+2 3 | pc+3 3 | pc+3 2 | ix+d 6+3 | ix+d 5+1 | ix+d 0+3 = 34
        {"RLC (IX+5), upper", {0xdd, 0xcb, 0x05, 0x06}, upper, {{reg::ix, 0x6800}}, 14327, 34},
        // Its opcode at 0x4000, d below it: the two T-states hold the opcode's address.
        // 14332: pc 4 | pc+1 4 | pc+2 3 | pc+3 6+3 | pc+3 5+1,0+1 | ix+d 6+3 | ix+d 5+1 |
        //   ix+d 0+3 = 45
        {"RLC (IX+5), its opcode at 0x4000",
         {0xdd, 0xcb, 0x05, 0x06},
         0x3ffd,
         {{reg::ix, 0x6800}},
         14332,
         45},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 | ix+d 4+1 |
        //   ix+d 0+3 = 58
        {"INC (IX+5)", {0xdd, 0x34, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 58},
        // 14327: pc 4 | pc+1 4 | pc+2 3 | pc+2 5 | iy+d 6+3 | iy+d 5+1 | iy+d 0+3 = 34
        {"DEC (IY+5)", {0xfd, 0x35, 0x05}, upper, {{reg::iy, 0x6800}}, 14327, 34},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+3 5+3 | pc+3 5+1,0+1 | ix+d 3 = 43
        {"LD (IX+5),n", {0xdd, 0x36, 0x05, 0x99}, lower, {{reg::ix, 0x9000}}, 14335, 43},
        // 14327: pc 4 | pc+1 4 | pc+2 3 | pc+3 3 | pc+3 2 | iy+d 6+3 = 25
        {"LD (IY+5),n, upper", {0xfd, 0x36, 0x05, 0x99}, upper, {{reg::iy, 0x6800}}, 14327, 25},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 = 50
        {"LD B,(IX+5)", {0xdd, 0x46, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 = 50
        {"LD A,(IX+5)", {0xdd, 0x7e, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | iy+d 0+3 = 50
        {"LD H,(IY+5)", {0xfd, 0x66, 0x05}, lower, {{reg::iy, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 = 50
        {"ADD A,(IX+5)", {0xdd, 0x86, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 = 50
        {"CP (IX+5)", {0xdd, 0xbe, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | iy+d 0+3 = 50
        {"SUB (IY+5)", {0xfd, 0x96, 0x05}, lower, {{reg::iy, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 = 50
        {"LD (IX+5),B", {0xdd, 0x70, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | ix+d 0+3 = 50
        {"LD (IX+5),A", {0xdd, 0x77, 0x05}, lower, {{reg::ix, 0x6800}}, 14335, 50},
        // 14335: pc 6+4 | pc+1 4+4 | pc+2 4+3 | pc+2 5+1,0+1,6+1,0+1,6+1 | iy+d 0+3 = 50
        {"LD (IY+5),H", {0xfd, 0x74, 0x05}, lower, {{reg::iy, 0x6800}}, 14335, 50},
    });
}

TEST(Timing, TheTStatesAfterTheLastAccessWait)
{
    // Internal T-states that end an instruction hold the last address on the bus: I and R after
    // a fetch (INC rr, LD SP,HL, ADD HL,rr, SBC HL,rr, LD A,I), the displacement of a taken JR,
    // DE for LDIR and LDDR (two, and five more when they repeat), HL for CPIR and CPDR (five,
    // and five more).
    expecttimes({
        // 14331: pc 4 | ir 6+1,0+1 = 12
        {"INC BC", {0x03}, upper, {{reg::i, 0x40}}, 14331, 12},
        // 14331: pc 4 | ir 6+1,0+1 = 12
        {"DEC SP", {0x3b}, upper, {{reg::i, 0x40}}, 14331, 12},
        // 14331: pc 4 | ir 6+1,0+1 = 12
        {"LD SP,HL", {0xf9}, upper, {{reg::i, 0x40}}, 14331, 12},
        // 14331: pc 4 | ir 6+1,0+1,6+1,0+1,6+1,0+1,6+1 = 35
        {"ADD HL,BC", {0x09}, upper, {{reg::i, 0x40}}, 14331, 35},
        // 14331: pc 4 | ir 6+1,0+1,6+1,0+1,6+1,0+1,6+1 = 35
        {"ADD HL,SP", {0x39}, upper, {{reg::i, 0x40}}, 14331, 35},
        // 14327: pc 4 | pc+1 4 | ir 6+1,0+1,6+1,0+1,6+1,0+1,6+1 = 39
        {"ADD IX,DE", {0xdd, 0x19}, upper, {{reg::i, 0x40}}, 14327, 39},
        // 14327: pc 4 | pc+1 4 | ir 6+1,0+1 = 16
        {"LD SP,IY", {0xfd, 0xf9}, upper, {{reg::i, 0x40}}, 14327, 16},
        // 14327: pc 4 | pc+1 4 | ir 6+1,0+1,6+1,0+1,6+1,0+1,6+1 = 39
        {"SBC HL,BC", {0xed, 0x42}, upper, {{reg::i, 0x40}}, 14327, 39},
        // 14327: pc 4 | pc+1 4 | ir 6+1 = 15
        {"LD A,I", {0xed, 0x57}, upper, {{reg::i, 0x40}}, 14327, 15},
        // 14335: pc 6+4 | pc+1 4+3 | pc+1 5+1,0+1,6+1,0+1,6+1 = 39
        {"JR", {0x18, 0x00}, lower, {}, 14335, 39},
        // 14335: pc 6+4 | pc+1 4+3 | pc+1 5+1,0+1,6+1,0+1,6+1 = 39
        {"JR NZ, taken", {0x20, 0x00}, lower, {}, 14335, 39},
        // 14335: pc 6+4 | pc+1 4+3 = 17
        {"JR Z, not taken", {0x28, 0x00}, lower, {}, 14335, 17},
        // 14327: pc 4 | pc+1 4 | hl 3 | de 3+3 | de 5+1,0+1 | de 6+1,0+1,6+1,0+1,6+1 = 47
        {"LDIR, repeating", {0xed, 0xb0}, upper, {{reg::de, 0x6800}, {reg::bc, 2}}, 14327, 47},
        // 14327: pc 4 | pc+1 4 | hl 3 | de 3+3 | de 5+1,0+1 = 24
        {"LDIR, its last", {0xed, 0xb0}, upper, {{reg::de, 0x6800}, {reg::bc, 1}}, 14327, 24},
        // 14327: pc 4 | pc+1 4 | hl 3 | de 3+3 | de 5+1,0+1 | de 6+1,0+1,6+1,0+1,6+1 = 47
        {"LDDR, repeating", {0xed, 0xb8}, upper, {{reg::de, 0x6800}, {reg::bc, 2}}, 14327, 47},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1,0+1,6+1,0+1,6+1 | hl 0+1,6+1,0+1,6+1,0+1 = 56
        {"CPIR, repeating",
         {0xed, 0xb1},
         upper,
         {{reg::hl, 0x6800}, {reg::bc, 2}, {reg::af, 0x0100}},
         14327,
         56},
        // 14327: pc 4 | pc+1 4 | hl 6+3 | hl 5+1,0+1,6+1,0+1,6+1 = 39
        {"CPDR, found", {0xed, 0xb9}, upper, {{reg::hl, 0x6800}, {reg::bc, 2}}, 14327, 39},
        // 14335: pc 6+4 = 10
        {"HALT", {0x76}, lower, {}, 14335, 10},
    });
}

// Instructions run one after another from T-state start: the T-states of each.
TEST(Timing, WhatOneInstructionLeavesTheNextOnTheBus)
{
    const struct {
        const char *what;
        std::vector<unsigned char> code;
        unsigned at;
        std::vector<setting> regs;
        long start;
        std::vector<int> tstates;
    } runs[] = {
        // LD I,A: its own T-state with I as it was (0), the refresh of INC BC after it with
        // 0x40: 14322: pc 4 | pc+1 4 | ir 1 = 9, then 14331: pc 4 | ir 6+1,0+1 = 12.
        {"LD I,A to 0x40, then INC BC",
         {0xed, 0x47, 0x03},
         upper,
         {{reg::af, 0x4000}},
         14322,
         {9, 12}},
        // A halted Z80 fetches the HALT again and again, each fetch waiting:
        // 14335: pc 6+4 = 10, 14345: pc 4+4 = 8, 14353: pc 4+4 = 8.
        {"HALT, then halted", {0x76}, lower, {}, 14335, {10, 8, 8}},
    };
    spectrum zx;
    ASSERT_TRUE(zx);
    for (const auto &run : runs) {
        SCOPED_TRACE(run.what);
        placeat(zx, run.start, run.at, run.code, run.regs);
        for (const int tstates : run.tstates)
            EXPECT_EQ(zx.step().tstates, tstates);
    }
}

TEST(Timing, TheInterruptsAcknowledgeTakesSevenTStatesBeforeItsPushes)
{
    // As Fuse takes the interrupt: 7 T-states, PC pushed (3 and 3), and in IM 2 the vector read
    // from I * 256 + 0xff (3 and 3): 13 T-states and 19. The ULA makes none of them wait, this
    // early in the frame; SP in the attributes shows when each push ends, as the machine notes
    // the T-state of a change to the screen.
    spectrum zx;
    ASSERT_TRUE(zx);
    for (const unsigned im : {1u, 2u}) {
        SCOPED_TRACE(im);
        placeat(zx, 0, 0x8123, {}, {{reg::sp, 0x5802}, {reg::im, im}, {reg::i, 0x40}});
        z80regs r = zx.regs();
        r.iff1 = r.iff2 = true;
        zx.setregs(r);
        const long start = zx.tstate();
        const stepped s = zx.step();
        EXPECT_TRUE(s.interrupt);
        EXPECT_EQ(s.tstates, im == 1 ? 13 : 19);
        const framechanges &changes = zx.changesnow();
        ASSERT_EQ(changes.n, 2u);
        EXPECT_EQ(changes.change[0].at, 0x5801 - screenstart); // PC's high byte, 0x81
        EXPECT_EQ(changes.change[0].t - start, 10);
        EXPECT_EQ(changes.change[1].at, 0x5800 - screenstart); // its low byte, 0x23
        EXPECT_EQ(changes.change[1].t - start, 13);
    }
}

} // namespace
