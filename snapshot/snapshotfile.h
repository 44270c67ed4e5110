// The snapshot file a run starts from: read whole, its format told by its content, or refused.
#ifndef TAVRIK_SNAPSHOTFILE_H
#define TAVRIK_SNAPSHOTFILE_H

#include "result.h"
#include "snapshot.h"

// The largest snapshot file read: a 48K one is some 49 KB, and the largest
// of the machines libspectrum knows, a Pentagon 1024's, a megabyte.
constexpr std::size_t snapshotmost = 4 * 1024 * 1024;

// Reads the file name into *s. A file of a 48K SNA's length is one, read
// as readwhole reads it and refused where an emulator would refuse to run
// it (runnable's reason); any other is read by libspectrum, as
// reademulated reads it. Fails naming the file.
result readsnapshot(const char *name, snapshot *s);

#endif
