// libspectrum, the Fuse emulator's library, started once for the snapshots and the tapes.
#ifndef TAVRIK_SPECTRUMLIB_H
#define TAVRIK_SPECTRUMLIB_H

#include <string>

#include "result.h"

// Starts libspectrum the first time, its words on an error kept rather than
// printed on standard error, since a command tells a failure its own way
// (messages.h); its warnings are dropped, for a step that goes on has not
// failed. Then forgets what it said before, so that what it says next is
// of the step that follows. Fails, naming nothing, when it cannot start.
result readylibspectrum();

// What libspectrum said of its last error since readylibspectrum(), in its
// words ("tzx_read: unknown block type 0x5a"), or "".
const std::string &libspectrumsaid();

#endif
