// tavrik-run: runs a 48K snapshot without a window and shows what it does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "messages.h"
#include "outputs.h"
#include "romfile.h"
#include "runargs.h"
#include "samefile.h"
#include "savefile.h"
#include "session.h"
#include "setup.h"
#include "snapshotfile.h"
#include "speaker.h"
#include "writefail.h"

namespace {

// What a run starts from, each read whole before it: the ROM, and where it
// was found, and the snapshot.
struct inputs {
    unsigned char rom[romlen];
    std::string rompath;
    snapshot snap;
};

// "32768 (0x8000)"
std::string address(unsigned addr)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", addr);
    return std::to_string(addr) + " (0x" + hex + ")";
}

// Why a run that asked for a stop reached none.
std::string notreached(const runargs &a, unsigned long frames)
{
    std::string options, missed;
    const auto add = [&](const char *option, const std::string &what) {
        options += (options.empty() ? "" : ", ") + std::string(option);
        missed += (missed.empty() ? "" : "; ") + what;
    };
    if (a.call >= 0)
        add("--call",
            "the routine at " + address(static_cast<unsigned>(a.call)) + " did not return");
    if (!a.untilpcs.empty()) {
        std::string where;
        for (unsigned pc : a.untilpcs)
            where += (where.empty() ? "" : ", ") + address(pc);
        add("--until-pc", "the program did not reach " + where);
    }
    if (a.untilhalt)
        add("--until-halt", "the program did not halt with interrupts off");
    return options + ": " + missed + " in " + std::to_string(frames) +
           (frames == 1 ? " frame" : " frames");
}

// That each file the run writes may replace what stands there: no file it
// reads, but a snapshot saved over the one it ran, read whole before (the
// user's update of it); and any other only with --force, which is told
// only of a file that it would let the run replace.
result mayreplace(const runargs &a, const std::string &rompath)
{
    filesread reads;
    std::size_t snapshot = 0;
    if (const result r = reads.add(a.snapshot, "the snapshot to run", &snapshot); !r)
        return r;
    if (const result r = reads.add(rompath, "the ROM"); !r)
        return r;
    for (const char *file : a.symbolfiles)
        if (const result r = reads.add(file, "a symbol file"); !r)
            return r;
    for (const char *file : a.listingfiles)
        if (const result r = reads.add(file, "a listing"); !r)
            return r;
    for (std::size_t i = 0; i < filecount; ++i) {
        const char *file = a.files[i];
        if (!file)
            continue;
        const std::size_t updated = runfiles[i].traits & snapshotfile ? snapshot : filesread::none;
        if (const result r = reads.spares(file, "the file", updated); !r)
            return r;
        if (const result r = cansave(file, a.force); !r)
            return r;
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    setprogname("tavrik-run");
    filesizefails();

    static runargs a; // its --until-pc addresses are 8 KiB
    if (const result r = readrunargs(argc, argv, &a); !r)
        return complain(r);
    if (a.help || a.version)
        return helporversion(a.help, runusage, TAVRIK_VERSION);

    // Before any work: each file can be made where it goes. Whether it may
    // replace what is there is known once the files the run reads are.
    for (const char *file : a.files)
        if (file)
            if (const result r = cansave(file, true); !r)
                return fail(r);

    if (const result r = readnames(&a); !r)
        return fail(r);

    // A WAV file's sizes are 32-bit: a longer run would end in a refusal.
    const unsigned long long runframes = keyframes(a.keys) + a.frames;
    constexpr std::size_t wav = fileof("wav");
    if (a.files[wav] && runframes * framemax > speaker::longest)
        return fail(a.files[wav],
                    "a WAV file holds " + std::to_string(speaker::longest / framemax) +
                        " frames of sound at most, and this run is " + std::to_string(runframes));

    static inputs in;
    if (const result r = takerom(a.rom, std::getenv("HOME"), in.rom, &in.rompath); !r)
        return fail(r);
    if (const result r = readsnapshot(a.snapshot, &in.snap); !r)
        return fail(r);
    if (const result r = mayreplace(a, in.rompath); !r)
        return fail(r);

    static spectrum zx;
    if (!zx)
        return fail("", "not enough memory");
    startsnapshot(in.snap, in.rom, zx, a.call >= 0 ? callat : fileat);
    stops stop;
    stop.halt = a.untilhalt;
    stop.pcs = a.untilpcs.empty() ? nullptr : &a.untilpc;
    if (const result r = setup(zx, a.pokes, a.regs, a.call, &stop); !r)
        return fail("--call", r.why());

    static outputs out;
    records rec;
    if (const result r = openfiles(a, zx, &out, &rec); !r)
        return fail(r);
    const unsigned long long start = zx.clock();
    const ran run = runsession(zx, a.keys, a.frames, stop, rec);
    if (run.end == ran::failed)
        return fail(run.failure);
    if (a.asksstop() && run.end == ran::frames)
        return fail("", notreached(a, runframes));

    // The files saved, then the report printed: only once it has reached
    // standard output do the saves stand, else every one is undone.
    const std::string shows = report(zx, a, start, run);
    if (const result r = savefiles(zx, a, run, &out); !r)
        return fail(r);
    std::fputs(shows.c_str(), stdout); // a failed write stays in the stream, for outputreached()
    if (const result r = outputreached(); !r)
        return fail(unsavefiles(a, &out, r));
    keepfiles(&out);
    return EXIT_SUCCESS;
}
