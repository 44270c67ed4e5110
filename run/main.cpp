// tavrik-run: runs a 48K SNA snapshot without a window and shows what it leaves.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "options.h"
#include "outputs.h"
#include "romfile.h"
#include "savefile.h"
#include "session.h"
#include "snafile.h"
#include "snapshotfile.h"
#include "writefail.h"

namespace {

int fail(const std::string &what, const std::string &why)
{
    return ::fail(progname, what, why);
}

unsigned char rom[romlen];
unsigned char sna[snalen];

} // namespace

int main(int argc, char *argv[])
{
    writesfailnotkill();

    options o;
    if (!readoptions(argc, argv, &o))
        return EXIT_FAILURE;
    if (o.help || o.version)
        return helporversion(progname, o.help, usage, TAVRIK_VERSION);

    // Before any work: existing files are kept unless --force is given.
    std::string why;
    for (const char *file : {o.png, o.save})
        if (file && !cansave(file, o.force, &why))
            return fail(file, why);

    std::string rompath;
    if (!takerom(o.rom, std::getenv("HOME"), rom, &rompath, &why))
        return fail(rompath, why);
    if (!readsnapshot(o.snapshot, sna, &why))
        return fail(o.snapshot, why);
    // --force replaces a file, never an input: a picture over the snapshot
    // or the ROM, or a snapshot over the ROM. (A snapshot saved over the one
    // it ran is the user's update of it, read whole before.)
    const struct {
        const char *file, *input, *what;
    } inputs[] = {{o.png, o.snapshot, "the snapshot to run"},
                  {o.png, rompath.c_str(), "the ROM"},
                  {o.save, rompath.c_str(), "the ROM"}};
    for (const auto &in : inputs)
        if (o.force && in.file && replaces(in.file, in.input, &why))
            return fail(in.file, why.empty() ? std::string("it is ") + in.what +
                                                   "; give the file another name"
                                             : why);

    static spectrum zx;
    if (!zx)
        return fail("", "not enough memory");
    loadsna(sna, rom, zx);
    if (!runsession(zx, o.presses, o.frames, o.untilhalt) && o.untilhalt)
        return fail("--until-halt", "the program did not halt with interrupts off in " +
                                        std::to_string(typingframes(o.presses.size()) + o.frames) +
                                        " frames");

    // Printed once the files are written, as the run leaves the machine.
    const std::string shown = report(zx, o);
    std::string failed;
    if (!savefiles(zx, o, &failed, &why))
        return fail(failed, why);
    std::fputs(shown.c_str(), stdout);
    return reported(progname);
}
