// Before each step, its address looked up among the marked; a stub's RET put in and taken out.
#include "routines.h"

namespace {
constexpr unsigned char ret = 0xc9;
}

void routinewatch::begin(const testcase &c, watcher *inner)
{
    test = &c;
    next = inner;
    marked.reset();
    for (const stub &s : c.stubs)
        marked.set(s.at);
    for (const callcount &n : c.calls)
        marked.set(n.at);
    reached.assign(c.calls.size(), 0);
}

stepped routinewatch::step(spectrum &zx)
{
    const unsigned pc = zx.pc();
    // The interrupt, when the step takes it, runs no instruction (and the
    // session skips a halted Z80's fetches of its HALT, which start none).
    if (!marked[pc] || zx.interruptdue())
        return next->step(zx);
    for (std::size_t i = 0; i < test->calls.size(); ++i)
        if (test->calls[i].at == pc)
            ++reached[i];
    const stub *s = nullptr;
    for (const stub &each : test->stubs)
        if (each.at == pc)
            s = &each;
    if (!s)
        return next->step(zx);
    z80regs r = zx.regs();
    for (const regset &v : s->set)
        putreg(r, v.v);
    zx.setregs(r);
    // The RET is the stub's, none of the program's: what observes the
    // machine is told so.
    zx.stubbing(true);
    const unsigned char was = zx.mem[pc];
    zx.mem[pc] = ret;
    const stepped done = next->step(zx);
    zx.mem[pc] = was;
    zx.stubbing(false);
    return done;
}
