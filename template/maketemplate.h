// The templates that tavrik links into: a Spectrum booted from its ROM, one that starts a program,
// a bare machine.
#ifndef TAVRIK_MAKETEMPLATE_H
#define TAVRIK_MAKETEMPLATE_H

#include "snapshot.h"
#include "spectrum.h"

/*
 * What a template puts in RAM, beyond the machine's own state. sp0 is the
 * SP that BASIC had when the template was saved, just below BASIC's machine
 * stack, which ends at RAMTOP (the system variable at 23730; 65367 after a
 * usual boot, with the user-defined graphics above it):
 *
 *   template        addresses              contents
 *   booted          sp0-2 .. sp0-1         the program counter, pushed as an
 *                                          emulator saves a snapshot
 *   --start ADDR    code .. sp0-1          the start-up code, codelen bytes:
 *                                          saves every register, calls ADDR,
 *                                          puts them back and goes on in BASIC
 *                   code-22 .. code-1      the registers it saves and the
 *                                          return address of its call; the
 *                                          stacked program counter (code)
 *                                          stands in the top two bytes
 *   --bare ADDR     ADDR-2 .. ADDR-1       ADDR, the program counter
 *
 * A --start template keeps code-22 .. RAMTOP for itself and BASIC (startuse);
 * the program's own stack grows down from code-22.
 */

// The machine runs this long from power-on before the template is saved:
// 3 s of Spectrum time, well past the start-up of a 48K ROM (which takes
// less than half a second), and then on to the next frame interrupt.
constexpr unsigned long bootframes = 150;

// The RAM a --start template keeps for its start-up code and BASIC's stack.
struct ramuse {
    unsigned low, high; // the first and the last address
};

// Powers zx on with the ROM rom and runs it, no key pressed, until BASIC
// waits at its start-up screen: bootframes frames, then on to the next
// moment when the frame interrupt is due and would be taken. False when the
// ROM does not get there as a 48K Spectrum's BASIC does (interrupt mode 1,
// interrupts on, IY at the system variables).
bool boot(spectrum &zx, const unsigned char *rom);

// The template of the booted machine zx, saved as an emulator saves it.
void bootsna(const spectrum &zx, unsigned char sna[snalen]);

// What a --start template of the booted machine zx keeps for itself.
ramuse startuse(const spectrum &zx);

// The template of the booted machine zx that starts the program at addr
// when it loads, and goes on in BASIC when the program returns. addr lies
// in RAM, outside startuse(zx).
void startsna(const spectrum &zx, unsigned addr, unsigned char sna[snalen]);

// The template of a machine that never booted: no ROM needed, interrupts
// off, a white screen, SP just below addr with addr on the stack.
// addr lies in bareaddrmin..65535.
constexpr unsigned bareaddrmin = imgaddr + 2;
void baresna(unsigned addr, unsigned char sna[snalen]);

#endif
