// What a run of tavrik-run leaves: the report it prints, the screen as a PNG, the machine saved.
#include "outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmdline.h"
#include "pngfile.h"
#include "savefile.h"
#include "screen.h"
#include "snafile.h"

namespace {

char text[textmax];
unsigned char picture[picturelen];
unsigned char png[pngroom(picturew, pictureh)];
unsigned char sna[snalen];

// savefile, with what it could not tidy after told as a warning in the
// command's own words: "tavrik-run: warning: ...".
bool save(const char *name, const unsigned char *data, std::size_t len, bool replace,
          std::string *why)
{
    std::string warning;
    const bool saved = savefile(name, data, len, replace, why, &warning);
    if (!warning.empty())
        fail(progname, "warning", warning);
    return saved;
}

bool savescreen(const spectrum &zx, const char *name, bool replace, std::string *why)
{
    screenpicture(zx, picture);
    const std::size_t len = encodepng(picture, picturew, pictureh, png, sizeof png);
    if (!len) {
        *why = "libpng cannot encode the screen";
        return false;
    }
    return save(name, png, len, replace, why);
}

bool savemachine(spectrum &zx, const char *name, bool replace, std::string *why)
{
    if (zx.regs().iff1)
        zx.runtointerrupt(1);
    savesna(zx, sna);
    return save(name, sna, snalen, replace, why);
}

} // namespace

std::string report(const spectrum &zx, const options &o)
{
    std::string out(text, o.text ? screentext(zx.mem, text) : 0);
    for (const peek &p : o.peeks) {
        out += std::to_string(p.addr) + ":";
        for (unsigned a = p.addr; a < p.addr + p.len; ++a)
            out += " " + std::to_string(zx.mem[a]);
        out += "\n";
    }
    return out;
}

bool savefiles(spectrum &zx, const options &o, std::string *name, std::string *why)
{
    *name = o.png ? o.png : "";
    struct stat st;
    const bool pngisnew = o.png && lstat(o.png, &st) != 0;
    if (pngisnew && errno != ENOENT) {
        *why = std::strerror(errno);
        return false;
    }
    if (o.png && !savescreen(zx, o.png, o.force, why))
        return false;
    *name = o.save ? o.save : "";
    if (!o.save || savemachine(zx, o.save, o.force, why))
        return true;
    if (pngisnew && unlink(o.png) != 0)
        *why += std::string("; ") + o.png + ", saved before, stays: " + std::strerror(errno);
    return false;
}
