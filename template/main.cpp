// tavrik-template: writes a 48K SNA template for tavrik, booted from a real ROM or bare.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "maketemplate.h"
#include "options.h"
#include "romfile.h"
#include "savefile.h"

namespace {

constexpr char msgnorom[] =
    "no 48K ROM found: looked for 48.rom, then opense.rom, in ~/.spectrum-roms, "
    "/usr/local/share/spectrum-roms and /usr/share/spectrum-roms; install Debian's "
    "opense-basic, or give --rom FILE";

// The one way to fail: the message on standard error, after the name of
// what it concerns, and exit status 1. Nothing is left open by then.
int fail(const std::string &what, const std::string &why)
{
    std::fprintf(stderr, "%s: %s%s%s\n", progname, what.c_str(), what.empty() ? "" : ": ",
                 why.c_str());
    return EXIT_FAILURE;
}

// The exit status once all is written to standard output: a report that
// does not reach it is a failure too.
int reported()
{
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : fail("standard output", std::strerror(errno));
}

unsigned char sna[snalen]; // the template
unsigned char rom[romlen];

} // namespace

int main(int argc, char *argv[])
{
    options o;
    if (!readoptions(argc, argv, &o))
        return EXIT_FAILURE;
    if (o.help || o.version) {
        if (o.help)
            usage(stdout);
        else
            std::printf("%s %s\n", progname, TAVRIK_VERSION);
        return reported();
    }

    // Before any work: an existing file is kept unless --force is given.
    std::string why;
    bool there;
    if (!exists(o.file, &there, &why))
        return fail(o.file, why);
    if (there && !o.force)
        return fail(o.file, "it exists; --force replaces it");

    std::string rompath, report;
    if (o.bare) {
        const unsigned addr = static_cast<unsigned>(o.start);
        baresna(addr, sna);
        report = "bare, starts the program at " + std::to_string(addr) + ", its address at " +
                 std::to_string(addr - 2) + " and " + std::to_string(addr - 1);
    } else {
        rompath = o.rom ? o.rom : findrom(std::getenv("HOME"));
        if (rompath.empty())
            return fail("", msgnorom);
        if (!readrom(rompath.c_str(), rom, &why))
            return fail(rompath, why);
        static spectrum zx; // the machine that boots the ROM, made only for booting
        if (!zx)
            return fail("", "not enough memory");
        if (!boot(zx, rom))
            return fail(rompath, "BASIC does not start from it as from a 48K Spectrum's ROM");
        report = "booted from " + rompath;
        if (o.start < 0) {
            bootsna(zx, sna);
        } else {
            const unsigned addr = static_cast<unsigned>(o.start);
            const ramuse kept = startuse(zx);
            const std::string range = std::to_string(kept.low) + " to " + std::to_string(kept.high);
            if (addr >= kept.low && addr <= kept.high)
                return fail("--start " + std::to_string(addr),
                            "lands on the RAM this template keeps for its start-up code and "
                            "BASIC's machine stack, " +
                                range + "; take a lower address");
            startsna(zx, addr, sna);
            report += ", starts the program at " + std::to_string(addr) + ", keeps " + range;
        }
    }

    if (!savefile(o.file, sna, snalen, o.force, &why))
        return fail(o.file, why);
    std::printf("%s: %s\n", o.file, report.c_str());
    return reported();
}
