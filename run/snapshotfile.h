// The snapshot file tavrik-run runs: read whole, or refused with its size.
#ifndef TAVRIK_SNAPSHOTFILE_H
#define TAVRIK_SNAPSHOTFILE_H

#include <string>

#include "sna.h"

// Reads the 48K SNA snapshot file name into sna. On failure yields false
// with the reason in *why: the system's, or the file's size when it is not
// that of a 48K SNA.
bool readsnapshot(const char *name, unsigned char sna[snalen], std::string *why);

#endif
