// What stands at a name when it is not a file that may be read or replaced, in a message's words.
#ifndef TAVRIK_FILEKIND_H
#define TAVRIK_FILEKIND_H

#include <sys/stat.h>

#include <string>

// "a folder", "a device", "a named pipe" or "a socket" for st_mode; null
// for a regular file or a symbolic link.
inline const char *kindof(mode_t mode)
{
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISFIFO(mode)                 ? "a named pipe"
           : S_ISSOCK(mode)                 ? "a socket"
                                            : nullptr;
}

// "it is a folder, not a file" and the like, or "".
inline std::string notafile(mode_t mode)
{
    const char *kind = kindof(mode);
    return kind ? std::string("it is ") + kind + ", not a file" : "";
}

#endif
