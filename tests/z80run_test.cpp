// Programs assembled here, linked by tavrik into tavrik-template's templates, run on the machine.
#include <string>

#include "harness.h"
#include "snapread.h"

namespace {

constexpr long maxsteps = 10000000;

// Runs zx until the Z80 halts. Yields false when it never does.
bool runtohalt(spectrum &zx)
{
    for (long step = 0; step < maxsteps && !zx.halted(); ++step)
        zx.step();
    return zx.halted();
}

class Z80Run : public Folder {
  protected:
    // Makes a bare template that starts at addr, links the program there and
    // runs the snapshot, with a blank ROM, until it halts.
    void linkandrun(const fs::path &program, unsigned addr)
    {
        const std::string a = std::to_string(addr);
        ASSERT_EQ(exec(TEMPLATE_PATH, {"--bare", "--start", a}).status, 0);
        fs::copy_file(program, work / "prog.bin");
        outcome o = run({"prog.bin", a});
        ASSERT_EQ(o.status, 0) << o.out;
        snapread r = readsnap(get("prog.sna"), "prog.sna");
        ASSERT_TRUE(r.snap);
        ASSERT_TRUE(zx);
        startsnap(r.snap.get(), nullptr, zx);
        ASSERT_TRUE(runtohalt(zx)) << "the program never halts";
    }

    spectrum zx;
};

TEST_F(Z80Run, TheBundledExamplesAreTheirSources)
{
    for (const char *name : {"stripes.bin", "hello.bin"}) {
        SCOPED_TRACE(name);
        const fs::path kept = fs::path(EXAMPLE_SOURCE_DIR) / name;
        EXPECT_EQ(get(kept), get(fs::path(Z80_BUILD_DIR) / name));
        EXPECT_FALSE(get(kept).empty());
    }
}

TEST_F(Z80Run, StripesPaintsTheScreenAndTheBorder)
{
    linkandrun(Z80_BUILD_DIR "/stripes.bin", 32768);
    for (std::size_t row = 0; row < 24; ++row)
        for (std::size_t col = 0; col < 32; ++col)
            ASSERT_EQ(zx.mem[22528 + row * 32 + col], (row & 7) << 3) << row << "," << col;
    EXPECT_EQ(zx.border, 1u);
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
