// The output name rule: the object file's name up to its first '.', then ".sna".
#ifndef TAVRIK_OUTNAME_H
#define TAVRIK_OUTNAME_H

// The first '.' anywhere in arg, directory parts included, ends the base. A
// string to release with std::free, or null when there is no memory.
char *outname(const char *arg);

#endif
