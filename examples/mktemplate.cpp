// mktemplate: writes a 48K SNA template that starts the Z80 at a given address.
//
// The SNA header keeps no program counter of its own: a loader pops it from
// the stack at SP, as a RETN would. So the template stores the start address
// on a stack just below it and sets SP there. Interrupts stay disabled and
// the screen is white, so a program needs nothing from the ROM to show itself.
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long headlen = 27;   // the SNA header
constexpr long imglen = 49152; // the memory image, addresses 16384..65535
constexpr long imgaddr = 16384;

// Header fields used here, as offsets into the header.
constexpr int hdi = 0;    // I
constexpr int hdiy = 15;  // IY, little-endian
constexpr int hdiff = 19; // bit 2: IFF2
constexpr int hdsp = 23;  // SP, little-endian
constexpr int hdim = 25;  // interrupt mode
constexpr int hdbdr = 26; // border colour

constexpr long attraddr = 22528; // the 768 colour attributes of the screen
constexpr long attrlen = 768;

unsigned char sna[headlen + imglen];

void put16(long at, long value)
{
    sna[at] = static_cast<unsigned char>(value & 0xff);
    sna[at + 1] = static_cast<unsigned char>(value >> 8 & 0xff);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: mktemplate FILE [START]\n", stderr);
        return EXIT_FAILURE;
    }
    long start = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 32768;
    if (start < imgaddr + 2 || start > imgaddr + imglen - 1) {
        std::fputs("mktemplate: START must lie in 16386..65535\n", stderr);
        return EXIT_FAILURE;
    }

    long sp = start - 2;
    sna[hdi] = 0x3f;
    put16(hdiy, 0x5c3a); // where the ROM expects IY, should a program call it
    sna[hdiff] = 0;      // interrupts disabled
    put16(hdsp, sp);
    sna[hdim] = 1;
    sna[hdbdr] = 7;
    for (long a = attraddr; a < attraddr + attrlen; ++a)
        sna[headlen + a - imgaddr] = 0x38; // black ink on white paper
    put16(headlen + sp - imgaddr, start);  // the program counter, on the stack

    std::FILE *f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return EXIT_FAILURE;
    }
    bool written = std::fwrite(sna, 1, sizeof sna, f) == sizeof sna;
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
