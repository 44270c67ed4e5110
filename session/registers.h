// The Z80's registers as tavrik-run names and shows them: --reg, --regs and the trace.
#ifndef TAVRIK_REGISTERS_H
#define TAVRIK_REGISTERS_H

#include <cstddef>
#include <string>

#include "result.h"
#include "spectrum.h"

// A register --reg sets, by its index in the table of registers.
struct regvalue {
    unsigned reg, value;
};

// The register name (as --regs shows it, or a byte of a pair: A, F, B, C, D,
// E, H, L, IXH, IXL, IYH, IYL; in either case, the whole of name) set to the
// number value, which must fit it. Fails naming nothing, a control character
// of name shown as \u and its four hex digits.
result readreg(const std::string &name, const char *value, regvalue *v);

// The register of that name, as readreg takes it, by its index in the table.
result findreg(const std::string &name, unsigned *reg);

// The names readreg takes, one space apart.
std::string regnames();

void putreg(z80regs &r, const regvalue &v);

// The register reg (as a regvalue holds it) in r, its name as --regs shows
// it, and its largest value (1, 2, 0xff or 0xffff).
unsigned getreg(const z80regs &r, unsigned reg);
const char *regname(unsigned reg);
unsigned regmax(unsigned reg);

// The registers as one line without its end:
// "PC=800D SP=FF4A AF=0A44 ... I=3F R=12 IM=1 IFF1=0 IFF2=0".
constexpr std::size_t regslen = 160;
std::size_t showregs(const z80regs &r, char out[regslen]);

// A word as four upper-case hex digits and a byte as two; each yields the end.
inline char *hex2(char *out, unsigned b)
{
    constexpr char digits[] = "0123456789ABCDEF";
    out[0] = digits[b >> 4 & 15];
    out[1] = digits[b & 15];
    return out + 2;
}
inline char *hex4(char *out, unsigned w)
{
    return hex2(hex2(out, w >> 8 & 0xff), w & 0xff);
}

#endif
