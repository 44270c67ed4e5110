// The snapshot file tavrik-run runs: read whole, or refused with its size.
#ifndef TAVRIK_SNAPSHOTFILE_H
#define TAVRIK_SNAPSHOTFILE_H

#include "result.h"
#include "sna.h"

// Reads the file name into sna, as readwhole does.
result readsnapshot(const char *name, unsigned char sna[snalen]);

#endif
