// Fast loading: a block at the ROM's own timing loaded at once when the ROM's LD-BYTES starts.
#ifndef TAVRIK_FASTLOAD_H
#define TAVRIK_FASTLOAD_H

#include "deck.h"
#include "spectrum.h"

constexpr unsigned ldbytes = 0x0556;    // LD-BYTES, where a 48K ROM loads a block
constexpr unsigned ldbytesret = 0x05e2; // its RET, once the block is in

// The pilot pulses the ROM saves before a header (a flag below 128) and
// before data, as libspectrum plays a ROM block.
constexpr unsigned long headerpilots = 8063, datapilots = 3223;

// Makes zx load at once, each time its ROM's LD-BYTES starts, the block
// that the tape in deck plays next, when the ROM would load it whole: a
// ROM block (a TAP's, a TZX's standard speed block) whose pilot tone has
// not ended, of the flag and length asked for (A, and DE + 2 with the flag
// and the parity byte), loaded rather than verified (the carry set). Its
// bytes are laid in from IX; the registers, the flags, the border and the
// stack below SP are as the ROM's own loop leaves them at its RET (0x05E2,
// the same in Sinclair's ROM and in OpenSE BASIC), the parity's verdict
// with them; only R and the time differ. The tape moves on to the block's
// end, where its pause begins, its level as the pulses would have left it.
// Any other block, or a loader of the program's own, plays at its speed.
void fastload(spectrum &zx, tapedeck &deck);

#endif
