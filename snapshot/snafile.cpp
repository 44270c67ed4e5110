// The header field by field at sna.h's offsets, the program counter through the stack.
#include "snafile.h"

#include <cstring>
#include <string>

namespace {

void put16(unsigned char *at, unsigned w)
{
    at[0] = static_cast<unsigned char>(lowbyte(w));
    at[1] = static_cast<unsigned char>(highbyte(w));
}

unsigned get16(const unsigned char *at)
{
    return at[0] | unsigned{at[1]} << 8;
}

} // namespace

unsigned char *snaram(unsigned char sna[snalen], unsigned addr)
{
    return sna + headlen + (addr - imgaddr);
}

void snapoke(unsigned char sna[snalen], unsigned addr, unsigned b)
{
    addr &= 0xffffu;
    if (addr >= imgaddr)
        *snaram(sna, addr) = static_cast<unsigned char>(b);
}

void saveregs(z80regs r, unsigned border, unsigned char sna[snalen])
{
    r.sp = (r.sp - 2) & 0xffffu;
    snapoke(sna, r.sp, lowbyte(r.pc));
    snapoke(sna, r.sp + 1, highbyte(r.pc));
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
    sna[hdiff] = static_cast<unsigned char>((r.iff1 ? iff1bit : 0) | (r.iff2 ? iff2bit : 0));
    sna[hdr] = static_cast<unsigned char>(r.r);
    put16(sna + hdaf, r.af);
    put16(sna + hdsp, r.sp);
    sna[hdim] = static_cast<unsigned char>(r.im);
    sna[hdbdr] = static_cast<unsigned char>(border & 7u);
}

void savesna(const spectrum &zx, unsigned char sna[snalen])
{
    std::memcpy(snaram(sna, imgaddr), zx.mem + imgaddr, imglen);
    // A halted Z80 keeps PC at its HALT: the loaded one runs the HALT again
    // and waits there for the interrupt, as the saved one does.
    saveregs(zx.regs(), zx.border, sna);
}

bool pushable(unsigned sp)
{
    return ((sp - 2) & 0xffffu) >= imgaddr && ((sp - 1) & 0xffffu) >= imgaddr;
}

result savable(const spectrum &zx)
{
    const unsigned sp = zx.regs().sp;
    if (pushable(sp))
        return {};
    return result::failed(
        "SP is " + std::to_string(sp) + ": the program counter would be pushed at " +
        std::to_string((sp - 2) & 0xffffu) + " and " + std::to_string((sp - 1) & 0xffffu) +
        ", in the ROM, and lost; a snapshot cannot hold this machine");
}

result runnable(const unsigned char sna[snalen])
{
    const unsigned sp = get16(sna + hdsp);
    if (sp < imgaddr || sp == imgend - 1)
        return result::failed("its SP is " + std::to_string(sp) +
                              ", so the program counter would be popped from the ROM; an emulator "
                              "takes an SP of 16384 to 65534");
    if (sna[hdim] > 2)
        return result::failed("its interrupt mode is " + std::to_string(sna[hdim]) +
                              "; an emulator takes 0, 1 or 2");
    return {};
}

void loadsna(const unsigned char sna[snalen], const unsigned char *rom, spectrum &zx, long at)
{
    zx.poweron(rom, at);
    std::memcpy(zx.mem + imgaddr, sna + headlen, imglen);
    z80regs r;
    r.i = sna[hdi];
    r.hl_ = get16(sna + hdhl_);
    r.de_ = get16(sna + hdde_);
    r.bc_ = get16(sna + hdbc_);
    r.af_ = get16(sna + hdaf_);
    r.hl = get16(sna + hdhl);
    r.de = get16(sna + hdde);
    r.bc = get16(sna + hdbc);
    r.iy = get16(sna + hdiy);
    r.ix = get16(sna + hdix);
    r.iff1 = r.iff2 = (sna[hdiff] & iff2bit) != 0;
    r.r = sna[hdr];
    r.af = get16(sna + hdaf);
    const unsigned sp = get16(sna + hdsp);
    r.pc = zx.peek16(sp);
    r.sp = (sp + 2) & 0xffffu;
    r.im = sna[hdim] & 3u; // z80ex, having no mode 3, takes 3 as 0
    zx.setregs(r);
    // The file keeps the border alone: Fuse loads it as the last write to the
    // ULA, MIC and EAR 0 (libspectrum's out_ula), so that EAR reads 0.
    zx.setula(sna[hdbdr] & 7u);
}
