// Each file's work: the PNG and the snapshot made at the end; the trace, WAV and GIF as the run
// goes.
#include "runfiles.h"

#include "outputs.h"
#include "snapshot.h"

namespace {

void heard(void *sound, unsigned long long clock, unsigned value)
{
    static_cast<speaker *>(sound)->ula(clock, value);
}

} // namespace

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
    if (const result r = out->sound.begin(to); !r)
        return r;
    zx.listen(heard, &out->sound);
    return {};
}

result endwav(const spectrum &zx, outputs *out)
{
    return out->sound.end(zx.clock());
}

result begingif(std::FILE *to, const char *file, const runargs &a, spectrum &, outputs *out,
                records *rec)
{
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
