// The 48K ROM to boot: the one Fuse would use, and reading it.
#include "romfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string findrom(const char *home)
{
    for (const char *name : romnames)
        for (const char *dir : romdirs) {
            std::string path = dir;
            if (path[0] == '~') {
                if (!home || !*home)
                    continue;
                path.replace(0, 1, home);
            }
            path += '/';
            path += name;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                return path;
        }
    return "";
}

bool readrom(const char *name, unsigned char rom[romlen], std::string *why)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f) {
        *why = std::strerror(errno);
        return false;
    }
    // One byte more than a ROM, to tell a longer file from one of the right size.
    static unsigned char buf[romlen + 1];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    const int readerr = std::ferror(f) ? errno : 0;
    const bool closed = std::fclose(f) == 0;
    if (readerr || !closed) {
        *why = std::strerror(readerr ? readerr : errno);
        return false;
    }
    if (n != romlen) {
        *why = n > romlen ? "a 48K ROM is 16384 bytes, and this file is longer"
                          : "a 48K ROM is 16384 bytes, and this file has " + std::to_string(n);
        return false;
    }
    std::memcpy(rom, buf, romlen);
    return true;
}
