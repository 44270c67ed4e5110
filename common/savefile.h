// Writes a file whole or not at all, and only where a file may stand.
#ifndef TAVRIK_SAVEFILE_H
#define TAVRIK_SAVEFILE_H

#include <cstddef>
#include <string>

// Whether a file may be saved at name, asked before any work: true when
// nothing stands there (a dangling symbolic link is something) in a folder
// that exists, or when replace is set and a regular file or a symbolic link
// stands there, which is then replaced itself (the link's target is left
// alone). A folder, a device, a named pipe or a socket is never replaced.
// Otherwise false with the reason in *why.
bool cansave(const char *name, bool replace, std::string *why);

// Whether saving at name would replace the file that other leads to: the
// entry at name is that file itself (a symbolic link there would be
// replaced, not the file it leads to). Keeps an input from being saved
// over. True as well when it cannot be told, with the system's reason in
// *why; *why is empty otherwise.
bool replaces(const char *name, const char *other, std::string *why);

// Writes the len bytes at data to name, after the checks of cansave, and
// flushes them to the disk before name shows them. Where Linux can, the file
// is made unnamed in name's folder and linked in as name, so that no other
// name ever exists; else (a file system without it, or replacing a file)
// it is written under a short temporary name beside name and renamed;
// where a new name can only be created (no hard links, and no rename that
// refuses to replace), name itself is created and written. An existing name
// is replaced only when replace is set.
//
// True once the file stands whole as name; *warning then tells of what
// could not be tidied after (a temporary name left behind), or is empty.
// On failure the half-written file is removed, so that nothing is left and
// name is as it was (unless that removal fails too, which is not told), and
// the result is false with the reason in *why.
bool savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
              std::string *why, std::string *warning);

#endif
