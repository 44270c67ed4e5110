// The report put together as one string; the files saved in order, all or none.
#include "outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gifmovie.h"
#include "messages.h"
#include "pngfile.h"
#include "registers.h"
#include "savefile.h"
#include "screen.h"
#include "snafile.h"
#include "speaker.h"
#include "trace.h"

namespace {

// Builds the printed report as one string and carries a run's files from opening to saving.
// openfiles must come first: it fills the static names, starts the trace, sound and movie writers
// and hooks them to the run. savefiles then finishes those writers, makes the PNG and the snapshot
// in memory and puts the files in place. Both work on the same static buffers and writers, so they
// serve one run at a time.
char text[textmax];
unsigned char picture[picturelen];
unsigned char png[pngroom(picturew, pictureh)];
unsigned char sna[snalen];

// The files of a run, in the order they are saved; standard output's goes last.
enum { tracefile, wavfile, giffile, pngfile, snapfile, filecount };
outfile files[filecount];
const char *names[filecount];

tracer trace;
speaker sound;
gifmovie movie;

// The context pointer goes unused because the speaker is static; openfiles registers this with a
// null one.
void heard(void *, unsigned long long clock, unsigned value)
{
    sound.ula(clock, value);
}

} // namespace

std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r)
{
    std::string out(text, a.text ? screentext(zx.mem, text) : 0);
    for (const peek &p : a.peeks) {
        out += std::to_string(p.addr) + ":";
        // readpeek has kept addr + len within 65536, so the index stays inside memory.
        for (unsigned addr = p.addr; addr < p.addr + p.len; ++addr)
            out += " " + std::to_string(zx.mem[addr]);
        out += "\n";
    }
    if (a.showregs) {
        char line[regslen];
        out.append(line, showregs(zx.regs(), line));
        out += "\n";
    }
    if (a.showtstates)
        out += "T-states: " + std::to_string(zx.clock() - start) +
               ", instructions: " + std::to_string(r.instructions) + "\n";
    return out;
}

bool openfiles(const runargs &a, spectrum &zx, records *rec, std::string *name, std::string *why)
{
    // A null name means the option was not given; savefiles relies on this table too.
    names[tracefile] = a.trace;
    names[wavfile] = a.wav;
    names[giffile] = a.gif;
    names[pngfile] = a.png;
    names[snapfile] = a.save;
    // Only files written during the run are opened here. *name is set before each attempt, so it
    // names the culprit on failure.
    for (int i : {tracefile, wavfile, giffile}) {
        if (!names[i])
            continue;
        *name = shown(names[i]);
        // A trace and a GIF can go to standard output as they are written.
        if (!files[i].open(names[i], a.force, why, i != wavfile))
            return false;
        std::FILE *f = files[i].stream();
        if (i == tracefile) {
            trace.begin(f);
            rec->trace = &trace;
            rec->tracefile = shown(a.trace);
        } else if (i == wavfile) {
            if (!sound.begin(f, why))
                return false;
            zx.listen(heard, nullptr);
        } else {
            if (!movie.begin(f, why))
                return false;
            rec->movie = &movie;
            rec->moviefile = shown(a.gif);
            rec->every = a.every;
        }
    }
    return true;
}

bool savefiles(spectrum &zx, const runargs &a, std::string *name, std::string *why)
{
    const auto failed = [&](const char *file) {
        *name = shown(file);
        return false;
    };
    // The writers finish before any file is put in place, so a late write error leaves nothing to
    // undo.
    if (a.trace && !trace.finish(why))
        return failed(a.trace);
    if (a.wav && !sound.end(zx.clock(), why))
        return failed(a.wav);
    if (a.gif && !movie.end(why))
        return failed(a.gif);

    // The picture, then the machine, each made whole in memory first.
    std::size_t pnglen = 0;
    if (a.png) {
        screenpicture(zx, picture);
        pnglen = encodepng(picture, picturew, pictureh, png, sizeof png);
        if (!pnglen) {
            *why = "libpng cannot encode the screen";
            return failed(a.png);
        }
    }
    if (a.save) {
        // The WAV's end and the picture were taken above, before this moves the machine on.
        if (zx.regs().iff1)
            zx.runtointerrupt(1);
        // An empty reason means the machine can be saved.
        if (!(*why = unsavable(zx)).empty())
            return failed(a.save);
        savesna(zx, sna);
    }

    // A signal waits until the files are saved, all or none.
    const signalsheld held;
    // Output already sent to standard output cannot be taken back, so it goes last. With --trace -
    // and --png a.png, order is pngfile, tracefile.
    int order[filecount], n = 0;
    for (int i = 0; i < filecount; ++i)
        if (names[i] && !isstdout(names[i]))
            order[n++] = i;
    for (int i = 0; i < filecount; ++i)
        if (names[i] && isstdout(names[i]))
            order[n++] = i;
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        *name = shown(names[i]);
        std::string warning;
        bool saved;
        if (i == pngfile)
            saved = savefile(files[i], names[i], png, pnglen, a.force, why, &warning);
        else if (i == snapfile)
            saved = savefile(files[i], names[i], sna, snalen, a.force, why, &warning);
        else
            saved = files[i].save(why, &warning);
        if (!warning.empty())
            warn(warning);
        if (saved)
            continue;
        // Undoes the k files saved before the failing one; any that cannot be undone is added to
        // the message.
        for (int j = 0; j < k; ++j) {
            std::string left;
            if (!files[order[j]].unsave(&left))
                *why += std::string("; ") + names[order[j]] + ", saved before, stays: " + left;
        }
        return false;
    }
    // All stand: the files they replaced go.
    for (int k = 0; k < n; ++k) {
        std::string warning;
        // Runs only once every save has succeeded, since unsave may need the replaced files until
        // then. Trouble here only warns.
        files[order[k]].keep(&warning);
        if (!warning.empty())
            warn(warning);
    }
    return true;
}
