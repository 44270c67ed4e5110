// What stands at a name when it is not a file that may be read or replaced, in a message's words.
#ifndef TAVRIK_FILEKIND_H
#define TAVRIK_FILEKIND_H

#include <sys/stat.h>

// "it is a folder, not a file" and the like, for a folder, a device, a
// named pipe or a socket (lstat's or stat's st_mode); null for a regular
// file or a symbolic link.
inline const char *notafile(mode_t mode)
{
    return S_ISDIR(mode)                    ? "it is a folder, not a file"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "it is a device, not a file"
           : S_ISFIFO(mode)                 ? "it is a named pipe, not a file"
           : S_ISSOCK(mode)                 ? "it is a socket, not a file"
                                            : nullptr;
}

#endif
