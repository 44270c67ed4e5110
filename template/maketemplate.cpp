// The templates that tavrik links into: a Spectrum booted from its ROM, one that starts a program,
// a bare machine.
#include "maketemplate.h"

#include <cstring>
#include <initializer_list>

namespace {

// System variables of 48K BASIC, and where the ROM keeps IY.
constexpr unsigned ramtop = 23730; // the last address BASIC uses
constexpr unsigned sysvars = 0x5c3a;

// How long past bootframes the machine may run to find the interrupt due.
constexpr unsigned long waitframes = 50;

constexpr unsigned char blackonwhite = 0x38; // a colour attribute
constexpr unsigned white = 7;

// The start-up code's pushes: ten register pairs and the return address of its call.
constexpr unsigned savedlen = 22;
constexpr unsigned codemax = 64;

unsigned lo(unsigned w)
{
    return w & 0xffu;
}

unsigned hi(unsigned w)
{
    return w >> 8 & 0xffu;
}

unsigned peek16(const spectrum &zx, unsigned addr)
{
    return zx.mem[addr] | unsigned{zx.mem[addr + 1]} << 8;
}

void put16(unsigned char *at, unsigned w)
{
    at[0] = static_cast<unsigned char>(lo(w));
    at[1] = static_cast<unsigned char>(hi(w));
}

// Where address addr of RAM stands in a snapshot.
unsigned char *ramat(unsigned char sna[snalen], unsigned addr)
{
    return sna + headlen + (addr - imgaddr);
}

// Writes the byte b at address addr of the snapshot's RAM, as the Z80
// writes: addresses wrap round at 65536, and a write to the ROM is lost.
void poke(unsigned char sna[snalen], unsigned addr, unsigned b)
{
    addr &= 0xffffu;
    if (addr >= imgaddr)
        *ramat(sna, addr) = static_cast<unsigned char>(b);
}

// Writes the header for the registers r and pushes the program counter on
// the stack in the snapshot's RAM, as an emulator saves a 48K SNA.
void saveregs(z80regs r, unsigned border, unsigned char sna[snalen])
{
    r.sp = (r.sp - 2) & 0xffffu;
    poke(sna, r.sp, lo(r.pc));
    poke(sna, r.sp + 1, hi(r.pc));
    sna[hdi] = static_cast<unsigned char>(r.i);
    put16(sna + hdhl_, r.hl_);
    put16(sna + hdde_, r.de_);
    put16(sna + hdbc_, r.bc_);
    put16(sna + hdaf_, r.af_);
    put16(sna + hdhl, r.hl);
    put16(sna + hdde, r.de);
    put16(sna + hdbc, r.bc);
    put16(sna + hdiy, r.iy);
    put16(sna + hdix, r.ix);
    sna[hdiff] = r.iff2 ? iff2bit : 0;
    sna[hdr] = static_cast<unsigned char>(r.r);
    put16(sna + hdaf, r.af);
    put16(sna + hdsp, r.sp);
    sna[hdim] = static_cast<unsigned char>(r.im);
    sna[hdbdr] = static_cast<unsigned char>(border & 7u);
}

// Assembles the start-up code of a --start template into code: it saves
// every register BASIC had, calls the program at addr, puts the registers
// back (I and the interrupt mode too, should the program have changed them)
// and goes on where BASIC was. Yields its length.
unsigned startcode(const z80regs &r, unsigned addr, unsigned char code[codemax])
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
    emit({0xcd, lo(addr), hi(addr)});     // call addr
    emit({0xf3});                         // di: no interrupt until I and IM are back
    emit({0x08, 0xf1, 0x08});             // ex af,af'; pop af; ex af,af'
    emit({0xd9, 0xe1, 0xd1, 0xc1, 0xd9}); // exx; pop hl; pop de; pop bc; exx
    emit({0xfd, 0xe1, 0xdd, 0xe1});       // pop iy; pop ix
    emit({0x3e, r.i, 0xed, 0x47});        // ld a,I; ld i,a
    emit({0xed, imop[r.im % 3]});         // im IM
    emit({0xe1, 0xd1, 0xc1, 0xf1});       // pop hl; pop de; pop bc; pop af
    emit({0x31, lo(r.sp), hi(r.sp)});     // ld sp,SP
    if (r.iff1)
        emit({0xfb});                 // ei
    emit({0xc3, lo(r.pc), hi(r.pc)}); // jp PC
    return n;
}

} // namespace

bool boot(spectrum &zx, const unsigned char *rom)
{
    zx.poweron(rom);
    while (zx.frames < bootframes)
        zx.step();
    while (!zx.interruptdue() && zx.frames < bootframes + waitframes)
        zx.step();
    const z80regs r = zx.regs();
    return zx.interruptdue() && r.im == 1 && r.iy == sysvars &&
           r.sp >= imgaddr + savedlen + codemax;
}

void bootsna(const spectrum &zx, unsigned char sna[snalen])
{
    std::memcpy(ramat(sna, imgaddr), zx.mem + imgaddr, imglen);
    saveregs(zx.regs(), zx.border, sna);
}

ramuse startuse(const spectrum &zx)
{
    const z80regs r = zx.regs();
    unsigned char code[codemax];
    const unsigned len = startcode(r, 0, code);
    const unsigned top = peek16(zx, ramtop);
    return {r.sp - len - savedlen, top >= r.sp ? top : 0xffffu};
}

void startsna(const spectrum &zx, unsigned addr, unsigned char sna[snalen])
{
    z80regs r = zx.regs();
    unsigned char code[codemax];
    const unsigned len = startcode(r, addr, code);
    std::memcpy(ramat(sna, imgaddr), zx.mem + imgaddr, imglen);
    std::memcpy(ramat(sna, r.sp - len), code, len);
    r.pc = r.sp - len;
    r.sp = r.pc;
    saveregs(r, zx.border, sna);
}

void baresna(unsigned addr, unsigned char sna[snalen])
{
    std::memset(sna, 0, snalen);
    std::memset(ramat(sna, attraddr), blackonwhite, attrlen);
    z80regs r = {};
    r.i = 0x3f;     // where the ROM keeps I
    r.iy = sysvars; // where the ROM expects IY, should a program call it
    r.im = 1;
    r.sp = addr;
    r.pc = addr;
    saveregs(r, white, sna);
}
