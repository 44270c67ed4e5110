// The keys tavrik-run presses: key lists, typed text, and how long each press is held.
#ifndef TAVRIK_KEYS_H
#define TAVRIK_KEYS_H

#include <bitset>
#include <vector>

#include "keyboard.h"
#include "result.h"

// The keys held down at once in one press: bit i for keyboard[i].
using keypress = std::bitset<keycount>;

// The keys held down (none: every key up) for frames frames.
struct keystep {
    keypress keys;
    unsigned long frames;
};

// Appends to *steps the presses of list, each held and let go:
// space-separated presses, each a key name or names joined by '+' ("q",
// "caps+space"). Fails naming nothing.
result readkeys(const char *list, std::vector<keystep> *steps);

// Appends to *steps the presses that type text in BASIC's L mode: a
// capital with caps, a symbol with sym as the keyboard shows it, a line end
// ("\n" or the two characters \ and n) as enter. Fails, naming nothing,
// when no single press types a character.
result typetext(const char *text, std::vector<keystep> *steps);

// A press is held for holdframes frames, long enough for the ROM's keyboard
// scan at each frame interrupt to take it once, then all keys are up for
// upframes frames: 48K BASIC takes a key again only once it has been up for
// several scans (5 in Sinclair's ROM, 4 in OpenSE's), and a shifted and an
// unshifted press of one key are the same key to it. One frame of each
// would do for OpenSE; these leave a margin.
constexpr unsigned long holdframes = 2, upframes = 6;
constexpr unsigned long pressframes = holdframes + upframes;

unsigned long keyframes(const std::vector<keystep> &steps);

#endif
