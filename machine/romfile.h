// The 48K ROM to boot: the one Fuse would use, and reading it.
#ifndef TAVRIK_ROMFILE_H
#define TAVRIK_ROMFILE_H

#include <string>
#include <vector>

#include "result.h"
#include "spectrum.h"

// Where Fuse looks for its ROMs, in its order; "." is the current folder and
// "~" the home folder. Fuse looks in one more after the current folder, a
// roms folder beside its own program, which is left out here: tavrik-template
// cannot know where Fuse is installed.
constexpr const char *romdirs[] = {".", "~/.spectrum-roms", "/usr/local/share/spectrum-roms",
                                   "/usr/share/spectrum-roms"};

// The ROMs Fuse takes for a 48K Spectrum: Sinclair's own, else the free
// OpenSE BASIC (Debian's opense-basic).
constexpr const char *romnames[] = {"48.rom", "opense.rom"};

// romdirs with "~" made home; without a home (null or empty) that folder is left out.
std::vector<std::string> romfolders(const char *home);

// The ROM Fuse would use from the folders dirs: the first of romnames that
// is a readable file in one of dirs, each name looked for in every folder
// before the next. Empty when there is none.
std::string findrom(const std::vector<std::string> &dirs);

// The same from romfolders(home).
std::string findrom(const char *home);

// Where findrom looks, in words: "48.rom, then opense.rom, in the current
// folder, ~/.spectrum-roms, ... and /usr/share/spectrum-roms".
std::string romsearch();

// What a command says when findrom finds none.
std::string norom();

// Reads the ROM file name whole, as readwhole does.
result readrom(const char *name, unsigned char rom[romlen]);

// The ROM a command boots, given (its --rom) or else found from home, read
// into rom, its name in *path. Fails naming the file, or naming nothing
// when none was found.
result takerom(const char *given, const char *home, unsigned char rom[romlen], std::string *path);

#endif
