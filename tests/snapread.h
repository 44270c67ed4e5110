// Snapshots read back with libspectrum, Fuse's own library, and started on the machine.
#ifndef TAVRIK_TESTS_SNAPREAD_H
#define TAVRIK_TESTS_SNAPREAD_H

#include <libspectrum.h>

#include <memory>

#include "harness.h"
#include "spectrum.h"
#include "testrom.h"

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

// Starts zx from the snapshot as a loader does: powered on with the ROM rom
// (null: a blank one), the snapshot's RAM and registers, the program counter
// and SP as libspectrum gives them (popped from the stack), IFF1 as IFF2.
void startsnap(libspectrum_snap *snap, const unsigned char *rom, spectrum &zx);

#endif
