// A call pushes the snapshot's program counter as its return address, which the run then watches
// for.
#include "setup.h"

#include "snafile.h"

result callable(unsigned sp)
{
    if (pushable(sp))
        return {};
    return result::failed("SP is " + std::to_string(sp) +
                          ": the return address cannot be pushed into RAM below it");
}

result setup(spectrum &zx, const std::vector<poke> &pokes, const std::vector<regvalue> &regs,
             long call, stops *stop)
{
    for (const poke &p : pokes)
        for (std::size_t i = 0; i < p.bytes.size(); ++i)
            zx.mem[p.addr + i] = p.bytes[i];
    z80regs r = zx.regs();
    for (const regvalue &v : regs)
        putreg(r, v);
    if (call >= 0) {
        // Called from where the snapshot stands: its program counter is the
        // return address, which the run watches for with SP as it was.
        if (const result can = callable(r.sp); !can)
            return can;
        stop->call = true;
        stop->ret = r.pc;
        stop->retsp = r.sp;
        r.sp = (r.sp - 2) & 0xffffu;
        zx.mem[r.sp] = static_cast<unsigned char>(lowbyte(r.pc));
        zx.mem[r.sp + 1] = static_cast<unsigned char>(highbyte(r.pc));
        r.pc = static_cast<unsigned>(call);
    }
    zx.setregs(r);
    return {};
}
