// The 48K SNA snapshot file: its layout, shared by the linker and the machine's snapshots.
#ifndef TAVRIK_SNA_H
#define TAVRIK_SNA_H

/*
 * A 48K SNA snapshot (offsets from the start of the file):
 *
 *   offset  length  contents
 *        0      27  header: the saved processor state
 *       27   49152  memory image: offset 27 + k holds Z80 address 16384 + k,
 *                   so the image ends with address 65535
 *    49179          end of the file
 *
 * A load address a therefore stands at file offset a - 16357.
 *
 * The header, as an emulator saves and loads it. Register pairs are stored
 * low byte first:
 *
 *   offset  contents              offset  contents
 *        0  I                          15  IY
 *        1  HL'                        17  IX
 *        3  DE'                        19  bit 0: IFF1, bit 2: IFF2
 *        5  BC'                        20  R
 *        7  AF' (F' then A')           21  AF (F then A)
 *        9  HL                         23  SP
 *       11  DE                         25  interrupt mode, 0 to 2
 *       13  BC                         26  border colour, 0 to 7
 *
 * Most loaders set both interrupt flip-flops from bit 2 of offset 19; some
 * take IFF1 from bit 0.
 *
 * The program counter has no field: it stands on the stack, at SP, and a
 * loader pops it from there as RETN would.
 */
constexpr long headlen = 27;
constexpr long imglen = 49152;
constexpr long snalen = headlen + imglen;
constexpr long imgaddr = 16384;
constexpr long imgend = imgaddr + imglen;    // 65536: the address past the image's last
constexpr long addroffs = imgaddr - headlen; // 16357

// The header's fields, by their offsets.
constexpr long hdi = 0, hdhl_ = 1, hdde_ = 3, hdbc_ = 5, hdaf_ = 7;
constexpr long hdhl = 9, hdde = 11, hdbc = 13, hdiy = 15, hdix = 17;
constexpr long hdiff = 19, hdr = 20, hdaf = 21, hdsp = 23, hdim = 25, hdbdr = 26;
constexpr unsigned iff1bit = 0x01, iff2bit = 0x04;

#endif
