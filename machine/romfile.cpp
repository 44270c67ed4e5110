// Fuse's search for its ROM, name by name through the folders, and the ROM read whole.
#include "romfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "readwhole.h"

std::vector<std::string> romfolders(const char *home)
{
    std::vector<std::string> dirs;
    for (const char *dir : romdirs) {
        std::string path = dir;
        if (path[0] == '~') {
            // Skipped, since an empty home would turn "~/.spectrum-roms" into "/.spectrum-roms", a
            // folder at the root.
            if (!home || !*home)
                continue;
            path.replace(0, 1, home);
        }
        dirs.push_back(path);
    }
    return dirs;
}

std::string findrom(const std::vector<std::string> &dirs)
{
    // Names go in the outer loop, so a 48.rom in the last folder still wins over an opense.rom in
    // the first.
    for (const char *name : romnames)
        for (const std::string &dir : dirs) {
            const std::string path = dir + '/' + name;
            struct stat st;
            // stat follows symbolic links, so a link to a ROM counts; a folder of that name or an
            // unreadable file is passed over and the search goes on.
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(path.c_str(), R_OK) == 0)
                return path;
        }
    return "";
}

std::string findrom(const char *home)
{
    return findrom(romfolders(home));
}

std::string romsearch()
{
    std::string words;
    for (const char *name : romnames)
        words += words.empty() ? name : std::string(", then ") + name;
    words += ", in ";
    const std::size_t n = sizeof romdirs / sizeof *romdirs;
    for (std::size_t i = 0; i < n; ++i) {
        // With four folders, a comma goes before the second and third, and "and" before the last.
        words += i == 0 ? "" : i + 1 < n ? ", " : " and ";
        words += std::strcmp(romdirs[i], ".") == 0 ? "the current folder" : romdirs[i];
    }
    return words;
}

std::string norom()
{
    return "no 48K ROM found: looked for " + romsearch() +
           "; install Debian's opense-basic, or give --rom FILE";
}

result readrom(const char *name, unsigned char rom[romlen])
{
    return readwhole(name, rom, romlen, "48K ROM");
}

result takerom(const char *given, const char *home, unsigned char rom[romlen], std::string *path)
{
    *path = given ? given : findrom(home);
    // Also reached when given is an empty string, not null; rom is then left untouched.
    if (path->empty())
        return result::failed(norom());
    return readrom(path->c_str(), rom);
}
