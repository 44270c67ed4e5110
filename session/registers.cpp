// One table of the registers in --regs order, then the bytes of the pairs, each with its largest
// value.
#include "registers.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "cmdline.h"

namespace {

// What of its member a register is: all of it, or the high or low byte of a pair.
enum class part { whole, high, low };

// An entry sets either word or flag and leaves the other null, and the functions below tell the
// two kinds apart by testing word. A byte's entry points at its whole pair, so max bounds the byte
// alone, not the member it lives in.
struct regdef {
    const char *name;
    unsigned max;
    unsigned z80regs::*word; // or null, and flag for IFF1 and IFF2
    bool z80regs::*flag;
    part of;
};
// Those --regs shows, in its order, then the bytes of the pairs, which it does not.
constexpr regdef regs[] = {
    {"PC", 0xffff, &z80regs::pc, nullptr, part::whole},
    {"SP", 0xffff, &z80regs::sp, nullptr, part::whole},
    {"AF", 0xffff, &z80regs::af, nullptr, part::whole},
    {"BC", 0xffff, &z80regs::bc, nullptr, part::whole},
    {"DE", 0xffff, &z80regs::de, nullptr, part::whole},
    {"HL", 0xffff, &z80regs::hl, nullptr, part::whole},
    {"IX", 0xffff, &z80regs::ix, nullptr, part::whole},
    {"IY", 0xffff, &z80regs::iy, nullptr, part::whole},
    {"AF'", 0xffff, &z80regs::af_, nullptr, part::whole},
    {"BC'", 0xffff, &z80regs::bc_, nullptr, part::whole},
    {"DE'", 0xffff, &z80regs::de_, nullptr, part::whole},
    {"HL'", 0xffff, &z80regs::hl_, nullptr, part::whole},
    {"I", 0xff, &z80regs::i, nullptr, part::whole},
    {"R", 0xff, &z80regs::r, nullptr, part::whole},
    {"IM", 2, &z80regs::im, nullptr, part::whole},
    {"IFF1", 1, nullptr, &z80regs::iff1, part::whole},
    {"IFF2", 1, nullptr, &z80regs::iff2, part::whole},
    {"A", 0xff, &z80regs::af, nullptr, part::high},
    {"F", 0xff, &z80regs::af, nullptr, part::low},
    {"B", 0xff, &z80regs::bc, nullptr, part::high},
    {"C", 0xff, &z80regs::bc, nullptr, part::low},
    {"D", 0xff, &z80regs::de, nullptr, part::high},
    {"E", 0xff, &z80regs::de, nullptr, part::low},
    {"H", 0xff, &z80regs::hl, nullptr, part::high},
    {"L", 0xff, &z80regs::hl, nullptr, part::low},
    {"IXH", 0xff, &z80regs::ix, nullptr, part::high},
    {"IXL", 0xff, &z80regs::ix, nullptr, part::low},
    {"IYH", 0xff, &z80regs::iy, nullptr, part::high},
    {"IYL", 0xff, &z80regs::iy, nullptr, part::low},
};
constexpr unsigned regcount = sizeof regs / sizeof *regs;

// A name as a message shows it: each control character as \u and four hex
// digits, as TOML writes it, so that a NUL or an escape is seen, not taken.
std::string shown(const std::string &name)
{
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= ' ' && u != 0x7f) {
            out += c;
            continue;
        }
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04X", u);
        out += esc;
    }
    return out;
}

// Yields the whole member even for a byte's entry: for A with AF at 0x0A44 it gives 0x0A44, and
// getreg cuts the byte out.
unsigned valueof(const z80regs &r, unsigned reg)
{
    const regdef &d = regs[reg];
    return d.word ? r.*d.word : unsigned{r.*d.flag};
}

} // namespace

result findreg(const std::string &name, unsigned *reg)
{
    for (unsigned i = 0; i < regcount; ++i)
        // The whole name: one with a NUL in it ("A\0junk") is none.
        if (name.size() == std::strlen(regs[i].name) &&
            strcasecmp(name.c_str(), regs[i].name) == 0) {
            *reg = i;
            return {};
        }
    return result::failed("no register is named '" + shown(name) +
                          "' (the registers: " + regnames() + ")");
}

result readreg(const std::string &name, const char *value, regvalue *v)
{
    unsigned i;
    if (const result r = findreg(name, &i); !r)
        return r;
    unsigned long n;
    if (!readnumber(value, &n) || n > regs[i].max)
        return result::failed(std::string(regs[i].name) + " takes 0 to " +
                              std::to_string(regs[i].max) + ", not: " + value);
    *v = {i, static_cast<unsigned>(n)};
    return {};
}

std::string regnames()
{
    std::string names;
    for (const regdef &d : regs)
        names += names.empty() ? d.name : std::string(" ") + d.name;
    return names;
}

// Does not check the value against max, as readreg has: a larger one would spill into the pair's
// other byte or past its 16 bits.
void putreg(z80regs &r, const regvalue &v)
{
    const regdef &d = regs[v.reg];
    // Tested first, as a flag has no word to write through. A byte keeps its pair's other half:
    // with AF at 0x0A44, setting A to 0x12 gives 0x0044 | 0x1200 = 0x1244.
    if (!d.word)
        r.*d.flag = v.value != 0;
    else if (d.of == part::high)
        r.*d.word = (r.*d.word & 0x00ffu) | v.value << 8;
    else if (d.of == part::low)
        r.*d.word = (r.*d.word & 0xff00u) | v.value;
    else
        r.*d.word = v.value;
}

unsigned getreg(const z80regs &r, unsigned reg)
{
    const regdef &d = regs[reg];
    const unsigned v = valueof(r, reg);
    return d.of == part::high ? v >> 8 : d.of == part::low ? v & 0xffu : v;
}

const char *regname(unsigned reg)
{
    return regs[reg].name;
}

unsigned regmax(unsigned reg)
{
    return regs[reg].max;
}

// Writes no terminating zero, so callers must use the length returned: 128 characters with each
// value in its range, within regslen.
std::size_t showregs(const z80regs &r, char out[regslen])
{
    char *p = out;
    // Ends at the first byte entry, so a whole register placed after the bytes would not be shown.
    for (unsigned i = 0; i < regcount && regs[i].of == part::whole; ++i) {
        if (i)
            *p++ = ' ';
        const std::size_t n = std::strlen(regs[i].name);
        std::memcpy(p, regs[i].name, n);
        p += n;
        *p++ = '=';
        const unsigned v = valueof(r, i);
        // The largest value sets the width; the last case writes one digit, enough for IM and the
        // flags.
        if (regs[i].max == 0xffff)
            p = hex4(p, v);
        else if (regs[i].max == 0xff)
            p = hex2(p, v);
        else
            *p++ = static_cast<char>('0' + v);
    }
    return static_cast<std::size_t>(p - out);
}
