// The benchmark's yardstick for tavrik-run: z80ex alone running a snapshot's frames, no ULA timing.
#include <z80ex.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "readwhole.h"
#include "romfile.h"
#include "snafile.h"

namespace {

// Memory and ports as plain as they come: the ROM takes no writes, ports read 0xff.
unsigned char mem[memlen];

Z80EX_BYTE memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *)
{
    return mem[addr];
}
void memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *)
{
    if (addr >= romlen)
        mem[addr] = value;
}
Z80EX_BYTE portread(Z80EX_CONTEXT *, Z80EX_WORD, void *)
{
    return 0xff;
}
void portwrite(Z80EX_CONTEXT *, Z80EX_WORD, Z80EX_BYTE, void *) {}
Z80EX_BYTE intvector(Z80EX_CONTEXT *, void *)
{
    return 0xff;
}

int fail(const std::string &why)
{
    std::fprintf(stderr, "bareloop: %s\n", why.c_str());
    return 1;
}

} // namespace

// bareloop FRAMES SNA: runs FRAMES frames of the snapshot, on the ROM Fuse would use.
int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long frames = argc == 3 ? std::strtoul(argv[1], &end, 10) : 0;
    if (argc != 3 || end == argv[1] || *end != '\0')
        return fail("usage: bareloop FRAMES SNA");
    static unsigned char rom[romlen], sna[snalen];
    const std::string romname = findrom(std::getenv("HOME"));
    if (romname.empty())
        return fail(norom());
    result read = readrom(romname.c_str(), rom);
    if (read)
        read = readwhole(argv[2], sna, snalen, "48K SNA");
    if (!read)
        return fail(read.why());
    // The snapshot loaded as tavrik-run loads it, then handed to a bare Z80.
    static spectrum zx;
    if (!zx)
        return fail("no memory for the Z80");
    loadsna(sna, rom, zx);
    std::memcpy(mem, zx.mem, memlen);
    const z80regs r = zx.regs();
    Z80EX_CONTEXT *cpu = z80ex_create(memread, nullptr, memwrite, nullptr, portread, nullptr,
                                      portwrite, nullptr, intvector, nullptr);
    if (!cpu)
        return fail("no memory for the Z80");
    const struct {
        Z80_REG_T reg;
        unsigned value;
    } regs[] = {{regAF, r.af},     {regBC, r.bc},      {regDE, r.de},       {regHL, r.hl},
                {regAF_, r.af_},   {regBC_, r.bc_},    {regDE_, r.de_},     {regHL_, r.hl_},
                {regIX, r.ix},     {regIY, r.iy},      {regSP, r.sp},       {regPC, r.pc},
                {regI, r.i},       {regR, r.r & 0x7f}, {regR7, r.r & 0x80}, {regIM, r.im},
                {regIFF1, r.iff1}, {regIFF2, r.iff2}};
    for (const auto &g : regs)
        z80ex_set_reg(cpu, g.reg, static_cast<Z80EX_WORD>(g.value));
    long t = 0;
    for (unsigned long f = 0; f < frames; ++f) {
        t += z80ex_int(cpu);
        while (t < frametstates)
            t += z80ex_step(cpu);
        t -= frametstates;
    }
    // What it ran to, so that no compiler can leave the loop out.
    const bool written = std::printf("PC=%04X\n", z80ex_get_reg(cpu, regPC)) > 0;
    z80ex_destroy(cpu);
    if (!written || std::fclose(stdout) != 0)
        return fail("standard output cannot be written");
    return 0;
}
