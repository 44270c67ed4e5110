// A run of tavrik-run on the machine: the keys typed, the frames run, and the stop at a halt.
#ifndef TAVRIK_SESSION_H
#define TAVRIK_SESSION_H

#include <vector>

#include "keys.h"
#include "spectrum.h"

// Runs zx from the start of a frame through the steps of the keyboard,
// one after another from the first frame, and then frames more. With
// untilhalt it stops as soon as the Z80 halts with interrupts off, typing
// or not. Yields whether it stopped so.
bool runsession(spectrum &zx, const std::vector<keystep> &keys, unsigned long frames,
                bool untilhalt);

#endif
