// tavrik-template: writes a 48K SNA template for tavrik, booted from a real ROM or bare.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "maketemplate.h"
#include "options.h"
#include "romfile.h"
#include "savefile.h"
#include "writefail.h"

namespace {

// Puts progname in front for the calls below. The :: is needed: a plain fail would find this
// two-argument function first, and the call would not compile.
int fail(const std::string &what, const std::string &why)
{
    return ::fail(progname, what, why);
}

// Just one of baresna, bootsna and startsna is called on it in a run, before savefile is given its
// snalen bytes.
unsigned char sna[snalen]; // the template
unsigned char rom[romlen];

} // namespace

int main(int argc, char *argv[])
{
    writesfailnotkill();
    options o;
    if (!readoptions(argc, argv, &o))
        return EXIT_FAILURE;
    if (o.help || o.version)
        return helporversion(progname, o.help, usage, TAVRIK_VERSION);

    // Before any work: an existing file is kept unless --force is given.
    std::string why;
    if (!cansave(o.file, o.force, &why))
        return fail(o.file, why);

    std::string rompath, report;
    if (o.bare) {
        const unsigned addr = static_cast<unsigned>(o.start);
        baresna(addr, static_cast<unsigned long>(o.stack), sna);
        // The program's address lies directly below o.stack: for a stack of 32768 its last byte is
        // at 32767.
        report = "bare, starts the program at " + std::to_string(addr) + ", its address at " +
                 std::to_string(o.stack - pclen) + " and " + std::to_string(o.stack - 1);
    } else {
        if (!takerom(o.rom, std::getenv("HOME"), rom, &rompath, &why))
            return fail(rompath, why);
        // This check has to wait for takerom, which settles rompath. With --force an existing file
        // may be replaced, and that could be the ROM itself. An empty why means that it is; any
        // other text is passed on as the reason.
        if (o.force && replaces(o.file, rompath.c_str(), &why))
            return fail(o.file, why.empty()
                                    ? "it is the ROM to boot; give the template another name"
                                    : why);
        // Being static, the machine stays off the stack, and it is constructed only when this
        // branch is reached.
        static spectrum zx; // the machine that boots the ROM, made only for booting
        if (!zx)
            return fail("", "not enough memory");
        if (!boot(zx, rom))
            return fail(rompath, "BASIC does not start from it as from a 48K Spectrum's ROM");
        report = "booted from " + rompath;
        // A negative o.start means no program address, so the snapshot is made from the booted
        // machine alone.
        if (o.start < 0) {
            bootsna(zx, sna);
        } else {
            // The range is worked out from the machine as booted, so boot must have succeeded
            // first, and o.start is tested against it before startsna uses the address.
            const addrrange kept = startkept(zx);
            const std::string range =
                std::to_string(kept.first) + " to " + std::to_string(kept.last);
            if (kept.holds(o.start))
                return fail("--start " + std::to_string(o.start),
                            "lands on the RAM this template keeps for its start-up code and "
                            "BASIC's machine stack, " +
                                range + "; take a lower address, or one above RAMTOP");
            startsna(zx, static_cast<unsigned>(o.start), sna);
            report += ", starts the program at " + std::to_string(o.start) + ", keeps " + range;
        }
    }

    std::string warning;
    if (!savefile(o.file, sna, snalen, o.force, &why, &warning))
        return fail(o.file, why);
    // A warning comes with a successful save, so fail is called only for its message: its result
    // is dropped and the run goes on to its report.
    if (!warning.empty())
        fail("warning", warning);
    std::printf("%s: %s\n", o.file, report.c_str());
    return reported(progname);
}
