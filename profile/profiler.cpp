// Which opcodes call, and what each step cost, from the machine's clock and its count.
#include "profiler.h"

#include <array>

namespace {

// What an opcode does to the call stack.
enum class stackop : unsigned char { none, call, ret, load };

// CALL, CALL cc and RST push a return address and jump; RET and RET cc
// take one; so do RETN and RETI and the ED opcodes that act as them. LD
// SP,nn, LD SP,HL (IX, IY) and LD SP,(nn) move the stack.
constexpr std::array<stackop, 256> baseops = [] {
    std::array<stackop, 256> t = {};
    t[0xcd] = stackop::call;
    t[0xc9] = stackop::ret;
    t[0x31] = stackop::load;
    t[0xf9] = stackop::load;
    for (unsigned op = 0xc0; op <= 0xf8; op += 8) {
        t[op] = stackop::ret;      // RET cc
        t[op + 4] = stackop::call; // CALL cc
        t[op + 7] = stackop::call; // RST
    }
    return t;
}();
constexpr std::array<stackop, 256> edops = [] {
    std::array<stackop, 256> t = {};
    for (unsigned op = 0x45; op <= 0x7d; op += 8)
        t[op] = stackop::ret; // ED 45, 4D, 55, ... 7D
    t[0x7b] = stackop::load;
    return t;
}();

// What the instruction at pc does to the call stack if it is taken: DD
// and FD before an unprefixed opcode change nothing of it.
stackop at(const spectrum &zx, unsigned pc)
{
    unsigned op = zx.mem[pc];
    if (op == 0xed)
        return edops[zx.mem[(pc + 1) & 0xffffu]];
    if (op == 0xdd || op == 0xfd)
        op = zx.mem[(pc + 1) & 0xffffu];
    return baseops[op];
}

} // namespace

void profiler::begin(profile *p, const spectrum &zx, const stops &stop)
{
    kept = p;
    clock = zx.clock();
    last = zx.pc();
    kept->start(last);
    if (stop.call) {
        kept->enter(stop.ret);
        kept->call(stop.ret, last, (stop.retsp - 2) & 0xffffu, stop.ret);
    }
}

stepped profiler::step(spectrum &zx)
{
    const unsigned long long now = zx.clock(), instructions = zx.instructions();
    if (now != clock) // a halted Z80's fetches, skipped
        kept->spend(last, {now - clock, 0});
    const unsigned pc = zx.pc(), sp = zx.sp();
    const stackop does = at(zx, pc);
    const stepped s = zx.step();
    clock = zx.clock();
    const cost c{clock - now, zx.instructions() - instructions};
    const unsigned to = zx.pc(), top = zx.sp();
    if (s.interrupt) {
        kept->call(pc, to, top, zx.peek16(top));
        kept->spend(to, c);
        return s;
    }
    if (c.instructions)
        last = pc;
    kept->spend(last, c);
    if (does == stackop::call && top == ((sp - 2) & 0xffffu)) {
        kept->call(pc, to, top, zx.peek16(top));
        return s;
    }
    kept->stackat(top, does == stackop::ret    ? stackmove::ret
                       : does == stackop::load ? stackmove::moved
                                               : stackmove::other);
    kept->moved(pc, to);
    return s;
}

void profiler::end(const spectrum &zx)
{
    if (zx.clock() != clock)
        kept->spend(last, {zx.clock() - clock, 0});
    clock = zx.clock();
    kept->finish();
}
