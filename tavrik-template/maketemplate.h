// The templates that tavrik links into: booted from a ROM, starting a program, or bare.
#ifndef TAVRIK_MAKETEMPLATE_H
#define TAVRIK_MAKETEMPLATE_H

#include "result.h"
#include "sna.h"
#include "spectrum.h"

/*
 * What a template puts in RAM, beyond the machine's own state. sp0 is the
 * SP that BASIC had when the template was saved, just below BASIC's machine
 * stack, which ends at RAMTOP (kept in the system variable svramtop; 65367
 * after a usual boot, with the user-defined graphics above it):
 *
 *   template        addresses              contents
 *   booted          sp0-2 .. sp0-1         the program counter, pushed as an
 *                                          emulator saves a snapshot
 *   --start ADDR    code .. sp0-1          the start-up code (50 bytes after
 *                                          a usual boot, 56 with --stack):
 *                                          saves every register, turns
 *                                          interrupts on, calls ADDR, puts
 *                                          the registers back and goes on in
 *                                          BASIC
 *                   code-20 .. code-1      the registers it saves; the
 *                                          stacked program counter (code)
 *                                          stands in the top two bytes
 *                   code-22 .. code-21     the return address of its call,
 *                                          but with --stack STACK, where it
 *                                          stands at STACK-2 .. STACK-1
 *   --bare ADDR     STACK-2 .. STACK-1     ADDR, the program counter; STACK
 *                                          is ADDR unless given
 *
 * A --start template keeps from the lowest of those bytes up to RAMTOP for
 * itself and BASIC (startkept); the program's own stack grows down from
 * below them, or from STACK-2.
 */

// The machine runs this long from power-on before the template is saved:
// 3 s of Spectrum time, well past the start-up of a 48K ROM (which takes
// less than half a second), and then on to the end of a frame at which
// interrupts are on.
constexpr unsigned long bootframes = 150;

struct addrrange {
    long first, last;
    bool holds(long addr) const
    {
        return addr >= first && addr <= last;
    }
};

// The program counter's two bytes, pushed just below a bare template's stack.
constexpr long pclen = 2;

// Where a program may start: in RAM; in a bare template not in its first
// two bytes either, whose stack could not hold the program counter.
constexpr addrrange startrange(bool bare)
{
    return {bare ? imgaddr + pclen : imgaddr, memlen - 1};
}

// Where a program's stack may start, an address pushed just below it: from
// the third byte of RAM to just past its top.
constexpr addrrange stackrange = {imgaddr + pclen, memlen};

// Whether the address pushed just below stack (a bare template's program
// counter, or the start-up code's return address) would lie on the start
// address: the program's first byte, linked there, would overwrite the
// one, and the other the program's first byte.
constexpr bool stackonstart(long start, long stack)
{
    return start >= stack - pclen && start < stack;
}

// Powers zx on with the ROM rom and runs it, no key pressed, until BASIC
// waits at its start-up screen: bootframes frames, and more until a frame
// ends with interrupts on, where a loader starts the template. Fails,
// naming nothing, when the ROM does not get there as a 48K Spectrum's BASIC
// does (interrupt mode 1, interrupts on, IY at the system variables).
result boot(spectrum &zx, const unsigned char *rom);

void bootsna(const spectrum &zx, unsigned char sna[snalen]);

// The RAM a --start template of the booted machine zx keeps for its
// start-up code and BASIC's machine stack, where no program may start, nor
// its stack push; stack is the program's own (-1: BASIC's).
addrrange startkept(const spectrum &zx, long stack);

// The template of the booted machine zx that starts the program at addr
// when it loads, interrupts on, with SP at stack (-1: BASIC's), and goes
// on in BASIC when the program returns. addr lies in startrange(false),
// outside startkept(zx, stack), and stack in stackrange, its return address
// outside that too and not stackonstart(addr, stack).
void startsna(const spectrum &zx, unsigned addr, long stack, unsigned char sna[snalen]);

// The template of a machine that never booted: no ROM needed, interrupts
// off, a white screen, the program counter addr pushed just below stack and
// SP pointing at it. addr lies in startrange(true), stack in stackrange,
// and not stackonstart(addr, stack).
void baresna(unsigned addr, unsigned long stack, unsigned char sna[snalen]);

#endif
