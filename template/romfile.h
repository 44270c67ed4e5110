// The 48K ROM to boot: the one Fuse would use, and reading it.
#ifndef TAVRIK_ROMFILE_H
#define TAVRIK_ROMFILE_H

#include <string>

#include "spectrum.h"

// Where Fuse looks for its ROMs, in its order; "~" is the home folder.
constexpr const char *romdirs[] = {"~/.spectrum-roms", "/usr/local/share/spectrum-roms",
                                   "/usr/share/spectrum-roms"};

// The ROMs Fuse takes for a 48K Spectrum: Sinclair's own, else the free
// OpenSE BASIC (Debian's opense-basic).
constexpr const char *romnames[] = {"48.rom", "opense.rom"};

// The ROM Fuse would use: the first of romnames found in one of romdirs,
// each name looked for in every folder before the next name. home is the
// home folder (null: none). Empty when there is none.
std::string findrom(const char *home);

// Reads the ROM file name into rom. On failure yields false with a
// message (after the program's name and the file's) in *why.
bool readrom(const char *name, unsigned char rom[romlen], std::string *why);

#endif
