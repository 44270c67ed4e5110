// The report put together as one string; the files saved in order, all or none.
#include "outputs.h"

#include "messages.h"
#include "registers.h"

// Appends only the parts the options ask for, so a run with no report option yields an empty
// string.
std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r)
{
    char text[textmax];
    // text is filled only with --text; otherwise the length is 0 and nothing of the unset buffer
    // is read.
    std::string out(text, a.text ? screentext(zx.mem, text) : 0);
    for (const peek &p : a.peeks) {
        out += std::to_string(p.addr) + ":";
        // The end may be 65536, one past the top: --peek 65534:2 prints bytes 65534 and 65535.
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
        const char *file = a.files[i];
        // A row with a maker has nothing to record; savefiles makes its bytes once the run is
        // over.
        if (!file || f.make)
            continue;
        if (const result r = out->files[i].open(file, a.force, f.traits & streamed); !r)
            return r;
        // begin needs the open stream, so it follows open.
        if (const result r = f.record.begin(out->files[i].stream(), shown(file), a, zx, out, rec);
            !r)
            return result::failed(r.why(), shown(file));
    }
    // Asked after the loop, as each begin is given out and may add to watching.
    if (!out->watching.empty())
        zx.observe(out->watching.one());
    return {};
}

result savefiles(const spectrum &zx, const runargs &a, const ran &run, outputs *out)
{
    // Each file finished or made whole in memory first.
    for (const std::size_t i : saveorder()) {
        // The first pass only prepares: a failure here returns before any save, so there is
        // nothing to undo.
        const runfile &f = runfiles[i];
        if (const char *file = a.files[i])
            if (const result r =
                    f.make ? f.make(zx, run, file, out, &out->made[i]) : f.record.end(zx, out);
                !r)
                return result::failed(r.why(), shown(file));
    }

    // The files in the order they are saved, standard output's last.
    std::size_t order[filecount], n = 0;
    // Two passes keep the save order within each group: a, -, b becomes a, b, -. Bytes sent to a
    // pipe cannot be taken back, so no other save may fail after them.
    for (const bool tostdout : {false, true})
        for (const std::size_t i : saveorder())
            if (const char *file = a.files[i]; file && isstdout(file) == tostdout)
                order[n++] = i;
    out->held.emplace(); // a signal waits until the saves stand or are undone, all or none
    out->nsaved = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const char *file = a.files[i];
        const madebytes &made = out->made[i];
        std::string warning;
        // Made bytes are handed to savefile; a recorded file, open since openfiles, saves what it
        // holds.
        const result saved =
            runfiles[i].make ? savefile(out->files[i], file, made.data, made.len, a.force, &warning)
                             : out->files[i].save(&warning);
        if (!warning.empty())
            warn(warning);
        if (!saved)
            return unsavefiles(a, out, result::failed(saved.why(), shown(file)));
        // Noted only after success, so unsavefiles leaves out the file that failed.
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
    // Signals are let in last, when no save is left pending.
    out->held.reset();
}

result unsavefiles(const runargs &a, outputs *out, const result &failure)
{
    // Starts from the first failure's reason and adds to it, so the cause stays in front.
    std::string why = failure.why();
    for (std::size_t k = 0; k < out->nsaved; ++k)
        if (const result left = out->files[out->saved[k]].unsave(); !left)
            why +=
                std::string("; ") + a.files[out->saved[k]] + ", saved before, stays: " + left.why();
    out->nsaved = 0;
    out->held.reset();
    return result::failed(why, failure.what());
}
