// A snapshot as a run starts from, in any format the companions take, and the machine saved in one.
#ifndef TAVRIK_SNAPSHOT_H
#define TAVRIK_SNAPSHOT_H

#include <array>
#include <string>
#include <vector>

#include "result.h"
#include "sna.h"
#include "spectrum.h"

// The formats: the 48K SNA, read and written by the project's own code
// (snafile.h), and the .z80 and .szx that emulators save, read and written
// through libspectrum, the library of the Fuse emulator.
enum class snapformat { sna, z80, szx };

// A format's entry: the extension that names a file of it.
struct snapformatentry {
    snapformat format;
    const char *extension;
};
inline constexpr snapformatentry snapformats[] = {
    {snapformat::sna, ".sna"},
    {snapformat::z80, ".z80"},
    {snapformat::szx, ".szx"},
};

// ".sna, .z80 or .szx", from the table.
std::string snapextensions();

// The machine as a .z80 or .szx holds it: its RAM and registers, the ULA's
// last write, and where it stands in its frame, in the machine's T-states
// (those of spectrum.h, which count from where a loader starts a snapshot).
struct heldmachine {
    std::array<unsigned char, imglen> ram; // addresses 16384 to 65535
    z80regs regs;
    unsigned ula = 0;      // the byte last written to the ULA: the border in bits 0-2
    long tstate = 0;       // 0 to 69887
    bool answered = false; // the frame's INT answered: its interrupt taken, or passed by
    bool afterei = false;  // no interrupt before the next instruction
    bool halted = false;   // at a HALT (PC stands at it, as the Z80 holds it)
    bool issue2 = false;   // an issue 2 board, which a .z80 can say
};

// INT held and not answered (or to be looked at again after an EI), IFF1
// set: the Z80 takes the interrupt before its next instruction, or after it
// where an EI was the last.
bool interruptdue(const heldmachine &m);

// A snapshot read from its file: a SNA's bytes as they stand, or the machine
// of a .z80 or .szx.
struct snapshot {
    snapformat format = snapformat::sna;
    std::array<unsigned char, snalen> sna;
    heldmachine held;
};

// The RAM that s holds, addresses 16384 to 65535 (imglen bytes), as it
// loads (a SNA's program counter still on its stack).
const unsigned char *snapshotram(const snapshot &s);

// Where startsnapshot starts the machine in its frame when told nothing
// else: where the file says, a SNA at T-state 0.
constexpr long fileat = -1;

// Starts zx from s on rom (null for a blank one) as an emulator loads it:
// a SNA as loadsna does, a .z80 or .szx at the T-state it holds with its
// interrupt as it stood, so that a machine saved at a stop goes on as it
// would have. At T-state at of its frame instead when at is not fileat
// (callat, for a routine called on its own), its interrupt not yet taken.
void startsnapshot(const snapshot &s, const unsigned char *rom, spectrum &zx, long at = fileat);

// Whether the name ends in the extension of format f, in any case.
bool namedas(const char *name, snapformat f);

// The format that the name of a file to save says, by its extension in
// any case ("-", standard output, a SNA). Fails, naming nothing, for a name
// of none.
result saveformat(const char *name, snapformat *f);

// zx as it stands saved as a snapshot of format f, the file's bytes in
// *bytes. Fails, naming nothing, where that format cannot hold the machine
// so that it goes on as it would have.
result savesnapshot(const spectrum &zx, snapformat f, std::vector<unsigned char> *bytes);

#endif
