// The 48K SNA snapshot: its layout, the image buffer, the template copy and the load address.
#ifndef TAVRIK_SNAPSHOT_H
#define TAVRIK_SNAPSHOT_H

#include <cstdio>

#include "iostatus.h"
#include "sna.h"

/*
 * The linker relies on the layout of sna.h and nothing more: it takes the
 * template's header over unchanged, never reading, testing or altering it,
 * and nothing it writes lands below offset headlen. Object code that runs
 * past address 65535 lands behind the image and makes the file longer: it is
 * then no longer a 48K snapshot, and emulators refuse it.
 */

// The lowest and highest accepted load addresses: the image's first byte,
// and the address directly behind its last one, which appends the code.
constexpr long loadmin = imgaddr;
constexpr long loadmax = memlen;

// The template's name, looked up in the current directory.
constexpr char imgname[] = "image.sna";

// dataimg, the image buffer: exactly one snapshot, carried from the template
// to the output.
extern unsigned char dataimg[snalen];

// Reads the template into dataimg (a short one is padded with zeros, a long
// one cut to one snapshot) and writes all of dataimg to the output.
iostatus copyimg(std::FILE *fileimg, std::FILE *fileout);

// Reads a decimal load address by the one decimal rule, readdecimal. Yields
// its file offset in *offs and true when the number as written lies in
// loadmin..loadmax; else false, leaving *offs alone.
bool loadoffset(const char *text, long *offs);

#endif
