// What a run of tavrik-run leaves: the report it prints, the screen as a PNG, the machine saved.
#include "outputs.h"

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "pngfile.h"
#include "savefile.h"
#include "screen.h"
#include "snafile.h"

namespace {

char text[textmax];
unsigned char picture[picturelen];
unsigned char png[pngroom(picturew, pictureh)];
unsigned char sna[snalen];

// A file to save: its name and its bytes.
struct saving {
    const char *name;
    const unsigned char *data;
    std::size_t len;
};

} // namespace

std::string report(const spectrum &zx, const runargs &a)
{
    std::string out(text, a.text ? screentext(zx.mem, text) : 0);
    for (const peek &p : a.peeks) {
        out += std::to_string(p.addr) + ":";
        for (unsigned addr = p.addr; addr < p.addr + p.len; ++addr)
            out += " " + std::to_string(zx.mem[addr]);
        out += "\n";
    }
    return out;
}

bool savefiles(spectrum &zx, const runargs &a, std::string *name, std::string *why)
{
    saving files[2];
    std::size_t n = 0;
    if (a.png) {
        screenpicture(zx, picture);
        const std::size_t len = encodepng(picture, picturew, pictureh, png, sizeof png);
        *name = shown(a.png);
        if (!len) {
            *why = "libpng cannot encode the screen";
            return false;
        }
        files[n++] = {a.png, png, len};
    }
    if (a.save) {
        if (zx.regs().iff1)
            zx.runtointerrupt(1);
        *name = shown(a.save);
        if (!(*why = unsavable(zx)).empty())
            return false;
        savesna(zx, sna);
        files[n++] = {a.save, sna, snalen};
    }
    if (n == 2 && isstdout(files[0].name))
        std::swap(files[0], files[1]);

    outfile out[2];
    for (std::size_t i = 0; i < n; ++i) {
        const saving &s = files[i];
        *name = shown(s.name);
        std::string warning;
        const bool saved = savefile(out[i], s.name, s.data, s.len, a.force, why, &warning);
        if (!warning.empty())
            warn(warning);
        if (saved)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            std::string left;
            if (!out[j].unsave(&left))
                *why += std::string("; ") + files[j].name + ", saved before, stays: " + left;
        }
        return false;
    }
    return true;
}
