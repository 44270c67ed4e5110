// Where a Z80 instruction runs T-states of its own between two of its bus accesses, and the
// opcodes the machine must tell apart as they run.
#ifndef TAVRIK_CYCLES_H
#define TAVRIK_CYCLES_H

#include <array>
#include <cstddef>

// z80ex calls the machine back for every memory and port access of an
// instruction, in their order, but keeps to itself when the Z80 spends
// T-states between them: the ULA contends those too, by the address the
// Z80 holds on the bus (the last one it put there; I and R just after an
// opcode's fetch). The T-states after an instruction's last access are its
// whole length less what came before; the ones before a later access are
// these, from the Z80's documented machine cycles (Zilog's Z80 CPU User
// Manual, instruction by instruction), as Fuse's Z80 core places them
// (z80/opcodes_base.c, z80_cb.c, z80_ed.c, z80_ddfd.c and z80_ddfdcb.c),
// and as tests/timing_test.cpp checks them one opcode group at a time.
//
// An instruction's accesses are counted from 0, the first after the fetch
// of its opcode (a prefix and the CB of DD CB are fetched before it).
// The opcode tables: unprefixed, after CB, after ED, and after DD or FD,
// where CB stands for DD CB d and FD CB d, whose opcode follows d.
enum class opcodes : unsigned char { base, cb, ed, indexed, count };

struct gaps {
    unsigned char at[2];  // the accesses the internal T-states come before
    unsigned char len[2]; // how many come before each
    // EX (SP),HL writes SP+1, then SP; z80ex writes them the other way
    // round. The first of the two, or 0 (no access 0 is ever swapped).
    unsigned char swapped;
    bool oldi;    // LD I,A: the T-state after its fetch holds I as it was
    bool ei;      // EI: the Z80 looks at INT again after the next instruction
    bool any;     // any of the above
    opcodes next; // the table of the next fetch: another after a prefix
    unsigned before(unsigned access) const
    {
        return access == at[0] ? len[0] : access == at[1] ? len[1] : 0;
    }
};

// Every opcode's gaps, table by table, worked out as the program is built.
using opcodetables = std::array<std::array<gaps, 256>, static_cast<std::size_t>(opcodes::count)>;
extern const opcodetables opcodegaps;

inline const std::array<gaps, 256> &gapsof(opcodes table)
{
    return opcodegaps[static_cast<std::size_t>(table)];
}

#endif
