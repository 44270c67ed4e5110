// tavrik-template: writes a 48K SNA template for tavrik, booted from a real ROM or bare.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "maketemplate.h"
#include "messages.h"
#include "romfile.h"
#include "samefile.h"
#include "savefile.h"
#include "templateargs.h"
#include "writefail.h"

namespace {

// What a template is made from and made into: the ROM it boots, and the
// template, made whole before it is saved.
struct makings {
    unsigned char rom[romlen];
    unsigned char sna[snalen];
};

std::string range(const addrrange &r)
{
    return std::to_string(r.first) + " to " + std::to_string(r.last);
}

// Saves the template sna, then prints the report, "FILE: report": only once
// it has reached standard output does the save stand, else it is undone,
// and the run fails with the reason. With the template on standard output
// the report goes to standard error, and one that does not reach it fails
// the run with nothing to say (no reason). A signal waits until the
// template stands or is undone.
result saveandreport(const char *file, bool force, const unsigned char sna[snalen],
                     const std::string &report)
{
    const signalsheld held;
    outfile out;
    std::string warning;
    if (const result r = savefile(out, file, sna, snalen, force, &warning); !r)
        return r;
    if (!warning.empty())
        warn(warning);
    if (isstdout(file))
        return std::fprintf(stderr, "%s: %s\n", shown(file), report.c_str()) >= 0 &&
                       std::fflush(stderr) == 0
                   ? result()
                   : result::failed("");
    std::fprintf(stdout, "%s: %s\n", file, report.c_str()); // a failed write stays in the stream
    if (const result r = outputreached(); !r) {
        if (const result left = out.unsave(); !left)
            return result::failed(r.why() + "; " + file + " stays: " + left.why(), r.what());
        return r;
    }
    out.keep(&warning);
    if (!warning.empty())
        warn(warning);
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    setprogname("tavrik-template");
    filesizefails();
    templateargs a;
    if (const result r = readtemplateargs(argc, argv, &a); !r)
        return complain(r);
    if (a.help || a.version)
        return helporversion(a.help, templateusage, TAVRIK_VERSION);

    // Before any work: the file can be made where it goes, is not the ROM
    // to boot, and replaces an existing file only with --force, which is
    // told only of a file that it would let the run replace.
    if (const result r = cansave(a.file, true); !r)
        return fail(r);
    static makings made;
    std::string rompath, report;
    if (!a.bare) {
        if (const result r = takerom(a.rom, std::getenv("HOME"), made.rom, &rompath); !r)
            return fail(r);
        filesread reads;
        if (const result r = reads.add(rompath, "the ROM to boot"); !r)
            return fail(r);
        if (const result r = reads.spares(a.file, "the template"); !r)
            return fail(r);
    }
    if (const result r = cansave(a.file, a.force); !r)
        return fail(r);

    if (a.bare) {
        const unsigned addr = static_cast<unsigned>(a.start);
        baresna(addr, static_cast<unsigned long>(a.stack), made.sna);
        report = "bare, starts the program at " + std::to_string(addr) + ", its address at " +
                 std::to_string(a.stack - pclen) + " and " + std::to_string(a.stack - 1);
    } else {
        static spectrum zx; // made only when a ROM is booted
        if (!zx)
            return fail("", "not enough memory");
        if (const result r = boot(zx, made.rom); !r)
            return fail(rompath, r.why());
        report = "booted from " + rompath;
        if (a.start < 0) {
            bootsna(zx, made.sna);
        } else {
            const addrrange kept = startkept(zx, a.stack);
            if (kept.holds(a.start))
                return fail("--start " + std::to_string(a.start),
                            "lands on the RAM this template keeps for its start-up code and "
                            "BASIC's machine stack, " +
                                range(kept) + "; take a lower address, or one above RAMTOP");
            // A stack in or above what is kept would grow down onto it.
            if (a.stack > kept.first)
                return fail("--stack " + std::to_string(a.stack),
                            "puts the program's stack on the RAM this template keeps, " +
                                range(kept) +
                                ", or above it, from where it grows down onto it; "
                                "take " +
                                std::to_string(kept.first) + " or less");
            startsna(zx, static_cast<unsigned>(a.start), a.stack, made.sna);
            report += ", starts the program at " + std::to_string(a.start);
            if (a.stack >= 0)
                report += " with its stack below " + std::to_string(a.stack);
            report += ", keeps " + range(kept);
        }
    }

    if (const result r = saveandreport(a.file, a.force, made.sna, report); !r)
        return r.why().empty() ? EXIT_FAILURE : fail(r);
    return EXIT_SUCCESS;
}
