// What a run of tavrik-run leaves: the report it prints, and its files.
#ifndef TAVRIK_OUTPUTS_H
#define TAVRIK_OUTPUTS_H

#include <string>

#include "runargs.h"
#include "session.h"
#include "spectrum.h"

// The report of --text, --peek, --regs and --tstates, in that order; the
// T-states are counted from the clock() start.
std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r);

// The files a run writes: each whole or not at all, all or none, standard
// output's last; a trace and a GIF go to standard output as they are
// written.

// Opens the files written as the run goes (--trace, --wav, --gif), and sets
// *rec and zx to keep them. False with the file that failed in *name and the
// reason in *why.
bool openfiles(const runargs &a, spectrum &zx, records *rec, std::string *name, std::string *why);

// Saves every file: the ones written as the run went, the PNG of --png, and
// zx as the 48K SNA of --save, first taken on to its frame interrupt when
// interrupts are on and it comes within a frame. A machine that no snapshot
// can hold is refused before any file is saved. When one fails, those saved
// before it are undone: removed when they did not exist before, else the
// files they replaced put back where the file system kept them. False with
// the file that failed in *name and the reason in *why.
bool savefiles(spectrum &zx, const runargs &a, std::string *name, std::string *why);

#endif
