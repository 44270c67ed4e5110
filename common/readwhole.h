// Reads a file of one fixed size whole, or refuses it with what it is: the ROM, the snapshot.
#ifndef TAVRIK_READWHOLE_H
#define TAVRIK_READWHOLE_H

#include <cstddef>

#include "result.h"

// Reads the file name, which must be a regular file of exactly len bytes,
// into data. Fails naming the file, with the system's reason, the kind of
// thing that stands there, or "a KIND is LEN bytes, and this file has N",
// kind being the file's ("48K ROM"); data may then hold part of the file.
result readwhole(const char *name, unsigned char *data, std::size_t len, const char *kind);

#endif
