// Each line built in a buffer from what was noted: z80ex's disassembly of the bytes, the registers.
#include "trace.h"

#include <z80ex_dasm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "registers.h"

namespace {

// The columns' widths, with their space.
constexpr int namecol = 16, bytescol = 12, mnemoniccol = 19;
constexpr std::size_t namemax = 40; // of a name shown, before its +N
constexpr int notedbytes = sizeof tracedstep::at;

// The bytes noted, which is all an instruction has (z80ex reads no further);
// 0 past them.
struct noted {
    const tracedstep *t;
};
Z80EX_BYTE readbyte(Z80EX_WORD addr, void *n)
{
    const tracedstep &t = *static_cast<const noted *>(n)->t;
    const unsigned i = (addr - t.pc) & 0xffffu;
    return i < sizeof t.at ? t.at[i] : 0;
}

char *decimal(char *p, unsigned long long n)
{
    char digits[24];
    int i = 0;
    do
        digits[i++] = static_cast<char>('0' + n % 10);
    while (n /= 10);
    while (i)
        *p++ = digits[--i];
    return p;
}

// text, then spaces to width, and at least one.
char *padded(char *p, const char *text, std::size_t len, int width)
{
    std::memcpy(p, text, len);
    p += len;
    int n = static_cast<int>(len);
    do
        *p++ = ' ';
    while (++n < width);
    return p;
}

// z80ex's disassembler counts an instruction of DD CB or FD CB, always 4
// bytes, as 5, shows a negative displacement as +#FFFFFFxx, and LD A,R and
// LD R,A as LD_A_R and LD_R_A: mended here to the bytes noted, which are
// all an instruction has (a count past them would read past the noted
// bytes), -#yy and the mnemonics.
int mended(int len, char *what)
{
    len = std::min(len, notedbytes);
    for (const char *slip : {"LD_A_R", "LD_R_A"})
        if (std::strcmp(what, slip) == 0) {
            what[2] = ' ';
            what[4] = ',';
        }
    if (char *neg = std::strstr(what, "+#FFFFFF")) {
        const unsigned d = static_cast<unsigned>(std::strtoul(neg + 8, nullptr, 16));
        char digits[3];
        hex2(digits, 256 - d);
        neg[0] = '-';
        neg[1] = '#';
        neg[2] = digits[0];
        neg[3] = digits[1];
        std::memmove(neg + 4, neg + 10, std::strlen(neg + 10) + 1);
    }
    return len;
}

} // namespace

void notestep(const spectrum &zx, tracedstep *t)
{
    t->clock = zx.clock();
    t->pc = zx.pc();
    for (unsigned i = 0; i < sizeof t->at; ++i)
        t->at[i] = zx.mem[(t->pc + i) & 0xffffu];
    t->interrupt = zx.interruptdue();
    t->im = t->interrupt ? zx.regs().im : 0;
}

std::size_t traceline(const tracedstep &t, const symboltable *names, char *out)
{
    char *p = decimal(out, t.clock);
    *p++ = ' ';
    p = hex4(p, t.pc);
    *p++ = ' ';
    if (names) {
        const nearname n = names->near(t.pc);
        char name[namemax + 8];
        std::size_t len = 0;
        if (n.name) {
            len = std::min(std::strlen(n.name), namemax);
            std::memcpy(name, n.name, len);
            if (n.offset) {
                name[len++] = '+';
                len = static_cast<std::size_t>(decimal(name + len, n.offset) - name);
            }
        }
        p = padded(p, name, len, namecol);
    }
    char what[32], bytes[16];
    std::size_t whatlen, byteslen;
    if (t.interrupt) {
        std::strcpy(bytes, "INT");
        byteslen = 3;
        std::strcpy(what, "IM ");
        what[3] = static_cast<char>('0' + t.im);
        whatlen = 4;
    } else {
        int t1, t2;
        noted n{&t};
        const int len = mended(
            z80ex_dasm(what, sizeof what, 0, &t1, &t2, readbyte, static_cast<Z80EX_WORD>(t.pc), &n),
            what);
        whatlen = std::strlen(what);
        char *b = bytes;
        for (int i = 0; i < len; ++i) {
            if (i)
                *b++ = ' ';
            b = hex2(b, t.at[i]);
        }
        byteslen = static_cast<std::size_t>(b - bytes);
    }
    p = padded(p, bytes, byteslen, bytescol);
    p = padded(p, what, whatlen, mnemoniccol);
    p += showregs(t.after, p);
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

stepped tracer::step(spectrum &zx)
{
    if (used + tracelinemax > sizeof buf)
        flush();
    tracedstep t;
    notestep(zx, &t);
    const stepped s = zx.step();
    t.after = zx.regs();
    used += traceline(t, shown, buf + used);
    return s;
}

void tracer::flush()
{
    if (!err && used && std::fwrite(buf, 1, used, out) != used)
        err = errno ? errno : EIO;
    used = 0;
}

result tracer::finish()
{
    flush();
    return going();
}

result tracer::going() const
{
    return err ? result::failed(std::strerror(err)) : result();
}
