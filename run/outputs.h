// What a run of tavrik-run leaves: the report it prints, and its files.
#ifndef TAVRIK_OUTPUTS_H
#define TAVRIK_OUTPUTS_H

#include <string>

#include "gifmovie.h"
#include "pngfile.h"
#include "result.h"
#include "runargs.h"
#include "savefile.h"
#include "screen.h"
#include "session.h"
#include "speaker.h"
#include "spectrum.h"
#include "trace.h"

// The report of --text, --peek, --regs and --tstates, in that order; the
// T-states are counted from the clock() start.
std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r);

// The files a run writes, each whole or not at all, all or none, standard
// output's last; a trace and a GIF go to standard output as they are
// written. Held from the run's start to its end, and large (the trace's
// buffer, the movie's pictures, the PNG): keep it off the stack.
struct outputs {
    outfile files[filecount]; // as runfiles lists them
    tracer trace;
    speaker sound;
    gifmovie movie;
    unsigned char picture[picturelen];
    unsigned char png[pngroom(picturew, pictureh)];
    unsigned char sna[snalen];
};

// Opens the files written as the run goes (--trace, --wav, --gif), and sets
// *rec and zx to keep them. Fails naming the file, as a message shows it.
result openfiles(const runargs &a, spectrum &zx, outputs *out, records *rec);

// Saves every file: the ones written as the run went, the PNG of --png, and
// zx as the 48K SNA of --save, as it stands where the run ended. A machine
// that no snapshot can hold is refused before any file is saved. When one
// fails, those saved before it are undone: removed when they did not exist
// before, else the files they replaced put back where the file system kept
// them. Fails naming the file, as a message shows it.
result savefiles(const spectrum &zx, const runargs &a, outputs *out);

#endif
