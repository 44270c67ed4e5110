// What a run of tavrik-run leaves: the report it prints, the screen as a PNG, the machine saved.
#ifndef TAVRIK_OUTPUTS_H
#define TAVRIK_OUTPUTS_H

#include <string>

#include "runargs.h"
#include "spectrum.h"

// What the machine zx shows as the arguments a ask: the screen as text with
// --text, then a line "ADDR: b b b" for each --peek, in decimal.
std::string report(const spectrum &zx, const runargs &a);

// Saves the files the arguments a ask for, each whole or not at all and
// replacing an existing one only with --force: the picture of zx's screen
// and border as the PNG file of --png, and zx as the 48K SNA file of
// --save, taken on to the moment a snapshot is saved at: the first at which
// the frame interrupt is due, when interrupts are on; when they are off, or
// a program keeps the interrupt from being taken for a frame, the moment it
// is at. A machine that no snapshot can hold is refused before any file is
// written. Both files or neither: when one fails, one saved before it that
// did not exist before is removed again. Standard output takes its file
// last. On failure yields false with the file that failed in *name and the
// reason in *why.
bool savefiles(spectrum &zx, const runargs &a, std::string *name, std::string *why);

#endif
