// Writes a file whole or not at all: a temporary file beside it, renamed into place.
#ifndef TAVRIK_SAVEFILE_H
#define TAVRIK_SAVEFILE_H

#include <cstddef>
#include <string>

// Tells whether anything stands at name: a file, a folder, a link (even
// one that leads nowhere). On an error other than its absence yields false
// with the reason in *why.
bool exists(const char *name, bool *there, std::string *why);

// Writes the len bytes at data to name: to a new temporary file in the same
// folder, flushed to the disk, then renamed to name. An existing name is
// replaced only when replace is set; otherwise the rename refuses it.
// On failure the temporary file is removed, name is as it was, and the
// result is false with the reason in *why.
bool savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
              std::string *why);

#endif
