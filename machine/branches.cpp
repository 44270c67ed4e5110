// The conditional opcodes as a table of the unprefixed ones, each with the flag its condition
// tests.
#include "branches.h"

#include <array>

namespace {

constexpr unsigned dd = 0xdd, fd = 0xfd, ed = 0xed;

// An opcode's kind, and its condition: cc 0 to 7 of NZ, Z, NC, C, PO, PE,
// P, M, as bits 3 to 5 of JP cc, CALL cc and RET cc number them (JR cc
// has NZ, Z, NC and C only, as bits 3 and 4).
struct conditional {
    branchkind kind = branchkind::none;
    unsigned cc = 0;
};

constexpr std::array<conditional, 256> conditionals = [] {
    std::array<conditional, 256> t = {};
    t[0x10] = {branchkind::djnz, 0};
    for (unsigned cc = 0; cc < 4; ++cc)
        t[0x20 + cc * 8] = {branchkind::jr, cc};
    for (unsigned cc = 0; cc < 8; ++cc) {
        t[0xc0 + cc * 8] = {branchkind::ret, cc};
        t[0xc2 + cc * 8] = {branchkind::jp, cc};
        t[0xc4 + cc * 8] = {branchkind::call, cc};
    }
    return t;
}();

// The opcode that decides the instruction at pc: the byte after a DD or FD
// that the Z80 runs with it.
const conditional &opcodeat(const unsigned char *mem, unsigned pc)
{
    unsigned op = mem[pc & 0xffffu];
    if (op == dd || op == fd) {
        const unsigned next = mem[(pc + 1) & 0xffffu];
        if (next != dd && next != fd && next != ed)
            op = next;
    }
    return conditionals[op];
}

// The flag each condition tests, and whether it holds when the flag is set:
// Z (bit 6), C (bit 0), P/V (bit 2), S (bit 7).
constexpr struct {
    unsigned flag;
    bool set;
} tests[8] = {{0x40, false}, {0x40, true}, {0x01, false}, {0x01, true},
              {0x04, false}, {0x04, true}, {0x80, false}, {0x80, true}};

} // namespace

branchkind branchat(const unsigned char *mem, unsigned pc)
{
    return opcodeat(mem, pc).kind;
}

bool branchgoes(const unsigned char *mem, unsigned pc, unsigned f, unsigned b)
{
    const conditional &c = opcodeat(mem, pc);
    if (c.kind == branchkind::djnz)
        return (b & 0xffu) != 1;
    return ((f & tests[c.cc].flag) != 0) == tests[c.cc].set;
}
