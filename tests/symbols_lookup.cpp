// The symbol library as the toolchain tests call it: files read, names looked up, addresses named.
//   usage: symbols_lookup FILE... -- ITEM...
// An ITEM NAME or NAME+N prints "ITEM=0xADDR"; @ADDR (hexadecimal) prints
// "@ADDR=name+N", the nearest name at or below it. An error is printed on
// standard error, and the exit status is 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "symbols.h"

int main(int argc, char *argv[])
{
    symboltable t;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (const result r = t.read(argv[i]); !r) {
            std::fprintf(stderr, "symbols_lookup: %s\n", r.message().c_str());
            return 1;
        }
    for (++i; i < argc; ++i) {
        if (argv[i][0] == '@') {
            const unsigned long addr = std::strtoul(argv[i] + 1, nullptr, 16);
            std::printf("%s=%s\n", argv[i], t.nameat(static_cast<unsigned>(addr & 0xFFFF)).c_str());
            continue;
        }
        unsigned addr;
        if (const result r = t.resolve(argv[i], &addr); !r) {
            std::fprintf(stderr, "symbols_lookup: %s\n", r.message().c_str());
            return 1;
        }
        std::printf("%s=0x%04X\n", argv[i], addr);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
