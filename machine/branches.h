// The Z80's conditional instructions, told by their bytes, and whether one's condition holds.
#ifndef TAVRIK_BRANCHES_H
#define TAVRIK_BRANCHES_H

// The instructions that go one of two ways: JR cc, JP cc, CALL cc, RET cc
// and DJNZ. None is prefixed, but a DD or FD before one (which no assembler
// writes) runs with it as one instruction: it is told through that prefix.
enum class branchkind { none, jr, jp, call, ret, djnz };

// What the instruction whose bytes start at mem[pc] is, mem being the
// whole 64 KiB the Z80 addresses.
branchkind branchat(const unsigned char *mem, unsigned pc);

// Whether the conditional instruction at mem[pc] goes (jumps, calls,
// returns) with F and B as given: for DJNZ, whether B is not 1, so that
// once decremented it is not 0.
bool branchgoes(const unsigned char *mem, unsigned pc, unsigned f, unsigned b);

#endif
