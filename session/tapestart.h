// Where a run with a tape starts: BASIC booted and LOAD "" typed, or a snapshot; and its tape.
#ifndef TAVRIK_TAPESTART_H
#define TAVRIK_TAPESTART_H

#include <vector>

#include "deck.h"
#include "keys.h"
#include "result.h"
#include "sna.h"
#include "spectrum.h"

// How a tape's run begins: the keys it types before the run's own, and the
// clock() at which the tape starts.
struct tapestart {
    std::vector<keystep> keys;
    unsigned long long at = 0;
};

// The machine for a tape and no snapshot, into zx: BASIC booted on rom as
// tavrik-template boots it, started as its booted template loads, and the
// keys that type LOAD "" and Enter as that ROM takes them (the keyword
// from its key, as Sinclair's ROM has it, or spelled out, as OpenSE
// BASIC's is: a J typed first tells them apart). The tape starts as Enter
// goes down, as an emulator's loading does. Fails, naming nothing, as the
// boot fails.
result bootforload(spectrum &zx, const unsigned char *rom, tapestart *start);

// Puts the tape t into deck and starts it at start.at, playing into zx (one
// of its listeners, until taken away), loaded at once at each LD-BYTES when
// fast (fastload.h). Fails, naming nothing, when zx has no room for
// another listener.
result playtape(spectrum &zx, tapefile *t, const tapestart &start, bool fast, tapedeck *deck);

#endif
