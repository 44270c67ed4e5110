// The lines that the listings library ties each address to, for the toolchains' tests to set
// beside z80-unknown-coff-addr2line's.
//   listing_lookup LISTING...   prints "0x8000 hello.s:10", an address's line a line
#include <cstdio>

#include "listings.h"

int main(int argc, char *argv[])
{
    listings l;
    for (int i = 1; i < argc; ++i)
        if (const result r = l.read(argv[i]); !r) {
            std::fprintf(stderr, "listing_lookup: %s\n", r.message().c_str());
            return 1;
        }
    for (const codeline &c : l.lines())
        std::printf("0x%04x %s:%lu\n", c.addr, l.sources()[c.source].c_str(), c.line);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
