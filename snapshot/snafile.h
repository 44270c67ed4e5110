// The machine's state as a 48K SNA snapshot, saved and loaded as an emulator saves and loads it.
#ifndef TAVRIK_SNAFILE_H
#define TAVRIK_SNAFILE_H

#include "result.h"
#include "sna.h"
#include "spectrum.h"

// Where RAM address addr (imgaddr..65535) stands in sna.
unsigned char *snaram(unsigned char sna[snalen], unsigned addr);

// Writes b at addr as the Z80 writes: addresses wrap round at 65536, and a
// write to the ROM is lost.
void snapoke(unsigned char sna[snalen], unsigned addr, unsigned b);

// Writes the header for r and border, pushing PC on the stack in the RAM as
// an emulator does: the header's SP is r.sp - 2.
void saveregs(z80regs r, unsigned border, unsigned char sna[snalen]);

// The snapshot of zx as it stands: its RAM, its registers and its border.
// Saved at a frame's start, it is the machine where a loader starts it,
// but for the T-states its last instruction ran past (0 to 22); saved
// within a frame, its phase in the frame is lost, as in any SNA.
void savesna(const spectrum &zx, unsigned char sna[snalen]);

// Whether a word pushed with SP at sp lands in RAM, at sp - 2 and sp - 1
// (sp 16386 to 65535, or 0, which the push wraps to 65534).
bool pushable(unsigned sp);

// Whether zx can be saved as a 48K SNA: the program counter is pushed below
// SP, which must be pushable. Fails, naming nothing, with why not.
result savable(const spectrum &zx);

// Whether an emulator would run sna: the program counter must be popped
// from RAM (SP 16384 to 65534), and the interrupt mode be 0 to 2. Fails,
// naming nothing, with why not.
result runnable(const unsigned char sna[snalen]);

// Starts zx from sna as an emulator loads it, at the start of a frame (224
// T-states before its interrupt, as Fuse starts it), on rom (null for a
// blank one): PC popped as RETN pops it, IFF1 and IFF2 both from the IFF2
// bit. A machine that savesna saved at a frame's start goes on as it would
// have, but for the T-states its last instruction ran past that start.
// At T-state at of its frame: 0 where a loader starts it, callat for a
// routine called on its own.
void loadsna(const unsigned char sna[snalen], const unsigned char *rom, spectrum &zx, long at = 0);

#endif
