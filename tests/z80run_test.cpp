// Programs assembled here, linked by tavrik and run by a Z80 core from the snapshot's state.
#include <z80ex.h>

#include <algorithm>
#include <array>
#include <string>

#include "harness.h"
#include "snapread.h"

namespace {

constexpr std::size_t romlen = 16384; // blank: the programs need nothing from the ROM
constexpr int frame = 69888;          // T-states between two interrupts of a 48K Spectrum
constexpr long maxsteps = 10000000;

// A 48K Spectrum as far as the programs see it: 64 KiB of memory whose ROM
// part is read-only, and the ULA's border colour on the even ports.
struct spectrum {
    std::array<unsigned char, 65536> mem{};
    int border = -1;
};

Z80EX_BYTE mread(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *user)
{
    return static_cast<spectrum *>(user)->mem[addr];
}

void mwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *user)
{
    if (addr >= romlen)
        static_cast<spectrum *>(user)->mem[addr] = value;
}

Z80EX_BYTE pread(Z80EX_CONTEXT *, Z80EX_WORD, void *)
{
    return 0xff;
}

void pwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *user)
{
    if (!(port & 1))
        static_cast<spectrum *>(user)->border = value & 7;
}

Z80EX_BYTE intread(Z80EX_CONTEXT *, void *)
{
    return 0xff;
}

// Starts the Z80 from a snapshot as a loader does (the program counter as
// popped from the stack, interrupts as IFF2 says), with an interrupt every
// frame, until it halts. Yields false when it never halts.
bool runsnap(libspectrum_snap *s, spectrum &zx)
{
    const bytes ram = ram48(s);
    std::copy(ram.begin(), ram.end(), zx.mem.begin() + romlen);
    Z80EX_CONTEXT *cpu =
        z80ex_create(mread, &zx, mwrite, &zx, pread, &zx, pwrite, &zx, intread, &zx);
    const auto pair = [](unsigned hi, unsigned lo) {
        return static_cast<Z80EX_WORD>(hi << 8 | lo);
    };
    z80ex_set_reg(cpu, regAF, pair(libspectrum_snap_a(s), libspectrum_snap_f(s)));
    z80ex_set_reg(cpu, regBC, libspectrum_snap_bc(s));
    z80ex_set_reg(cpu, regDE, libspectrum_snap_de(s));
    z80ex_set_reg(cpu, regHL, libspectrum_snap_hl(s));
    z80ex_set_reg(cpu, regAF_, pair(libspectrum_snap_a_(s), libspectrum_snap_f_(s)));
    z80ex_set_reg(cpu, regBC_, libspectrum_snap_bc_(s));
    z80ex_set_reg(cpu, regDE_, libspectrum_snap_de_(s));
    z80ex_set_reg(cpu, regHL_, libspectrum_snap_hl_(s));
    z80ex_set_reg(cpu, regIX, libspectrum_snap_ix(s));
    z80ex_set_reg(cpu, regIY, libspectrum_snap_iy(s));
    z80ex_set_reg(cpu, regI, libspectrum_snap_i(s));
    z80ex_set_reg(cpu, regR, libspectrum_snap_r(s));
    z80ex_set_reg(cpu, regR7, libspectrum_snap_r(s));
    z80ex_set_reg(cpu, regSP, libspectrum_snap_sp(s));
    z80ex_set_reg(cpu, regPC, libspectrum_snap_pc(s));
    z80ex_set_reg(cpu, regIM, libspectrum_snap_im(s));
    z80ex_set_reg(cpu, regIFF1, libspectrum_snap_iff1(s));
    z80ex_set_reg(cpu, regIFF2, libspectrum_snap_iff2(s));

    long tstates = 0;
    for (long step = 0; step < maxsteps && !z80ex_doing_halt(cpu); ++step) {
        tstates += z80ex_step(cpu);
        if (tstates >= frame) {
            tstates -= frame;
            tstates += z80ex_int(cpu);
        }
    }
    const bool halted = z80ex_doing_halt(cpu);
    z80ex_destroy(cpu);
    return halted;
}

class Z80Run : public Folder {
  protected:
    // Makes a template that starts at addr, links the program there and runs
    // the snapshot until it halts.
    void linkandrun(const fs::path &program, unsigned addr)
    {
        const std::string a = std::to_string(addr);
        ASSERT_EQ(exec(MKTEMPLATE_PATH, {"image.sna", a}).status, 0);
        fs::copy_file(program, work / "prog.bin");
        outcome o = run({"prog.bin", a});
        ASSERT_EQ(o.status, 0) << o.out;
        snapread r = readsnap(get("prog.sna"), "prog.sna");
        ASSERT_TRUE(r.snap);
        ASSERT_TRUE(runsnap(r.snap.get(), zx)) << "the program never halts";
    }

    spectrum zx;
};

TEST_F(Z80Run, TheBundledExampleIsItsSource)
{
    fs::path kept = EXAMPLE_SOURCE_DIR "/stripes.bin";
    EXPECT_EQ(get(kept), get(Z80_BUILD_DIR "/stripes.bin"));
    EXPECT_FALSE(get(kept).empty());
}

TEST_F(Z80Run, StripesPaintsTheScreenAndTheBorder)
{
    linkandrun(Z80_BUILD_DIR "/stripes.bin", 32768);
    for (std::size_t row = 0; row < 24; ++row)
        for (std::size_t col = 0; col < 32; ++col)
            ASSERT_EQ(zx.mem[22528 + row * 32 + col], (row & 7) << 3) << row << "," << col;
    EXPECT_EQ(zx.border, 1);
}

TEST_F(Z80Run, ChecksumCallsLoopsAndCopies)
{
    const unsigned char table[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 255};
    linkandrun(Z80_BUILD_DIR "/checksum.bin", 50000);
    EXPECT_EQ(zx.mem[60000], 76);
    for (std::size_t i = 0; i < sizeof table; ++i)
        EXPECT_EQ(zx.mem[60001 + i], table[i]) << i;
    // The stack the template set up, with the program counter popped off it.
    EXPECT_EQ(zx.mem[60100] | zx.mem[60101] << 8, 50000);
}

} // namespace
