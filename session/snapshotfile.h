// The snapshot file tavrik-run runs: read whole, or refused with its size.
#ifndef TAVRIK_SNAPSHOTFILE_H
#define TAVRIK_SNAPSHOTFILE_H

#include <string>

#include "sna.h"

// Reads the file name into sna. False with the reason in *why, as readwhole gives it.
bool readsnapshot(const char *name, unsigned char sna[snalen], std::string *why);

#endif
