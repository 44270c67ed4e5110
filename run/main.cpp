// tavrik-run: runs a 48K SNA snapshot without a window and shows what it leaves.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "messages.h"
#include "outputs.h"
#include "romfile.h"
#include "runargs.h"
#include "savefile.h"
#include "session.h"
#include "snafile.h"
#include "snapshotfile.h"
#include "writefail.h"

namespace {
unsigned char rom[romlen];
unsigned char sna[snalen];
} // namespace

int main(int argc, char *argv[])
{
    setprogname("tavrik-run");
    filesizefails();

    runargs a;
    if (!readrunargs(argc, argv, &a))
        return EXIT_FAILURE;
    if (a.help || a.version)
        return helporversion(a.help, runusage, TAVRIK_VERSION);

    // Before any work: existing files are kept unless --force is given.
    std::string why;
    for (const char *file : {a.png, a.save})
        if (file && !cansave(file, a.force, &why))
            return fail(file, why);

    std::string rompath;
    if (!takerom(a.rom, std::getenv("HOME"), rom, &rompath, &why))
        return fail(rompath, why);
    if (!readsnapshot(a.snapshot, sna, &why))
        return fail(a.snapshot, why);
    if (!(why = unrunnable(sna)).empty())
        return fail(a.snapshot, why);
    // --force replaces a file, never an input: a picture over the snapshot
    // or the ROM, or a snapshot over the ROM. (A snapshot saved over the one
    // it ran is the user's update of it, read whole before.)
    const struct {
        const char *file, *input, *what;
    } inputs[] = {{a.png, a.snapshot, "the snapshot to run"},
                  {a.png, rompath.c_str(), "the ROM"},
                  {a.save, rompath.c_str(), "the ROM"}};
    for (const auto &in : inputs)
        if (a.force && in.file && replaces(in.file, in.input, &why))
            return fail(in.file, why.empty() ? std::string("it is ") + in.what +
                                                   "; give the file another name"
                                             : why);

    static spectrum zx;
    if (!zx)
        return fail("", "not enough memory");
    loadsna(sna, rom, zx);
    if (!runsession(zx, a.keys, a.frames, a.untilhalt) && a.untilhalt)
        return fail("--until-halt", "the program did not halt with interrupts off in " +
                                        std::to_string(keyframes(a.keys) + a.frames) + " frames");

    // Printed once the files are written, as the run leaves the machine.
    const std::string shows = report(zx, a);
    std::string failed;
    if (!savefiles(zx, a, &failed, &why))
        return fail(failed, why);
    std::fputs(shows.c_str(), stdout);
    return reported();
}
