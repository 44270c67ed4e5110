// libspectrum's 48K RAM pages laid out by address, and its registers set on z80ex.
#include "snapread.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// The 16 KiB RAM pages of a 48K Spectrum, in address order from 16384.
constexpr int rampages[] = {5, 2, 0};
constexpr std::size_t pagelen = 16384;

const libspectrum_byte *data(const bytes &b)
{
    return reinterpret_cast<const libspectrum_byte *>(b.data());
}

} // namespace

// Callers must test snap before they use it: a wrong length or a failed read leaves it null, and
// the test failure recorded here does not stop them.
snapread readsnap(const bytes &file, const char *name)
{
    // The library is set up once, on the first call, and later calls go by that one result.
    static const bool ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    snapread r = {LIBSPECTRUM_ID_UNKNOWN, nullptr};
    EXPECT_TRUE(ready);
    // libspectrum misreads SNA files of lengths it does not know.
    EXPECT_EQ(file.size(), snalen);
    if (!ready || file.size() != snalen)
        return r;

    EXPECT_EQ(libspectrum_identify_file(&r.type, name, data(file), file.size()),
              LIBSPECTRUM_ERROR_NONE);
    r.snap.reset(libspectrum_snap_alloc());
    if (libspectrum_snap_read(r.snap.get(), data(file), file.size(), LIBSPECTRUM_ID_UNKNOWN,
                              name) != LIBSPECTRUM_ERROR_NONE) {
        ADD_FAILURE() << "libspectrum does not read " << name;
        r.snap.reset();
    }
    return r;
}

bytes ram48(libspectrum_snap *snap)
{
    bytes ram;
    for (int page : rampages) {
        const libspectrum_byte *p = libspectrum_snap_pages(snap, page);
        // A page the snapshot lacks becomes 16384 question marks, so the result stays 49152 bytes
        // long and later pages keep their place: with page 2 left out, page 0 would slide from
        // 49152 down to 32768.
        ram += p ? bytes(reinterpret_cast<const char *>(p), pagelen) : bytes(pagelen, '?');
    }
    return ram;
}

void startsnap(libspectrum_snap *s, const unsigned char *rom, spectrum &zx)
{
    zx.poweron(rom);
    const bytes ram = ram48(s);
    std::copy(ram.begin(), ram.end(), zx.mem + romlen);
    // A and F come apart but are set as one word: 0x12 and 0x34 give 0x1234.
    const auto pair = [](unsigned hi, unsigned lo) { return hi << 8 | lo; };
    z80regs r = {};
    r.af = pair(libspectrum_snap_a(s), libspectrum_snap_f(s));
    r.bc = libspectrum_snap_bc(s);
    r.de = libspectrum_snap_de(s);
    r.hl = libspectrum_snap_hl(s);
    r.af_ = pair(libspectrum_snap_a_(s), libspectrum_snap_f_(s));
    r.bc_ = libspectrum_snap_bc_(s);
    r.de_ = libspectrum_snap_de_(s);
    r.hl_ = libspectrum_snap_hl_(s);
    r.ix = libspectrum_snap_ix(s);
    r.iy = libspectrum_snap_iy(s);
    r.sp = libspectrum_snap_sp(s);
    r.pc = libspectrum_snap_pc(s);
    r.i = libspectrum_snap_i(s);
    r.r = libspectrum_snap_r(s);
    r.im = libspectrum_snap_im(s);
    r.iff1 = libspectrum_snap_iff1(s) != 0;
    r.iff2 = libspectrum_snap_iff2(s) != 0;
    zx.setregs(r);
    zx.setula(libspectrum_snap_out_ula(s)); // as Fuse loads it
}

const unsigned char *testrom()
{
    // Read once and kept to the program's end, so the pointer returned stays good from one test to
    // the next.
    static const bytes rom = [] {
        std::ifstream f(OPENSE_ROM, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(f), {});
    }();
    EXPECT_EQ(rom.size(), romlen) << OPENSE_ROM;
    // A file that is absent or of another length gives null, which startsnap takes as a blank ROM;
    // the check above has by then failed the test.
    return rom.size() == romlen ? reinterpret_cast<const unsigned char *>(rom.data()) : nullptr;
}
