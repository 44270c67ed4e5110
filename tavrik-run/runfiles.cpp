// Each file's work: the PNG and the snapshot made at the end; the trace, WAV, GIF, coverage and
// profile as the run goes.
#include "runfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "callgrind.h"
#include "coverage.h"
#include "outputs.h"
#include "reports.h"
#include "snapshot.h"

namespace {

// The tape's level, heard beside the port's writes: the deck, listening
// to the ports before the speaker, plays the tape up to each write first.
void tapeheard(void *sound, unsigned long long clock, bool high)
{
    // The opaque pointer has to be the speaker itself, as beginwav hands it to the deck, or this
    // cast is wrong.
    static_cast<speaker *>(sound)->tape(clock, high);
}

} // namespace

// Draws the picture into out, then encodes it into out->png, which made points at without a copy:
// out must outlive the save. A length of 0 from the encoder means failure.
result makepng(const spectrum &zx, const ran &run, const char *, outputs *out, madebytes *made)
{
    runpicture(zx, run, &out->cam, out->picture);
    made->data = out->png;
    made->len = encodepng(out->picture, picturew, pictureh, out->png, sizeof out->png);
    return made->len ? result() : result::failed("libpng cannot encode the screen");
}

result makesnapshot(const spectrum &zx, const ran &, const char *file, outputs *out,
                    madebytes *made)
{
    // The format is settled from file first, so a name it refuses fails before any snapshot is
    // built, and *made is filled only on success.
    snapformat format;
    if (const result r = saveformat(file, &format); !r)
        return r;
    if (const result r = savesnapshot(zx, format, &out->snap); !r)
        return r;
    *made = {out->snap.data(), out->snap.size()};
    return {};
}

result begintrace(std::FILE *to, const char *file, const runargs &a, spectrum &, outputs *out,
                  records *rec)
{
    out->trace.begin(to, a.symbolfiles.empty() ? nullptr : &a.symbols);
    rec->watch = &out->trace;
    rec->watchfile = file;
    return {};
}

result endtrace(const spectrum &, outputs *out)
{
    return out->trace.finish();
}

result beginwav(std::FILE *to, const char *, const runargs &, spectrum &zx, outputs *out, records *)
{
    // Starting the speaker resets all its state, so it comes before any listener is attached; if
    // it fails, the machine and the deck are left as they were.
    if (const result r = out->sound.begin(to, zx.ula()); !r)
        return r;
    zx.listen(&out->sound);
    if (out->deck)
        out->deck->listen(tapeheard, &out->sound);
    return {};
}

result endwav(const spectrum &zx, outputs *out)
{
    // The last level has no later write to close it, so the clock carries it to the run's end. A
    // run of 3500000 T-states gives 44100 samples, 88200 bytes of data and a RIFF size of 88236.
    return out->sound.end(zx.clock());
}

result begingif(std::FILE *to, const char *file, const runargs &a, spectrum &, outputs *out,
                records *rec)
{
    // On failure rec stays untouched, so no movie that failed to start is set to be filmed.
    if (const result r = out->movie.begin(to); !r)
        return r;
    rec->film = &out->movie;
    rec->moviefile = file;
    rec->every = a.every;
    return {};
}

result endgif(const spectrum &, outputs *out)
{
    return out->movie.end();
}

result begincoverage(std::FILE *to, const char *, const runargs &a, spectrum &zx, outputs *out,
                     records *)
{
    // endcoverage receives neither the arguments nor the stream, so both are kept here; a must
    // live until then.
    out->covering = &a;
    out->coverto = to;
    out->covered.emplace();
    // Memory is copied before the run, since a program may overwrite its own bytes and the report
    // works from those loaded.
    std::copy(zx.mem, zx.mem + memlen, out->loaded);
    out->watching.add(&*out->covered);
    return {};
}

result endcoverage(const spectrum &, outputs *out)
{
    const runargs &a = *out->covering;
    coverage c;
    c.add(*out->covered, a.listed, a.symbols, out->loaded);
    // a.files is indexed by a file's row in runfiles, here 5.
    const std::string text = coveragereport(c, a.files[fileof("coverage")]);
    if (std::fwrite(text.data(), 1, text.size(), out->coverto) != text.size())
        return result::failed(std::strerror(errno ? errno : EIO));
    return {};
}

result beginprofile(std::FILE *to, const char *, const runargs &a, spectrum &zx, outputs *out,
                    records *)
{
    // The order matters: the profile is built on the routines, and the profiler is given a pointer
    // to the profile.
    out->routines.emplace(a.symbolfiles.empty() ? nullptr : &a.symbols);
    out->profiled.emplace(*out->routines);
    out->profiling.begin(&*out->profiled, zx, a.call >= 0);
    out->profiledrun = &a;
    out->profileto = to;
    out->watching.add(&out->profiling);
    return {};
}

result endprofile(const spectrum &, outputs *out)
{
    const runargs &a = *out->profiledrun;
    // The profiler is ended before the profile it feeds is read below.
    out->profiling.end();
    // The program is the snapshot run, or the tape alone that a run from
    // BASIC loads.
    const std::string program = a.snapshot ? a.snapshot : a.tape;
    // The command is rebuilt for the report: "tavrik-run FILE" for a snapshot, which wins if both
    // are set, or "tavrik-run --tape FILE".
    callgrind file(std::string("tavrik-run ") + TAVRIK_VERSION,
                   std::string("tavrik-run ") + (a.snapshot ? "" : "--tape ") + program);
    file.add(program, *out->profiled, *out->routines, a.listed);
    const std::string text = file.text();
    if (std::fwrite(text.data(), 1, text.size(), out->profileto) != text.size())
        return result::failed(std::strerror(errno ? errno : EIO));
    return {};
}
