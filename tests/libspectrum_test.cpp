// Snapshots that tavrik writes, read back by libspectrum: a 48K SNA with the template's state.
#include <string>

#include "harness.h"
#include "snapread.h"

namespace {

using Reader = Folder;

// The SNA header of the template: a value of its own in every field.
//   I, HL', DE', BC', F' A', HL, DE, BC, IY, IX, IFF2 (bit 2), R, F A, SP, IM, border
const unsigned char header[headlen] = {0x11, 0x33, 0x22, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99,
                                       0xbb, 0xaa, 0xdd, 0xcc, 0xf0, 0xee, 0x57, 0x13, 0x68,
                                       0x24, 0x04, 0x5a, 0x3c, 0xc3, 0x00, 0xf0, 0x02, 0x05};
constexpr std::size_t sp = 0xf000;
constexpr std::size_t ramaddr = 16384;

bytes snaptemplate()
{
    bytes ram = pattern(snalen - headlen, 3);
    ram[sp - ramaddr] = 0x00; // the saved program counter, 32768, on the stack
    ram[sp - ramaddr + 1] = static_cast<char>(0x80);
    return bytes(reinterpret_cast<const char *>(header), headlen) + ram;
}

unsigned word(const bytes &b, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return unsigned{static_cast<unsigned char>(b[i])}; };
    return byte(at) | byte(at + 1) << 8;
}

TEST_F(Reader, ReadsTheTemplateStateAndTheObjectInRam)
{
    const struct {
        std::size_t addr, len;
    } cases[] = {
        {16384, 1000},      // the first byte of RAM
        {32768, 4096},      // the usual place
        {sp - 10, 100},     // over the saved program counter
        {65536 - 777, 777}, // up to the last byte of RAM
        {65536, 0},         // nothing behind the image
    };
    const bytes tpl = snaptemplate();
    put("image.sna", tpl);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.addr) + " + " + std::to_string(c.len));
        const bytes obj = pattern(c.len, static_cast<unsigned>(c.addr));
        put("prog.bin", obj);
        ASSERT_EQ(run({"prog.bin", std::to_string(c.addr)}).status, 0);

        const bytes want = expected(tpl, obj, headlen + c.addr - ramaddr).substr(headlen);
        snapread r = readsnap(get("prog.sna"), "prog.sna");
        ASSERT_TRUE(r.snap);
        libspectrum_snap *s = r.snap.get();
        EXPECT_EQ(r.type, LIBSPECTRUM_ID_SNAPSHOT_SNA);
        EXPECT_EQ(libspectrum_snap_machine(s), LIBSPECTRUM_MACHINE_48);
        EXPECT_EQ(ram48(s), want);

        EXPECT_EQ(libspectrum_snap_i(s), 0x11);
        EXPECT_EQ(libspectrum_snap_hl_(s), 0x2233);
        EXPECT_EQ(libspectrum_snap_de_(s), 0x4455);
        EXPECT_EQ(libspectrum_snap_bc_(s), 0x6677);
        EXPECT_EQ(libspectrum_snap_f_(s), 0x88);
        EXPECT_EQ(libspectrum_snap_a_(s), 0x99);
        EXPECT_EQ(libspectrum_snap_hl(s), 0xaabb);
        EXPECT_EQ(libspectrum_snap_de(s), 0xccdd);
        EXPECT_EQ(libspectrum_snap_bc(s), 0xeef0);
        EXPECT_EQ(libspectrum_snap_iy(s), 0x1357);
        EXPECT_EQ(libspectrum_snap_ix(s), 0x2468);
        EXPECT_EQ(libspectrum_snap_iff2(s), 1);
        EXPECT_EQ(libspectrum_snap_r(s), 0x5a);
        EXPECT_EQ(libspectrum_snap_f(s), 0x3c);
        EXPECT_EQ(libspectrum_snap_a(s), 0xc3);
        EXPECT_EQ(libspectrum_snap_im(s), 2);
        EXPECT_EQ(libspectrum_snap_out_ula(s) & 7, 5);
        // The loader pops the program counter from the stack, wherever the
        // object left it.
        EXPECT_EQ(libspectrum_snap_sp(s), sp + 2);
        EXPECT_EQ(libspectrum_snap_pc(s), word(want, sp - ramaddr));
    }
}

} // namespace
