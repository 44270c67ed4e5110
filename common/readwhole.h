// Reads a file of one fixed size whole, or refuses it with what it is: the ROM, the snapshot.
#ifndef TAVRIK_READWHOLE_H
#define TAVRIK_READWHOLE_H

#include <cstddef>
#include <string>

// Reads the file name, which must be exactly len bytes, into data. Only a
// regular file is read (a named pipe would wait for a writer, a device
// could be endless). On failure yields false with the reason in *why: the
// system's, the kind of thing that stands there, or "a WHAT is LEN bytes,
// and this file has N" for a file of another size (what names the file's
// kind, e.g. "48K ROM"); data may then hold part of the file.
bool readwhole(const char *name, unsigned char *data, std::size_t len, const char *what,
               std::string *why);

#endif
