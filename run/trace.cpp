// Each line built in a buffer: z80ex's disassembly before the step, the registers after.
#include "trace.h"

#include <z80ex_dasm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "registers.h"

namespace {

constexpr std::size_t linemax = 256;
constexpr int bytescol = 12, mnemoniccol = 19; // the columns' widths, with their space

Z80EX_BYTE readbyte(Z80EX_WORD addr, void *zx)
{
    return static_cast<const spectrum *>(zx)->mem[addr];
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
// LD R,A as LD_A_R and LD_R_A: mended here to the bytes the instruction
// has, -#yy and the mnemonics.
int mended(const unsigned char *at, int len, char *what)
{
    if ((at[0] == 0xdd || at[0] == 0xfd) && at[1] == 0xcb)
        len = 4;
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

stepped tracer::step(spectrum &zx)
{
    if (used + linemax > sizeof buf)
        flush();
    char *p = buf + used;
    const unsigned pc = zx.pc();
    p = decimal(p, zx.clock());
    *p++ = ' ';
    p = hex4(p, pc);
    *p++ = ' ';
    char what[32], bytes[16];
    std::size_t whatlen, byteslen;
    if (zx.interruptdue()) {
        std::strcpy(bytes, "INT");
        byteslen = 3;
        std::strcpy(what, "IM ");
        what[3] = static_cast<char>('0' + zx.regs().im);
        whatlen = 4;
    } else {
        int t1, t2;
        unsigned char at[4];
        for (unsigned i = 0; i < 4; ++i)
            at[i] = zx.mem[(pc + i) & 0xffffu];
        const int len = mended(
            at,
            z80ex_dasm(what, sizeof what, 0, &t1, &t2, readbyte, static_cast<Z80EX_WORD>(pc), &zx),
            what);
        whatlen = std::strlen(what);
        char *b = bytes;
        for (int i = 0; i < len; ++i) {
            if (i)
                *b++ = ' ';
            b = hex2(b, at[i]);
        }
        byteslen = static_cast<std::size_t>(b - bytes);
    }
    p = padded(p, bytes, byteslen, bytescol);
    p = padded(p, what, whatlen, mnemoniccol);
    const stepped s = zx.step();
    char regs[regslen];
    const std::size_t n = showregs(zx.regs(), regs);
    std::memcpy(p, regs, n);
    p += n;
    *p++ = '\n';
    used = static_cast<std::size_t>(p - buf);
    return s;
}

void tracer::flush()
{
    if (!err && used && std::fwrite(buf, 1, used, out) != used)
        err = errno ? errno : EIO;
    used = 0;
}

bool tracer::finish(std::string *why)
{
    flush();
    *why = failure();
    return !err;
}

std::string tracer::failure() const
{
    return err ? std::strerror(err) : "";
}
