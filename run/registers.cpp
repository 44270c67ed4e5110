// One table of the registers in --regs order, each with its largest value.
#include "registers.h"

#include <strings.h>

#include <cstring>

#include "cmdline.h"

namespace {

// Pointers to members let one row serve for reading, setting and showing a register. Exactly one
// of word and flag is non-null in a row.
struct regdef {
    const char *name;
    unsigned max;
    unsigned z80regs::*word; // or null, and flag for IFF1 and IFF2
    bool z80regs::*flag;
};
// A row's position is the index that regvalue::reg holds. Its max also picks how showregs() prints
// it: 0xffff as four hex digits, 0xff as two, and anything less as one decimal digit.
constexpr regdef regs[] = {
    {"PC", 0xffff, &z80regs::pc, nullptr},   {"SP", 0xffff, &z80regs::sp, nullptr},
    {"AF", 0xffff, &z80regs::af, nullptr},   {"BC", 0xffff, &z80regs::bc, nullptr},
    {"DE", 0xffff, &z80regs::de, nullptr},   {"HL", 0xffff, &z80regs::hl, nullptr},
    {"IX", 0xffff, &z80regs::ix, nullptr},   {"IY", 0xffff, &z80regs::iy, nullptr},
    {"AF'", 0xffff, &z80regs::af_, nullptr}, {"BC'", 0xffff, &z80regs::bc_, nullptr},
    {"DE'", 0xffff, &z80regs::de_, nullptr}, {"HL'", 0xffff, &z80regs::hl_, nullptr},
    {"I", 0xff, &z80regs::i, nullptr},       {"R", 0xff, &z80regs::r, nullptr},
    {"IM", 2, &z80regs::im, nullptr},        {"IFF1", 1, nullptr, &z80regs::iff1},
    {"IFF2", 1, nullptr, &z80regs::iff2},
};
constexpr unsigned regcount = sizeof regs / sizeof *regs;

unsigned valueof(const z80regs &r, unsigned reg)
{
    const regdef &d = regs[reg];
    return d.word ? r.*d.word : unsigned{r.*d.flag};
}

} // namespace

bool readreg(const std::string &name, const char *value, regvalue *v, std::string *why)
{
    for (unsigned i = 0; i < regcount; ++i) {
        if (strcasecmp(name.c_str(), regs[i].name) != 0)
            continue;
        unsigned long n;
        // The range is tested before the cast to unsigned, so a number too large is refused and
        // not cut short: IM=3 yields "IM takes 0 to 2, not: 3".
        if (!readnumber(value, &n) || n > regs[i].max) {
            *why = std::string(regs[i].name) + " takes 0 to " + std::to_string(regs[i].max) +
                   ", not: " + value;
            return false;
        }
        *v = {i, static_cast<unsigned>(n)};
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

// v.reg indexes the table unchecked, so it must be below regcount, as readreg() leaves it.
void putreg(z80regs &r, const regvalue &v)
{
    const regdef &d = regs[v.reg];
    if (d.word)
        r.*d.word = v.value;
    else
        r.*d.flag = v.value != 0;
}

// Yields the length and writes no ending null. With each value within its max the line takes 128
// characters: 40 of names, 17 equals signs, 16 spaces and 55 digits, which regslen must hold.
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
