// The machine's state as a 48K SNA snapshot, saved and loaded as an emulator saves and loads it.
#ifndef TAVRIK_SNAFILE_H
#define TAVRIK_SNAFILE_H

#include <string>

#include "sna.h"
#include "spectrum.h"

// Where address addr of RAM (imgaddr..65535) stands in the snapshot sna.
unsigned char *snaram(unsigned char sna[snalen], unsigned addr);

// Writes the byte b at address addr of the snapshot's RAM, as the Z80
// writes: addresses wrap round at 65536, and a write to the ROM is lost.
void snapoke(unsigned char sna[snalen], unsigned addr, unsigned b);

// Writes the header for the registers r and the border colour, and pushes
// the program counter on the stack in the snapshot's RAM, as an emulator
// saves a 48K SNA: the header's SP is r.sp - 2.
void saveregs(z80regs r, unsigned border, unsigned char sna[snalen]);

// The snapshot of the machine zx as it stands: its RAM, then its registers
// and border saved by saveregs; the program counter past the HALT when the
// Z80 is halted with its interrupt due, where the interrupt returns to.
void savesna(const spectrum &zx, unsigned char sna[snalen]);

// Why the machine zx cannot be saved as a 48K SNA, or "": the program counter
// is pushed at SP - 2 and SP - 1, which must lie in RAM (SP 16386 to 65535,
// or 0, which the push wraps to 65534).
std::string unsavable(const spectrum &zx);

// Why an emulator would refuse to run the snapshot sna, or "": its SP must
// leave the program counter to be popped from RAM (16384 to 65534), and its
// interrupt mode must be 0, 1 or 2.
std::string unrunnable(const unsigned char sna[snalen]);

// Starts zx from the snapshot sna as an emulator loads it: powered on with
// the ROM rom (romlen bytes; null for a blank one), the RAM from the image,
// the registers from the header, the program counter popped from the stack
// as RETN pops it (from SP and SP + 1, wrapping at 65536, from the ROM where
// they lie there; SP + 2 after), IFF1 and IFF2 both from the IFF2 bit, the
// border colour; the machine at the start of a frame. For a machine saved by
// savesna at a frame's start with its interrupt due, the loaded machine is
// the saved one, and goes on as it would have.
void loadsna(const unsigned char sna[snalen], const unsigned char *rom, spectrum &zx);

#endif
