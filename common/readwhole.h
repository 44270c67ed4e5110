// Reads a file of one fixed size whole, or refuses it with what it is: the ROM, the snapshot.
#ifndef TAVRIK_READWHOLE_H
#define TAVRIK_READWHOLE_H

#include <cstddef>
#include <string>

// Reads the file name, which must be a regular file of exactly len bytes,
// into data. False with the reason in *why: the system's, the kind of thing
// that stands there, or "a WHAT is LEN bytes, and this file has N", what
// being the file's kind ("48K ROM"); data may then hold part of the file.
bool readwhole(const char *name, unsigned char *data, std::size_t len, const char *what,
               std::string *why);

#endif
