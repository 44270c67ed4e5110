// The output name rule: the object file's name up to its first '.', then ".sna".
#ifndef TAVRIK_OUTNAME_H
#define TAVRIK_OUTNAME_H

// Forms the output name from the object file argument. The first '.'
// anywhere in it, directory parts included, ends the base part; case and
// directories are kept. Returns a string to release with std::free, or a
// null pointer when there is no memory for it.
char *outname(const char *arg);

#endif
