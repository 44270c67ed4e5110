// Snapshots read back with libspectrum, the library the Fuse emulator loads them with.
#ifndef TAVRIK_TESTS_SNAPREAD_H
#define TAVRIK_TESTS_SNAPREAD_H

#include <libspectrum.h>

#include <memory>

#include "harness.h"

struct snapfree {
    void operator()(libspectrum_snap *s) const
    {
        libspectrum_snap_free(s);
    }
};
using snapptr = std::unique_ptr<libspectrum_snap, snapfree>;

// What libspectrum makes of the bytes of a file named name: the type it
// identifies and the snapshot it reads (empty, with a test failure, when it
// refuses them). Only one 48K snapshot's length is handed to it.
struct snapread {
    libspectrum_id_t type;
    snapptr snap;
};
snapread readsnap(const bytes &file, const char *name);

// The 48K RAM, addresses 16384..65535, as the snapshot holds it.
bytes ram48(libspectrum_snap *snap);

#endif
