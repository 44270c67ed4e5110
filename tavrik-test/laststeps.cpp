// The ring written in turn, each step over the oldest; its lines made by the trace's own code.
#include "laststeps.h"

stepped laststeps::step(spectrum &zx)
{
    tracedstep &t = ring[count++ % kept];
    notestep(zx, &t);
    const stepped s = zx.step();
    t.after = zx.regs();
    return s;
}

std::string laststeps::lines(const symboltable *names) const
{
    std::string out;
    char line[tracelinemax];
    for (unsigned long long i = count > kept ? count - kept : 0; i < count; ++i)
        out.append(line, traceline(ring[i % kept], names, line));
    return out;
}
