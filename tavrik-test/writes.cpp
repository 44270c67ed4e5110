// The ranges a bit for each byte, the stack followed by SP at each write.
#include "writes.h"

namespace {
// SP as a stack's top or bottom: 0 is the top of memory, which the first push writes below.
unsigned long stackend(unsigned sp)
{
    return sp == 0 ? memlen : sp;
}
} // namespace

void writeguard::begin(const writable &allowed, const spectrum &m, unsigned sp,
                       unsigned long long from)
{
    ranges.reset();
    for (const auto &[first, last] : allowed.ranges)
        for (unsigned addr = first; addr <= last; ++addr)
            ranges.set(addr);
    stack = allowed.stack;
    zx = &m;
    start = from;
    low = top = stackend(sp);
    caught = false;
    stray = {};
}

void writeguard::wrote(const memorywrite &w)
{
    if (caught)
        return;
    // SP above the top is a stack popped past where the run began, which
    // holds none of its bytes.
    if (const unsigned long sp = stackend(zx->sp()); sp < low)
        low = sp;
    if (ranges[w.addr] || (stack && w.addr >= low && w.addr < top))
        return;
    caught = true;
    stray = w;
    stray.clock -= start;
}
