// The .z80 and .szx snapshots through libspectrum: read into the machine they hold, written from
// it.
#ifndef TAVRIK_EMULATED_H
#define TAVRIK_EMULATED_H

#include <cstddef>
#include <vector>

#include "result.h"
#include "snapshot.h"

// libspectrum counts a snapshot's T-states from the frame's interrupt, as
// Fuse does, and Fuse offers the interrupt as its count passes 69888, at
// the frame's end; the machine's frame begins intat before the interrupt.
// So a count from 69664 stands before the machine's next interrupt; one of
// 69888 or more past a frame's end whose interrupt waits to be offered,
// which Fuse does first as it loads the file; one below 69664 past this
// frame's interrupt, which Fuse offers no more (but after an EI while INT
// is held), and which, with IFF1 set, it took or passed by.

// The count of a machine at tstate, whose interrupt is due: held, not yet
// taken, IFF1 set.
unsigned long emulatedtstates(long tstate, bool due);

// Where the count t stands in the machine's frame: *tstate, and whether
// the frame's interrupt is past (*answered). Fails, naming nothing, for a
// count past the frame after (139552 and more), which no machine reaches.
result machinetstate(unsigned long t, bool iff1, long *tstate, bool *answered);

// Reads the bytes of the file name, which are no SNA's, as the .z80 or
// .szx they are (told by their content, libspectrum's guess), into *s: a
// snapshot of a 48K Spectrum, its interrupt mode 0 to 2, its RAM whole.
// Fails naming the file: what it is when it is no .z80 or .szx (a tape),
// the machine it holds when that is no 48K Spectrum, or libspectrum's reason.
result reademulated(const std::vector<unsigned char> &file, const char *name, snapshot *s);

// m written as a file of format f (.z80, version 3, or .szx), compressed,
// into *bytes. Fails, naming nothing, where libspectrum cannot.
result writeemulated(const heldmachine &m, snapformat f, std::vector<unsigned char> *bytes);

#endif
