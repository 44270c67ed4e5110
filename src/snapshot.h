// The 48K SNA snapshot: its layout, the image buffer, the template copy and the load address.
#ifndef TAVRIK_SNAPSHOT_H
#define TAVRIK_SNAPSHOT_H

#include <cstdio>

#include "iostatus.h"

/*
 * A 48K SNA snapshot, as the linker relies on it (offsets from the start
 * of the file):
 *
 *   offset  length  contents
 *        0      27  header: the saved processor state; taken over from the
 *                   template unchanged, never read, tested or altered
 *       27   49152  memory image: offset 27 + k holds Z80 address 16384 + k,
 *                   so the image ends with address 65535
 *    49179          end of the file
 *
 * A load address a therefore stands at file offset a - 16357. Nothing the
 * linker writes lands below offset 27; object code that runs past address
 * 65535 lands behind the image and makes the file longer.
 *
 * The header, as an emulator saves and loads it (the linker leaves it alone;
 * the template maker writes it). Register pairs are stored low byte first:
 *
 *   offset  contents              offset  contents
 *        0  I                          15  IY
 *        1  HL'                        17  IX
 *        3  DE'                        19  bit 2: IFF2 (a loader sets IFF1 to it)
 *        5  BC'                        20  R
 *        7  AF' (F' then A')           21  AF (F then A)
 *        9  HL                         23  SP
 *       11  DE                         25  interrupt mode, 0 to 2
 *       13  BC                         26  border colour, 0 to 7
 *
 * The program counter has no field: it stands on the stack, at SP, and a
 * loader pops it from there as RETN would.
 */
constexpr long headlen = 27;                 // the SNA header
constexpr long imglen = 49152;               // the memory image
constexpr long snalen = headlen + imglen;    // the whole snapshot file: 49179
constexpr long imgaddr = 16384;              // the Z80 address of the image's first byte
constexpr long addroffs = imgaddr - headlen; // subtracted from an address gives its offset

// The header's fields, as offsets into the header (and the file).
constexpr long hdi = 0, hdhl_ = 1, hdde_ = 3, hdbc_ = 5, hdaf_ = 7;
constexpr long hdhl = 9, hdde = 11, hdbc = 13, hdiy = 15, hdix = 17;
constexpr long hdiff = 19, hdr = 20, hdaf = 21, hdsp = 23, hdim = 25, hdbdr = 26;
constexpr unsigned iff2bit = 0x04; // IFF2's bit in the byte at hdiff

// The lowest and highest accepted load addresses: the image's first byte,
// and the address directly behind its last one, which appends the code.
constexpr long loadmin = imgaddr;
constexpr long loadmax = imgaddr + imglen;

// The template's name, looked up in the current directory.
constexpr char imgname[] = "image.sna";

// The image buffer: exactly one snapshot, carried from the template to the output.
extern unsigned char dataimg[snalen];

// Reads the template into dataimg (a short one is padded with zeros, a long
// one cut to one snapshot) and writes all of dataimg to the output.
iostatus copyimg(std::FILE *fileimg, std::FILE *fileout);

// Reads a decimal load address: leading white space, one optional sign,
// digits up to the first non-digit. Yields its file offset in *offs and
// true when the number as written lies in loadmin..loadmax, else false.
bool readoffs(const char *text, long *offs);

#endif
