// The report put together as one string; the files saved in order, all or none.
#include "outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "registers.h"
#include "snafile.h"

std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r)
{
    char text[textmax];
    std::string out(text, a.text ? screentext(zx.mem, text) : 0);
    for (const peek &p : a.peeks) {
        out += std::to_string(p.addr) + ":";
        for (unsigned addr = p.addr; addr < p.addr + p.len; ++addr)
            out += " " + std::to_string(zx.mem[addr]);
        out += "\n";
    }
    if (a.reportregs) {
        char line[regslen];
        out.append(line, showregs(zx.regs(), line));
        out += "\n";
    }
    if (a.reporttstates)
        out += "T-states: " + std::to_string(zx.clock() - start) +
               ", instructions: " + std::to_string(r.instructions) +
               ", interrupts: " + std::to_string(r.interrupts) + "\n";
    return out;
}

result openfiles(const runargs &a, spectrum &zx, outputs *out, records *rec)
{
    for (std::size_t i = 0; i < filecount; ++i) {
        const runfile &f = runfiles[i];
        const char *file = a.*f.name;
        if (!file || !recorded(f.format))
            continue;
        if (const result r = out->files[i].open(file, a.force, f.streams); !r)
            return r;
        std::FILE *s = out->files[i].stream();
        if (f.format == fileformat::trace) {
            out->trace.begin(s, a.symbolfiles.empty() ? nullptr : &a.symbols);
            rec->watch = &out->trace;
            rec->watchfile = shown(file);
        } else if (f.format == fileformat::wav) {
            if (const result r = out->sound.begin(s); !r)
                return result::failed(r.why(), shown(file));
            zx.listen(&out->sound);
        } else {
            if (const result r = out->movie.begin(s); !r)
                return result::failed(r.why(), shown(file));
            rec->film = &out->movie;
            rec->moviefile = shown(file);
            rec->every = a.every;
        }
    }
    return {};
}

result savefiles(const spectrum &zx, const runargs &a, outputs *out)
{
    if (a.trace)
        if (const result r = out->trace.finish(); !r)
            return result::failed(r.why(), shown(a.trace));
    if (a.wav)
        if (const result r = out->sound.end(zx.clock()); !r)
            return result::failed(r.why(), shown(a.wav));
    if (a.gif)
        if (const result r = out->movie.end(); !r)
            return result::failed(r.why(), shown(a.gif));

    // The picture, then the machine, each made whole in memory first.
    std::size_t pnglen = 0;
    if (a.png) {
        screenpicture(zx, out->picture);
        pnglen = encodepng(out->picture, picturew, pictureh, out->png, sizeof out->png);
        if (!pnglen)
            return result::failed("libpng cannot encode the screen", shown(a.png));
    }
    if (a.save) {
        if (const std::string why = unsavable(zx); !why.empty())
            return result::failed(why, shown(a.save));
        savesna(zx, out->sna);
    }

    // The files in the order they are saved, standard output's last.
    std::size_t order[filecount], n = 0;
    for (const bool tostdout : {false, true})
        for (std::size_t i = 0; i < filecount; ++i)
            if (const char *file = a.*runfiles[i].name; file && isstdout(file) == tostdout)
                order[n++] = i;
    out->held.emplace(); // a signal waits until the saves stand or are undone, all or none
    out->nsaved = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const runfile &f = runfiles[i];
        const char *file = a.*f.name;
        std::string warning;
        const result saved =
            f.format == fileformat::png
                ? savefile(out->files[i], file, out->png, pnglen, a.force, &warning)
            : f.format == fileformat::sna
                ? savefile(out->files[i], file, out->sna, snalen, a.force, &warning)
                : out->files[i].save(&warning);
        if (!warning.empty())
            warn(warning);
        if (!saved)
            return unsavefiles(a, out, result::failed(saved.why(), shown(file)));
        out->saved[out->nsaved++] = i;
    }
    return {};
}

void keepfiles(outputs *out)
{
    for (std::size_t k = 0; k < out->nsaved; ++k) {
        std::string warning;
        out->files[out->saved[k]].keep(&warning);
        if (!warning.empty())
            warn(warning);
    }
    out->nsaved = 0;
    out->held.reset();
}

result unsavefiles(const runargs &a, outputs *out, const result &failure)
{
    std::string why = failure.why();
    for (std::size_t k = 0; k < out->nsaved; ++k)
        if (const result left = out->files[out->saved[k]].unsave(); !left)
            why += std::string("; ") + a.*runfiles[out->saved[k]].name +
                   ", saved before, stays: " + left.why();
    out->nsaved = 0;
    out->held.reset();
    return result::failed(why, failure.what());
}
