// The Z80's internal T-states that come before a later access, opcode by opcode, and the opcodes
// the machine tells apart.
#include "cycles.h"

namespace {

constexpr gaps none = {};

constexpr gaps one(unsigned access, unsigned len)
{
    gaps g = {};
    g.at[0] = static_cast<unsigned char>(access);
    g.len[0] = static_cast<unsigned char>(len);
    return g;
}

constexpr gaps two(unsigned access0, unsigned len0, unsigned access1, unsigned len1)
{
    gaps g = one(access0, len0);
    g.at[1] = static_cast<unsigned char>(access1);
    g.len[1] = static_cast<unsigned char>(len1);
    return g;
}

// The unprefixed opcodes, which DD and FD leave as they are unless they
// make them use (IX+d) or (IY+d).
constexpr gaps base(unsigned op)
{
    switch (op) {
    case 0x10: // DJNZ: a T-state with I and R on the bus before the displacement's read
        return one(0, 1);
    case 0x34: // INC (HL), DEC (HL): one between the read and the write
    case 0x35:
        return one(1, 1);
    case 0xe3: { // EX (SP),HL: one between its reads and its writes
        gaps g = one(2, 1);
        g.swapped = 2;
        return g;
    }
    case 0xcd: // CALL nn, and CALL cc taken: one after the address, before the pushes
        return one(2, 1);
    case 0xfb: { // EI (and DD EI, FD EI, the prefix dropped)
        gaps g = none;
        g.ei = true;
        return g;
    }
    default:
        break;
    }
    if ((op & 0xc7) == 0xc4) // CALL cc,nn
        return one(2, 1);
    // PUSH rr, RST n and RET cc: a T-state with I and R on the bus first.
    if ((op & 0xcf) == 0xc5 || (op & 0xc7) == 0xc7 || (op & 0xc7) == 0xc0)
        return one(0, 1);
    return none;
}

// After CB: the rotations, shifts, RES and SET of (HL) take one T-state
// between the read and the write (BIT has no write).
constexpr gaps cb(unsigned op)
{
    const bool hl = (op & 7) == 6, bit = (op & 0xc0) == 0x40;
    return hl && !bit ? one(1, 1) : none;
}

constexpr gaps ed(unsigned op)
{
    switch (op) {
    case 0x47: { // LD I,A
        gaps g = none;
        g.oldi = true;
        return g;
    }
    case 0x67: // RRD, RLD: four between the read and the write
    case 0x6f:
        return one(1, 4);
    case 0xa2: // INI, IND, INIR, INDR, OUTI, OUTD, OTIR, OTDR: a T-state
    case 0xaa: // with I and R on the bus before the port's and memory's accesses
    case 0xb2:
    case 0xba:
    case 0xa3:
    case 0xab:
    case 0xb3:
    case 0xbb:
        return one(0, 1);
    default:
        return none;
    }
}

// After DD CB or FD CB, once the displacement and the opcode are read: two
// T-states before (IX+d) is read, one before it is written.
constexpr gaps indexedcb = two(2, 2, 3, 1);

// After DD or FD: (IX+d) takes five T-states to add the displacement, read
// as access 0; LD (IX+d),n reads n first and takes two.
constexpr gaps indexed(unsigned op)
{
    switch (op) {
    case 0xcb:
        return indexedcb;
    case 0x34: // INC (IX+d), DEC (IX+d): then one between the read and the write
    case 0x35:
        return two(1, 5, 2, 1);
    case 0x36: // LD (IX+d),n
        return one(2, 2);
    default:
        break;
    }
    const bool fromindex = (op & 0xc7) == 0x46 && op != 0x76; // LD r,(IX+d)
    const bool toindex = (op & 0xf8) == 0x70 && op != 0x76;   // LD (IX+d),r
    const bool arithmetic = (op & 0xc7) == 0x86;              // ADD A,(IX+d) to CP (IX+d)
    return fromindex || toindex || arithmetic ? one(1, 5) : base(op);
}

constexpr gaps ofopcode(opcodes table, unsigned op)
{
    switch (table) {
    case opcodes::base:
        return base(op);
    case opcodes::cb:
        return cb(op);
    case opcodes::ed:
        return ed(op);
    default:
        return indexed(op);
    }
}

// What a prefix leaves for the next fetch; CB after DD or FD is DD CB d,
// fetched whole in its step.
constexpr opcodes after(opcodes table, unsigned op)
{
    const bool prefixes = table == opcodes::base || table == opcodes::indexed;
    if (!prefixes)
        return opcodes::base;
    switch (op) {
    case 0xcb:
        return table == opcodes::base ? opcodes::cb : opcodes::base;
    case 0xed:
        return opcodes::ed;
    case 0xdd:
    case 0xfd:
        return opcodes::indexed;
    default:
        return opcodes::base;
    }
}

constexpr opcodetables tables()
{
    opcodetables t = {};
    for (std::size_t table = 0; table < t.size(); ++table)
        for (unsigned op = 0; op < 256; ++op) {
            gaps g = ofopcode(static_cast<opcodes>(table), op);
            g.any = g.len[0] != 0 || g.oldi || g.ei;
            g.next = after(static_cast<opcodes>(table), op);
            t[table][op] = g;
        }
    return t;
}

} // namespace

constexpr opcodetables opcodegaps = tables();
