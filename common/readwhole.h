// Reads a file whole: of one fixed size (the ROM, the SNA), of any size up
// to a bound, or up to a bound from a pipe too; or refuses it with what it is.
#ifndef TAVRIK_READWHOLE_H
#define TAVRIK_READWHOLE_H

#include <cstddef>
#include <string>
#include <vector>

#include "result.h"

// Reads the file name, which must be a regular file of exactly len bytes,
// into data. Fails naming the file, with the system's reason, the kind of
// thing that stands there, or "a KIND is LEN bytes, and this file has N",
// kind being the file's ("48K ROM"); data may then hold part of the file.
result readwhole(const char *name, unsigned char *data, std::size_t len, const char *kind);

// Reads the file name, which must be a regular file of most bytes at the
// most, into *data. Fails as readwhole does, or with "it is larger than M
// MiB, which no KIND is" (most a whole number of MiB).
result readwholeupto(const char *name, std::size_t most, const char *kind,
                     std::vector<unsigned char> *data);

// Reads the file name whole into *text, however long up to most bytes: a
// regular file, or a pipe read to its end. Fails naming the file, with the
// system's reason, the kind of thing that stands there (a folder, a
// device), or "it is larger than SIZE, which no KIND is" past most bytes,
// so that an endless one ends.
result readupto(const char *name, std::size_t most, std::string *text, const char *kind);

#endif
