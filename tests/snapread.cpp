// Snapshots read back with libspectrum, the library the Fuse emulator loads them with.
#include "snapread.h"

namespace {

// The 16 KiB RAM pages of a 48K Spectrum, in address order from 16384.
constexpr int rampages[] = {5, 2, 0};
constexpr std::size_t pagelen = 16384;

const libspectrum_byte *data(const bytes &b)
{
    return reinterpret_cast<const libspectrum_byte *>(b.data());
}

} // namespace

snapread readsnap(const bytes &file, const char *name)
{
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
        ram += p ? bytes(reinterpret_cast<const char *>(p), pagelen) : bytes(pagelen, '?');
    }
    return ram;
}
