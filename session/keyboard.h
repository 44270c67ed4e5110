// The Spectrum's 40 keys by name, and where each stands in the ULA's keyboard matrix.
#ifndef TAVRIK_KEYBOARD_H
#define TAVRIK_KEYBOARD_H

#include <string_view>

#include "spectrum.h"

// A key: its name (caps for CAPS SHIFT, sym for SYMBOL SHIFT), its half-row
// and its bit in it, bit 0 the key at the half-row's outer end.
struct key {
    const char *name;
    unsigned row, bit;
};

constexpr unsigned keycount = 40;

// Every key, half-row by half-row, each half-row from bit 0 to bit 4.
extern const key keyboard[keycount];

// The key of that name (lower case), or null.
const key *findkey(std::string_view name);

// Holds k down on zx, until its keys are cleared.
void press(spectrum &zx, const key &k);

#endif
