// One table of the registers in --regs order, each with its largest value.
#include "registers.h"

#include <strings.h>

#include <cstring>

namespace {

struct regdef {
    const char *name;
    unsigned max;
};
constexpr regdef regs[] = {
    {"PC", 0xffff},  {"SP", 0xffff},  {"AF", 0xffff}, {"BC", 0xffff},  {"DE", 0xffff},
    {"HL", 0xffff},  {"IX", 0xffff},  {"IY", 0xffff}, {"AF'", 0xffff}, {"BC'", 0xffff},
    {"DE'", 0xffff}, {"HL'", 0xffff}, {"I", 0xff},    {"R", 0xff},     {"IM", 2},
    {"IFF1", 1},     {"IFF2", 1},
};
constexpr unsigned regcount = sizeof regs / sizeof *regs;

unsigned valueof(const z80regs &r, unsigned reg)
{
    const unsigned v[regcount] = {r.pc,  r.sp,  r.af,  r.bc, r.de, r.hl, r.ix,   r.iy,  r.af_,
                                  r.bc_, r.de_, r.hl_, r.i,  r.r,  r.im, r.iff1, r.iff2};
    return v[reg];
}

} // namespace

bool readreg(const std::string &name, unsigned long value, regvalue *v, std::string *why)
{
    for (unsigned i = 0; i < regcount; ++i) {
        if (strcasecmp(name.c_str(), regs[i].name) != 0)
            continue;
        if (value > regs[i].max) {
            *why = std::string(regs[i].name) + " takes 0 to " + std::to_string(regs[i].max) +
                   ", not " + std::to_string(value);
            return false;
        }
        *v = {i, static_cast<unsigned>(value)};
        return true;
    }
    *why = "no register is named '" + name + "' (the registers: " + regnames() + ")";
    return false;
}

std::string regnames()
{
    std::string names;
    for (const regdef &d : regs)
        names += names.empty() ? d.name : std::string(" ") + d.name;
    return names;
}

void putreg(z80regs &r, const regvalue &v)
{
    unsigned *fields[] = {&r.pc,  &r.sp,  &r.af,  &r.bc,  &r.de, &r.hl, &r.ix, &r.iy,
                          &r.af_, &r.bc_, &r.de_, &r.hl_, &r.i,  &r.r,  &r.im};
    constexpr unsigned words = sizeof fields / sizeof *fields;
    if (v.reg < words)
        *fields[v.reg] = v.value;
    else if (v.reg == words)
        r.iff1 = v.value != 0;
    else
        r.iff2 = v.value != 0;
}

std::size_t showregs(const z80regs &r, char out[regslen])
{
    char *p = out;
    for (unsigned i = 0; i < regcount; ++i) {
        if (i)
            *p++ = ' ';
        const std::size_t n = std::strlen(regs[i].name);
        std::memcpy(p, regs[i].name, n);
        p += n;
        *p++ = '=';
        const unsigned v = valueof(r, i);
        if (regs[i].max == 0xffff)
            p = hex4(p, v);
        else if (regs[i].max == 0xff)
            p = hex2(p, v);
        else
            *p++ = static_cast<char>('0' + v);
    }
    return static_cast<std::size_t>(p - out);
}
