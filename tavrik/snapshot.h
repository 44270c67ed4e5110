// The linker's side of the snapshot: the template copied to the output, and the load address.
#ifndef TAVRIK_SNAPSHOT_H
#define TAVRIK_SNAPSHOT_H

#include <cstdio>

#include "iostatus.h"
#include "sna.h"

// The linker relies on the layout of sna.h and nothing more: it takes the
// template's header over unchanged, never reading, testing or altering it,
// and nothing it writes lands below offset headlen. Object code that runs
// past address 65535 lands behind the image and makes the file longer: it is
// then no longer a 48K snapshot, and emulators refuse it.

// The lowest and highest accepted load addresses: the image's first byte,
// and the address directly behind its last one, which appends the code.
constexpr long loadmin = imgaddr;
constexpr long loadmax = imgend;

constexpr char imgname[] = "image.sna";

// Copies the template to the output as exactly one snapshot: a short one
// padded with zeros, a long one cut.
iostatus copyimg(std::FILE *fileimg, std::FILE *fileout);

// Reads the load address text by readdecimal's rule: true with its file
// offset in *offs when it lies in loadmin..loadmax as written, else false.
bool loadoffset(const char *text, long *offs);

#endif
