// What a run of tavrik-run leaves: the report it prints, and its files.
#ifndef TAVRIK_OUTPUTS_H
#define TAVRIK_OUTPUTS_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deck.h"
#include "gifmovie.h"
#include "observer.h"
#include "picture.h"
#include "profile.h"
#include "profiler.h"
#include "result.h"
#include "routines.h"
#include "runargs.h"
#include "runfiles.h"
#include "savefile.h"
#include "screen.h"
#include "session.h"
#include "speaker.h"
#include "spectrum.h"
#include "tally.h"
#include "trace.h"

// The report of --text, --peek, --regs and --tstates, in that order; the
// T-states are counted from the clock() start. With a tape, the last line
// says how far it played.
std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r,
                   const tapedeck *deck);

// The files a run writes, each whole or not at all, all or none, standard
// output's last; a trace and a GIF go to standard output as they are
// written. Held from the run's start to its end, and large (the trace's
// buffer, the movie's pictures, the PNG): keep it off the stack.
struct outputs {
    outfile files[filecount]; // as runfiles lists them
    madebytes made[filecount];

    // The tape that plays, if any, which the sound hears with the speaker.
    tapedeck *deck = nullptr;

    // What the rows' work keeps: the recorders, and the rooms the files
    // made at the end are made in.
    tracer trace;
    speaker sound;
    gifmovie movie;
    camera cam;
    std::optional<tally> covered; // the instructions the run executed, made for --coverage alone
    unsigned char loaded[memlen]; // the memory they ran in, as the run started
    const runargs *covering = nullptr;
    std::FILE *coverto = nullptr;
    std::optional<routinemap> routines; // the program's, for --profile
    std::optional<profile> profiled;
    profiler profiling;
    const runargs *profiledrun = nullptr;
    std::FILE *profileto = nullptr;
    // What the machine tells of each instruction it runs, for the coverage and the profile.
    observers watching;
    unsigned char picture[picturelen];
    unsigned char png[pngroom(picturew, pictureh)];
    std::vector<unsigned char> snap; // the snapshot of --save
    // The files saved, in the order they were, until they are kept or
    // undone; while there are, a signal waits.
    std::size_t saved[filecount];
    std::size_t nsaved = 0;
    std::optional<signalsheld> held;
};

// Opens the files recorded as the run goes, and sets *rec and zx to keep
// them (zx tells the coverage and the profile of each instruction). Fails naming the file, as a
// message shows it.
result openfiles(const runargs &a, spectrum &zx, outputs *out, records *rec);

// Saves every file: the ones recorded as the run went, finished, and those
// made from zx as it stands where the run ended (run, which ended there),
// all of them made before any is saved (so a machine that no snapshot can
// hold is refused first).
// Once all are saved, keepfiles() lets them stand or unsavefiles() undoes
// them: one of the two must follow, and a signal waits until it has. When
// one fails, those saved before it are undone, as unsavefiles() does, and
// it yields the failure, naming the file as a message shows it.
result savefiles(const spectrum &zx, const runargs &a, const ran &run, outputs *out);

// The saves stand for good: the files they replaced go.
void keepfiles(outputs *out);

// Undoes every save, for the failure that came after it: removes a file that
// did not exist before, else puts back the file it replaced where the file
// system kept it. Yields failure, with each file that stays as saved told
// after its reason.
result unsavefiles(const runargs &a, outputs *out, const result &failure);

#endif
