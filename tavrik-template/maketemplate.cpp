// The ROM booted on the machine and saved; a --start template's code assembled below BASIC's SP.
#include "maketemplate.h"

#include <cstring>
#include <initializer_list>

#include "screen.h"
#include "snafile.h"
#include "sysvars.h"

namespace {

// How long past bootframes the machine may run for BASIC to turn interrupts on.
constexpr unsigned long waitframes = 50;

constexpr unsigned char blackonwhite = 0x38; // an attribute: paper 7, ink 0
constexpr unsigned white = 7;

// The start-up code's pushes: ten register pairs, and the return address of
// its call when the program's stack is BASIC's.
constexpr unsigned savedregs = 20, callret = 2;
constexpr unsigned codemax = 64;

// Assembles the start-up code of a --start template into code: it saves
// every register BASIC had, turns interrupts on as BASIC had them (a loader
// may take them from another bit of the header, and leave them off), calls
// the program at addr, with SP at stack when there is one (not -1), puts
// the registers back (SP, I and the interrupt mode too) and goes on where
// BASIC was. saved is where SP stands once the registers are pushed. Yields
// its length.
unsigned emitcode(const z80regs &r, unsigned addr, long stack, unsigned saved,
                  unsigned char code[codemax])
{
    static const unsigned imop[] = {0x46, 0x56, 0x5e}; // IM 0, IM 1, IM 2 after ED
    unsigned n = 0;
    const auto emit = [&](std::initializer_list<unsigned> bytes) {
        for (unsigned b : bytes)
            code[n++] = static_cast<unsigned char>(b);
    };
    emit({0xf5, 0xc5, 0xd5, 0xe5});       // push af; push bc; push de; push hl
    emit({0xdd, 0xe5, 0xfd, 0xe5});       // push ix; push iy
    emit({0xd9, 0xc5, 0xd5, 0xe5, 0xd9}); // exx; push bc; push de; push hl; exx
    emit({0x08, 0xf5, 0x08});             // ex af,af'; push af; ex af,af'
    if (r.iff1)
        emit({0xfb}); // ei: whatever the loader left, as BASIC had it
    if (stack >= 0) {
        const unsigned sp = static_cast<unsigned>(stack);
        emit({0x31, lowbyte(sp), highbyte(sp)}); // ld sp,STACK: EI lets no interrupt in before it
    }
    emit({0xcd, lowbyte(addr), highbyte(addr)}); // call addr
    emit({0xf3});                                // di: no interrupt until I and IM are back
    if (stack >= 0)
        emit({0x31, lowbyte(saved), highbyte(saved)}); // ld sp,SAVED
    emit({0x08, 0xf1, 0x08});                          // ex af,af'; pop af; ex af,af'
    emit({0xd9, 0xe1, 0xd1, 0xc1, 0xd9});              // exx; pop hl; pop de; pop bc; exx
    emit({0xfd, 0xe1, 0xdd, 0xe1});                    // pop iy; pop ix
    emit({0x3e, r.i, 0xed, 0x47});                     // ld a,I; ld i,a
    emit({0xed, imop[r.im % 3]});                      // im IM
    emit({0xe1, 0xd1, 0xc1, 0xf1});                    // pop hl; pop de; pop bc; pop af
    emit({0x31, lowbyte(r.sp), highbyte(r.sp)});       // ld sp,SP
    if (r.iff1)
        emit({0xfb});                            // ei
    emit({0xc3, lowbyte(r.pc), highbyte(r.pc)}); // jp PC
    return n;
}

// The start-up code for the booted machine's registers r, to stand just
// below its SP; its length.
unsigned startcode(const z80regs &r, unsigned addr, long stack, unsigned char code[codemax])
{
    const unsigned len = emitcode(r, addr, stack, 0, code); // as long whatever SAVED is
    return emitcode(r, addr, stack, r.sp - len - savedregs, code);
}

} // namespace

result boot(spectrum &zx, const unsigned char *rom)
{
    zx.poweron(rom);
    zx.runframes(bootframes);
    for (unsigned long f = 0; f < waitframes && !zx.regs().iff1; ++f)
        zx.runframes(1);
    const z80regs r = zx.regs();
    if (r.iff1 && r.im == 1 && r.iy == sysvarsiy && r.sp >= imgaddr + savedregs + callret + codemax)
        return {};
    return result::failed("BASIC does not start from it as from a 48K Spectrum's ROM");
}

void bootsna(const spectrum &zx, unsigned char sna[snalen])
{
    savesna(zx, sna);
}

addrrange startkept(const spectrum &zx, long stack)
{
    const z80regs r = zx.regs();
    unsigned char code[codemax];
    const unsigned len = startcode(r, 0, stack, code);
    const unsigned ramtop = zx.peek16(svramtop); // where BASIC's machine stack ends
    const long sp = r.sp, pushed = savedregs + (stack < 0 ? callret : 0);
    // A RAMTOP below the stack is no BASIC's: then all up to the top of RAM is kept.
    return {sp - len - pushed, ramtop >= r.sp ? static_cast<long>(ramtop) : memlen - 1};
}

void startsna(const spectrum &zx, unsigned addr, long stack, unsigned char sna[snalen])
{
    z80regs r = zx.regs();
    unsigned char code[codemax];
    const unsigned len = startcode(r, addr, stack, code);
    std::memcpy(snaram(sna, imgaddr), zx.mem + imgaddr, imglen);
    std::memcpy(snaram(sna, r.sp - len), code, len);
    r.pc = r.sp - len;
    r.sp = r.pc;
    saveregs(r, zx.border, sna);
}

void baresna(unsigned addr, unsigned long stack, unsigned char sna[snalen])
{
    std::memset(sna, 0, snalen);
    std::memset(snaram(sna, attraddr), blackonwhite, attrlen);
    z80regs r = {};
    r.i = 0x3f;       // where the ROM keeps I
    r.iy = sysvarsiy; // where the ROM expects IY, should a program call it
    r.im = 1;
    r.sp = static_cast<unsigned>(stack);
    r.pc = addr;
    saveregs(r, white, sna);
}
