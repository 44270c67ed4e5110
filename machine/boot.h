// The 48K ROM booted to BASIC's start-up screen: the machine that templates and tapes start from.
#ifndef TAVRIK_BOOT_H
#define TAVRIK_BOOT_H

#include "result.h"
#include "spectrum.h"

// The machine runs this long from power-on before it counts as booted:
// 3 s of Spectrum time, well past the start-up of a 48K ROM (which takes
// less than half a second), and then on to the end of a frame at which
// interrupts are on.
constexpr unsigned long bootframes = 150;

// What a boot that does not reach BASIC fails with.
constexpr const char notbasic[] = "BASIC does not start from it as from a 48K Spectrum's ROM";

// Powers zx on with the ROM rom and runs it, no key pressed, until BASIC
// waits at its start-up screen: bootframes frames, and more until a frame
// ends with interrupts on, where a loader starts a snapshot saved then.
// Fails, naming nothing, with notbasic when the ROM does not get there as
// a 48K Spectrum's BASIC does (interrupt mode 1, interrupts on, IY at the
// system variables).
result bootbasic(spectrum &zx, const unsigned char *rom);

#endif
