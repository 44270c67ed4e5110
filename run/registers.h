// The Z80's registers as tavrik-run names and shows them: --reg, --regs and the trace.
#ifndef TAVRIK_REGISTERS_H
#define TAVRIK_REGISTERS_H

#include <cstddef>
#include <string>

#include "spectrum.h"

// A register --reg sets, by its index in the order --regs shows them.
struct regvalue {
    unsigned reg, value;
};

// Reads NAME=VALUE's name (as --regs shows it, in either case) and checks
// the value against its register's width. False with the reason in *why.
bool readreg(const std::string &name, unsigned long value, regvalue *v, std::string *why);

// The names --reg knows, for a message.
std::string regnames();

void putreg(z80regs &r, const regvalue &v);

// The registers as one line, the field's way, without its line end:
// "PC=800D SP=FF4A AF=0A44 ... I=3F R=12 IM=1 IFF1=0 IFF2=0".
constexpr std::size_t regslen = 160;
std::size_t showregs(const z80regs &r, char out[regslen]);

// Four and two upper-case hex digits, as the line shows words and bytes.
inline char *hex4(char *out, unsigned w)
{
    constexpr char digits[] = "0123456789ABCDEF";
    out[0] = digits[w >> 12 & 15];
    out[1] = digits[w >> 8 & 15];
    out[2] = digits[w >> 4 & 15];
    out[3] = digits[w & 15];
    return out + 4;
}
inline char *hex2(char *out, unsigned b)
{
    constexpr char digits[] = "0123456789ABCDEF";
    out[0] = digits[b >> 4 & 15];
    out[1] = digits[b & 15];
    return out + 2;
}

#endif
