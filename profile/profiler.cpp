// Which opcodes call, return and move the stack, and the T-states between instructions.
#include "profiler.h"

#include <array>

namespace {

// What each opcode does to the call stack, unprefixed and after ED.
constexpr std::array<stackop, 256> baseops = [] {
    std::array<stackop, 256> t = {};
    t[0xcd] = stackop::call;
    t[0xc9] = stackop::ret;
    t[0x31] = stackop::load;
    t[0xf9] = stackop::load;
    t[0x33] = stackop::shift;
    t[0x3b] = stackop::shift;
    // Each row of eight holds all three: op 0xc8 fills C8, CC and CF.
    for (unsigned op = 0xc0; op <= 0xf8; op += 8) {
        t[op] = stackop::ret;      // RET cc
        t[op + 4] = stackop::call; // CALL cc
        t[op + 7] = stackop::call; // RST
    }
    for (unsigned op = 0xc1; op <= 0xf1; op += 0x10) {
        t[op] = stackop::shift;     // POP
        t[op + 4] = stackop::shift; // PUSH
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

} // namespace

stackop stackopat(const unsigned char *mem, unsigned pc)
{
    unsigned op = mem[pc];
    if (op == 0xed)
        return edops[mem[(pc + 1) & 0xffffu]];
    if (op == 0xdd || op == 0xfd)
        op = mem[(pc + 1) & 0xffffu];
    return baseops[op];
}

void profiler::begin(profile *p, const spectrum &machine, bool called)
{
    kept = p;
    zx = &machine;
    clock = zx->clock();
    last = zx->pc();
    moving = false;
    kept->start(last);
    if (called) {
        // The return address must already be on the stack; it doubles as the call's site.
        const unsigned sp = zx->sp(), ret = zx->peek16(sp);
        kept->call(ret, last, sp, ret, true);
    }
}

void profiler::waited(int tstates)
{
    // The clock already includes tstates, so began is where the step started: with clock 1000, now
    // 1023 and tstates 7, began is 1016, and the 16 before it go to last, as no instruction.
    const unsigned long long now = zx->clock(),
                             began = now - static_cast<unsigned long long>(tstates);
    if (began != clock)
        kept->spend(last, {began - clock, 0});
    clock = now;
}

void profiler::ran(const ranstep &s)
{
    waited(s.tstates);
    // A move is noted one instruction late, once its destination is known, and before this
    // instruction can end a frame and so change backto.
    if (moving)
        kept->moved(last, s.pc);
    last = s.pc;
    // Spent before any frame is pushed or popped, so a call's own cost stays out of its callee's
    // inclusive cost and a return's stays in.
    kept->spend(s.pc, {static_cast<unsigned long long>(s.tstates), 1});
    // Read once it has run: no instruction of these writes over its own bytes.
    const stackop does = stackopat(zx->mem, s.pc);
    const bool taken = s.branch != ranstep::fell;
    moving = true;
    if (does == stackop::call && taken) {
        const unsigned sp = zx->sp();
        kept->call(s.pc, zx->pc(), sp, zx->peek16(sp));
        moving = false;
    } else if (does != stackop::none || kept->unsettled()) {
        // While a frame is unsettled even an instruction that leaves SP alone comes here, as the
        // frame may end on it.
        kept->stackat(zx->sp(), does == stackop::ret && taken ? stackmove::ret
                                : does == stackop::load       ? stackmove::moved
                                                              : stackmove::other);
    }
}

void profiler::interrupted(unsigned pc, int tstates)
{
    waited(tstates);
    if (moving)
        kept->moved(last, pc);
    moving = false;
    const unsigned to = zx->pc(), sp = zx->sp();
    // The frame comes before the spend, unlike in ran, so that its inclusive cost takes in the
    // acknowledge.
    kept->call(pc, to, sp, zx->peek16(sp));
    kept->spend(to, {static_cast<unsigned long long>(tstates), 0});
}

void profiler::end()
{
    // Must precede finish, so that a last halt's T-states still count in the open frames.
    waited(0);
    moving = false;
    kept->finish();
}
