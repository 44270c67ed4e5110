// What a run of tavrik-run leaves: the report it prints, the screen as a PNG, the machine saved.
#ifndef TAVRIK_OUTPUTS_H
#define TAVRIK_OUTPUTS_H

#include <string>

#include "options.h"
#include "spectrum.h"

// What the machine zx shows as the options o ask: the screen as text with
// --text, then a line "ADDR: b b b" for each --peek, in decimal.
std::string report(const spectrum &zx, const options &o);

// Saves the files the options o ask for, each whole or not at all and
// replacing an existing one only with --force: the picture of zx's screen
// and border as the PNG file of --png, then zx as the 48K SNA file of
// --save, taken on to the moment a snapshot is saved at. The moment: the
// first at which the frame interrupt is due, when interrupts are on; when
// they are off, or a program keeps the interrupt from being taken for a
// frame, the moment it is at. Both files or neither: when --save fails, a
// PNG that did not exist before is removed again. On failure yields false
// with the file that failed in *name and the reason in *why.
bool savefiles(spectrum &zx, const options &o, std::string *name, std::string *why);

#endif
