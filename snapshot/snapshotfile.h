// The snapshot file a run starts from: read whole, or refused with its size or what an emulator
// refuses.
#ifndef TAVRIK_SNAPSHOTFILE_H
#define TAVRIK_SNAPSHOTFILE_H

#include "result.h"
#include "sna.h"

// Reads the file name into sna, as readwhole does, and refuses one an
// emulator would refuse to run (runnable's reason, the file named).
result readsnapshot(const char *name, unsigned char sna[snalen]);

#endif
