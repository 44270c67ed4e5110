// Where 48K BASIC keeps the system variables that the tools and the tests read.
#ifndef TAVRIK_SYSVARS_H
#define TAVRIK_SYSVARS_H

// Each is the address of a 16-bit variable, low byte first (FRAMES has a
// third byte above these two).
constexpr unsigned svchars = 23606;  // CHARS: the font, 256 bytes before its space
constexpr unsigned sverrsp = 23613;  // ERR_SP: where BASIC's error return stands on its stack
constexpr unsigned sveline = 23641;  // E_LINE: the line being typed
constexpr unsigned svframes = 23672; // FRAMES: the frames counted since power-on
constexpr unsigned svramtop = 23730; // RAMTOP: the last address of BASIC's machine stack

// The address the ROM keeps in IY while BASIC runs: its system variables' base.
constexpr unsigned sysvarsiy = 0x5c3a;

#endif
