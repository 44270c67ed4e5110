// A case set up and run as tavrik-run would run it, each check then told as a failure of its own.
#include "runcase.h"

#include <algorithm>
#include <bitset>
#include <cstdio>

#include "difference.h"
#include "failure.h"
#include "laststeps.h"
#include "messages.h"
#include "picture.h"
#include "savefile.h"
#include "screen.h"
#include "session.h"
#include "setup.h"
#include "snapshot.h"
#include "tapestart.h"

namespace {

// The bytes of a peek that differ listed each as a failure, the first so
// many, and the rest told in one, so that a screen all wrong is a report
// to read, not a megabyte.
constexpr std::size_t peeklisted = 16;

// The screen's rows as --text prints them, up to the last that shows
// anything, made in text.
std::vector<std::string> screenrows(const unsigned char *mem, char text[textmax])
{
    const std::string all(text, screentext(mem, text));
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\n', at);
        rows.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Whether the rows want stand one below the other anywhere on the screen,
// whose rows below the last that shows anything are blank.
bool rowsshown(const std::vector<std::string> &screen, const std::vector<std::string> &want)
{
    const auto row = [&screen](std::size_t i) {
        return i < screen.size() ? screen[i] : std::string();
    };
    for (std::size_t top = 0; top + want.size() <= textrows; ++top) {
        std::size_t i = 0;
        while (i < want.size() && row(top + i) == want[i])
            ++i;
        if (i == want.size())
            return true;
    }
    return false;
}

// Saves the picture rgb as name, replacing what stood there, made in the
// bench's room for a PNG; the run's first failure is kept in out->saved too.
result savepicture(const std::string &name, const unsigned char *rgb, testbench *b, pictureout *out)
{
    const std::size_t len = encodepng(rgb, picturew, pictureh, b->png, sizeof b->png);
    std::string warning;
    const result saved = !len ? result::failed("libpng cannot encode the picture", name)
                              : savefile(name.c_str(), b->png, len, true, &warning);
    if (saved && !warning.empty())
        warn(warning);
    if (!saved && out->saved)
        out->saved = saved;
    return saved;
}

void checkreg(const regset &e, const z80regs &r, std::vector<failure> *failed)
{
    const unsigned v = getreg(r, e.v.reg);
    if (v != e.v.value)
        failed->push_back(
            {e.name,
             e.name + " is " + regtext(e.v.reg, v) + ", expected " + regtext(e.v.reg, e.v.value),
             {regtext(e.v.reg, e.v.value)},
             {regtext(e.v.reg, v)}});
}

// Each byte that differs is a failure of its own: the first peeklisted
// listed, the rest counted in one more.
void checkpeek(const casefile &f, const bytesat &p, const spectrum &zx,
               std::vector<failure> *failed)
{
    const std::string check = "peek at " + addrtext(f.symbols, p.addr);
    std::size_t listed = 0;
    unsigned long more = 0;
    unsigned next = 0, last = 0; // the first and last address of the rest
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
        const unsigned addr = p.addr + static_cast<unsigned>(i);
        if (zx.mem[addr] == p.bytes[i])
            continue;
        if (listed == peeklisted) {
            next = more++ ? next : addr;
            last = addr;
            continue;
        }
        ++listed;
        failed->push_back({check,
                           "the byte at " + addrtext(f.symbols, addr) + " is " +
                               bytetext(zx.mem[addr]) + ", expected " + bytetext(p.bytes[i]),
                           {bytetext(p.bytes[i])},
                           {bytetext(zx.mem[addr])}});
    }
    if (more)
        failed->push_back({check,
                           more == 1 ? "1 more byte differs, at " + addrtext(f.symbols, next)
                                     : std::to_string(more) + " more bytes differ, the next at " +
                                           addrtext(f.symbols, next) + " and the last at " +
                                           addrtext(f.symbols, last),
                           {},
                           {},
                           false,
                           more});
}

void checktime(const testcase &c, unsigned long long tstates, std::vector<failure> *failed)
{
    if (c.tstates.kind == budget::max && tstates > c.tstates.tstates)
        failed->push_back({"tstates",
                           "the run took " + std::to_string(tstates) + " T-states, " +
                               std::to_string(tstates - c.tstates.tstates) + " over its " +
                               std::to_string(c.tstates.tstates),
                           {"at most " + std::to_string(c.tstates.tstates)},
                           {std::to_string(tstates)}});
    if (c.tstates.kind == budget::exact && tstates != c.tstates.tstates)
        failed->push_back({"tstates",
                           "the run took " + std::to_string(tstates) + " T-states, not " +
                               std::to_string(c.tstates.tstates),
                           {std::to_string(c.tstates.tstates)},
                           {std::to_string(tstates)}});
}

void checktext(const testcase &c, testbench *b, std::vector<failure> *failed)
{
    const std::vector<std::string> screen = screenrows(b->zx.mem, b->text);
    if (!rowsshown(screen, c.text))
        failed->push_back({"text",
                           c.text.size() == 1
                               ? "no row of the screen is the text expected"
                               : "no rows of the screen in a row are the " +
                                     std::to_string(c.text.size()) + " rows expected",
                           c.text, screen, true});
}

void checkpicture(const casefile &f, const testcase &c, const ran &run, testbench *b,
                  pictureout *out, std::vector<failure> *failed)
{
    const spectrum &zx = b->zx;
    const expectedpicture &p = f.pictures[c.picture];
    runpicture(zx, run, &b->cam, b->found); // the screen as the run left it, as tavrik-run --png
    const picturediff d = comparepictures(b->found, p.rgb.data());
    if (!d.pixels)
        return;
    drawdifference(b->found, p.rgb.data(), b->difference);
    const std::string diffname = out->stem + ".diff.png", foundname = out->stem + ".found.png";
    const result diffsaved = savepicture(diffname, b->difference, b, out);
    const result foundsaved = savepicture(foundname, b->found, b, out);
    std::string shown = diffsaved && foundsaved
                            ? "; " + diffname + " shows them, " + foundname + " the screen found"
                        : diffsaved  ? "; " + diffname + " shows them"
                        : foundsaved ? "; " + foundname + " is the screen found"
                                     : "";
    std::string unsaved;
    for (const result *r : {&diffsaved, &foundsaved})
        if (!*r)
            unsaved += (unsaved.empty() ? "" : "; ") + r->message();
    if (!unsaved.empty())
        shown += " (" + std::string(!diffsaved && !foundsaved ? "the pictures" : "a picture") +
                 " could not be saved: " + unsaved + ")";
    failed->push_back({"png",
                       std::to_string(d.pixels) +
                           (d.pixels == 1 ? " pixel differs" : " pixels differ") + " from " +
                           p.path + ", the first at x " + std::to_string(d.x) + ", y " +
                           std::to_string(d.y) + shown,
                       {p.path},
                       {foundsaved ? foundname : "the screen"}});
}

// How many times the run reached an address of calls, its failure naming
// the address as written: "wait_key (0x15D4)", or a number as addrtext
// shows it.
void checkcalls(const casefile &f, const callcount &n, unsigned long long reached,
                std::vector<failure> *failed)
{
    if (reached == n.times)
        return;
    const std::string at = n.named ? n.name + " (" + hex(n.at, 4) + ")" : addrtext(f.symbols, n.at);
    const std::string was = reached == 0   ? "was not reached"
                            : reached == 1 ? "was reached once"
                                           : "was reached " + std::to_string(reached) + " times";
    failed->push_back({"calls " + n.name,
                       at + " " + was + ", expected " + std::to_string(n.times),
                       {std::to_string(n.times)},
                       {std::to_string(reached)}});
}

// The write the guard caught: the byte, where it went and what wrote it
// when; expected, the RAM the test may write, and found, the address.
failure strayed(const casefile &f, const testcase &c, const writeguard &g)
{
    const memorywrite &w = g.stray;
    failure x = {"writes",
                 bytetext(w.value) + " written to " + addrtext(f.symbols, w.addr) +
                     ", outside the RAM the test may write, by " +
                     (w.interrupt ? "the frame interrupt, taken at " : "the instruction at ") +
                     addrtext(f.symbols, w.pc) + ", at T-state " + std::to_string(w.clock) +
                     ": the run stopped there",
                 {},
                 {addrtext(f.symbols, w.addr)},
                 true};
    for (const auto &[first, last] : c.writes.ranges)
        x.expected.push_back(first == last
                                 ? addrtext(f.symbols, first)
                                 : addrtext(f.symbols, first) + " to " + addrtext(f.symbols, last));
    const auto low = static_cast<unsigned>(g.low), top = static_cast<unsigned>(g.top);
    if (c.writes.stack)
        x.expected.push_back(low < top ? "the stack, " + addrtext(f.symbols, low) + " to " +
                                             addrtext(f.symbols, top - 1)
                                       : "the stack below " + hex(top, 4) + ", not used");
    return x;
}

// The colours of the border as BASIC names them, by their numbers.
constexpr const char *colournames[] = {"black", "blue", "red",    "magenta",
                                       "green", "cyan", "yellow", "white"};

std::string colourtext(unsigned c)
{
    return std::to_string(c) + " (" + colournames[c] + ")";
}

// A register of keep that the run left other than it found it.
void checkkept(const regset &k, const z80regs &before, const z80regs &after,
               std::vector<failure> *failed)
{
    const unsigned was = getreg(before, k.v.reg), is = getreg(after, k.v.reg);
    if (was != is)
        failed->push_back(
            {"keep " + k.name,
             k.name + " changed from " + regtext(k.v.reg, was) + " to " + regtext(k.v.reg, is),
             {regtext(k.v.reg, was)},
             {regtext(k.v.reg, is)}});
}

// A call's return with SP elsewhere than before the call.
void checkstack(unsigned before, unsigned after, std::vector<failure> *failed)
{
    if (after == before)
        return;
    const unsigned down = (before - after) & 0xffffu, up = 0x10000u - down;
    const auto sp = [](unsigned v) { return hex(v, 4) + " (" + std::to_string(v) + ")"; };
    failed->push_back({"stack",
                       "the routine returned with SP " + sp(after) + ", not " + sp(before) +
                           " as before the call: " +
                           (down <= up ? counted(down, "byte") + " left on the stack"
                                       : counted(up, "byte") + " taken off the stack"),
                       {sp(before)},
                       {sp(after)}});
}

void checkborder(const testcase &c, const spectrum &zx, std::vector<failure> *failed)
{
    if (zx.border != c.border)
        failed->push_back(
            {"border",
             "the border is " + colourtext(zx.border) + ", expected " + colourtext(c.border),
             {colourtext(c.border)},
             {colourtext(zx.border)}});
}

void checkspeaker(const speakerrange &s, unsigned long long edges, std::vector<failure> *failed)
{
    if (edges >= s.min && edges <= s.max)
        return;
    // "expected 880", "at least 1 expected", "at most 10 expected", "expected 1 to 10"
    std::string allowed, told;
    if (s.min == s.max) {
        allowed = std::to_string(s.min);
        told = "expected " + allowed;
    } else if (s.max == speakerrange::unbounded) {
        allowed = "at least " + std::to_string(s.min);
        told = allowed + " expected";
    } else if (s.min == 0) {
        allowed = "at most " + std::to_string(s.max);
        told = allowed + " expected";
    } else {
        allowed = std::to_string(s.min) + " to " + std::to_string(s.max);
        told = "expected " + allowed;
    }
    failed->push_back({"speaker",
                       "the speaker changed " + counted(edges, "time") + ", " + told,
                       {allowed},
                       {std::to_string(edges)}});
}

// The checks of c, in the order the file writes them; keep's against the
// registers as the run began, before.
void checkall(const casefile &f, const testcase &c, const ran &run, const z80regs &before,
              testbench *b, unsigned long long tstates, pictureout *out,
              std::vector<failure> *failed)
{
    const z80regs r = b->zx.regs();
    for (const check &k : c.checks)
        switch (k.what) {
        case check::reg:
            checkreg(c.expect[k.index], r, failed);
            break;
        case check::peek:
            checkpeek(f, c.peeks[k.index], b->zx, failed);
            break;
        case check::tstates:
            checktime(c, tstates, failed);
            break;
        case check::text:
            checktext(c, b, failed);
            break;
        case check::png:
            checkpicture(f, c, run, b, out, failed);
            break;
        case check::out:
            checkout(f.symbols, c.outs[k.index], b->ports, k.index, failed);
            break;
        case check::in:
            checkin(f.symbols, c.ins[k.index], b->ports, k.index, failed);
            break;
        case check::keep:
            checkkept(c.keep[k.index], before, r, failed);
            break;
        case check::border:
            checkborder(c, b->zx, failed);
            break;
        case check::speaker:
            checkspeaker(c.speaker, b->ports.edges, failed);
            break;
        case check::calls:
            checkcalls(f, c.calls[k.index], b->routines.reached[k.index], failed);
            break;
        }
}

// Why a test's stop was not reached in frames frames.
std::string notreached(const casefile &f, const testcase &c, const spectrum &zx,
                       unsigned long frames)
{
    // A HALT with interrupts on waits for the next interrupt, which ends it:
    // no stop of until_halt, though the run may stand at one.
    const std::string what = c.call >= 0 ? "the routine did not return"
                             : !c.untilhalt
                                 ? "the program did not reach " + addrtext(f.symbols, c.until[0])
                             : zx.halted() ? "the program halted with interrupts on, not off"
                                           : "the program did not halt with interrupts off";
    return what + ": the stop was not reached in " + std::to_string(frames) +
           (frames == 1 ? " frame" : " frames");
}

// A value of one line, quoted, or a list of them, at the indent given.
void yamlvalue(std::string *y, const char *key, const std::vector<std::string> &lines, bool list,
               const std::string &indent)
{
    if (list && lines.empty()) {
        *y += indent + key + ": []\n";
        return;
    }
    if (!list && lines.size() == 1) {
        *y += indent + key + ": " + yamlquoted(lines[0]) + "\n";
        return;
    }
    *y += indent + key + ":\n";
    for (const std::string &l : lines)
        *y += indent + "  - " + yamlquoted(l) + "\n";
}

// A case's run: whether its tape loaded and it could be set up, the
// registers as it began (for a call, SP and PC as before it: the return
// address), how it ended, its T-states.
struct played {
    result loaded, set;
    z80regs before = {};
    ran run = {ran::frames, 0, 0, {}};
    unsigned long long tstates = 0;
};

// Loads the tape of load l of the file f on the bench's machine, as
// tavrik-run plays it, to where the file's load ends, then takes the tape
// out: the machine as loaded, or why the load failed. Unobserved: BASIC's
// boot and the load are none of the tests' runs.
result loadunobserved(testbench *b, const casefile &f, std::size_t l)
{
    spectrum &zx = b->zx;
    const tapeload &load = f.loads[l];
    tapefile &tape = *f.tapes[load.tape].tape;
    tapestart start;
    if (load.snapshot != tapeload::nosnapshot)
        startsnapshot(f.snapshots[load.snapshot].snap, b->rom, zx, fileat);
    else if (const result r = bootforload(zx, b->rom, &start); !r)
        return result::failed("BASIC does not boot to load it: " + r.why());
    tapedeck deck;
    if (const result r = playtape(zx, &tape, start, load.fast, &deck); !r)
        return r;
    stops stop;
    b->untilpcs.reset();
    if (f.load.until >= 0) {
        b->untilpcs.set(static_cast<std::size_t>(f.load.until));
        stop.pcs = &b->untilpcs;
    } else {
        stop.tapeend = true;
    }
    const unsigned long frames =
        f.load.framesgiven
            ? f.load.frames
            : static_cast<unsigned long>(tape.length() / frametstates + 1) + defaultbound;
    const ran run = runsession(zx, start.keys, frames, stop, records(), &deck);
    zx.unlisten(&deck);
    zx.trap(0, nullptr, nullptr);
    if (run.end == ran::frames) {
        const unsigned long all = keyframes(start.keys) + frames;
        return result::failed(
            (f.load.until >= 0
                 ? "it did not reach " + addrtext(f.symbols, static_cast<unsigned>(f.load.until))
                 : std::string("the tape did not stop")) +
            " in " + std::to_string(all) + (all == 1 ? " frame" : " frames") + ", at " +
            describe(deck.where(zx.clock())));
    }
    return {};
}

// The same with the bench's observer set aside, then set again.
result loadtape(testbench *b, const casefile &f, std::size_t l)
{
    observer *const seen = b->zx.observing();
    b->zx.observe(nullptr);
    const result r = loadunobserved(b, f, l);
    b->zx.observe(seen);
    return r;
}

// Runs c on the bench from a fresh load of its snapshot, set up as
// tavrik-run sets a run up, the bench's last noting its last instructions,
// its routines its stubs and calls, its guard its writes. A run to a stop,
// or with stubs, calls or writes, is watched whole, for the stop, a stub's
// call or a write may come anywhere. A run of frames alone ends at a
// frame's end: all its frames but the last run at the machine's full
// speed, and only the last is watched, so that last holds the last
// instructions of that frame (none if the machine was halted all through
// it).
played play(testbench *b, const casefile &f, const testcase &c)
{
    spectrum &zx = b->zx;
    played p;
    b->last = laststeps();
    if (c.load != testcase::noload) {
        testbench::loaded &l = b->loads[c.load];
        if (!l.done) {
            l.done = true;
            if (const result r = loadtape(b, f, c.load); !r) {
                l.failure = r.why();
            } else {
                l.state = std::make_unique<machinestate>();
                zx.save(l.state.get());
            }
        }
        if (!l.state) {
            p.loaded = result::failed(l.failure);
            return p;
        }
        zx.restore(*l.state, c.call >= 0 ? callat : spectrum::keepphase);
    } else {
        startsnapshot(f.snapshots[c.snapshot].snap, b->rom, zx, c.call >= 0 ? callat : fileat);
    }
    stops stop;
    stop.halt = c.untilhalt;
    b->untilpcs.reset();
    for (const unsigned pc : c.until)
        b->untilpcs.set(pc);
    stop.pcs = c.until.empty() ? nullptr : &b->untilpcs;
    std::vector<regvalue> regs;
    for (const regset &s : c.set)
        regs.push_back(s.v);

    const unsigned long long start = zx.clock();
    p.set = setup(zx, c.pokes, regs, c.call, &stop);
    if (!p.set)
        return p;
    p.before = zx.regs();
    if (c.call >= 0) {
        p.before.sp = stop.retsp;
        p.before.pc = stop.ret;
    }
    const bool heard = !c.outs.empty() || !c.ins.empty() ||
                       std::any_of(c.checks.begin(), c.checks.end(),
                                   [](const check &k) { return k.what == check::speaker; });
    if (heard) {
        b->ports.begin(c.outs, c.ins, start, zx.ula());
        zx.listen(&b->ports); // the bench's machine has no other listener
    }
    if (b->profiling)
        b->profiling->begin(b->profiled, zx, c.call >= 0);
    b->last = laststeps();
    records watched;
    watched.watch = &b->last;
    const bool routines = !c.stubs.empty() || !c.calls.empty();
    if (routines) {
        b->routines.begin(c, &b->last);
        watched.watch = &b->routines;
    }
    if (c.writes.confined) {
        b->guard.begin(c.writes, zx, zx.sp(), start);
        zx.listen(&b->guard); // the bench's machine has no other listener
        stop.caught = &b->guard.caught;
    }
    if (c.stops() || c.frames == 0 || routines || c.writes.confined) {
        p.run = runsession(zx, c.keys, c.frames, stop, watched);
    } else {
        const ran before = runsession(zx, c.keys, c.frames - 1, stop, records());
        p.run = runsession(zx, {}, 1, stop, watched);
        p.run.instructions += before.instructions;
        p.run.interrupts += before.interrupts;
    }
    p.tstates = zx.clock() - start;
    zx.unlisten(&b->ports);
    zx.unlisten(&b->guard);
    if (b->profiling)
        b->profiling->end();
    return p;
}

} // namespace

void startfile(testbench *b, const casefile &f)
{
    b->loads.clear();
    b->loads.resize(f.loads.size());
}

testresult runcase(testbench *b, const casefile &f, const testcase &c, pictureout *out)
{
    const spectrum &zx = b->zx;
    testresult r;
    r.name = c.name;
    std::vector<failure> failed;
    const played p = play(b, f, c);
    if (!p.loaded) {
        failed.push_back({"load", "the tape did not load: " + p.loaded.message(), {}, {}});
    } else if (!p.set) {
        failed.push_back({"call", "the routine cannot be called: " + p.set.message(), {}, {}});
    } else {
        // A write caught ends the run where it stands: it is the one failure.
        if (c.writes.confined && b->guard.caught)
            failed.push_back(strayed(f, c, b->guard));
        else if (c.stops() && p.run.end == ran::frames)
            failed.push_back({"stop", notreached(f, c, zx, keyframes(c.keys) + c.frames), {}, {}});
        else {
            // A call's stack, checked always, and first: the checks written
            // stand on the routine's having returned as a routine should.
            if (c.call >= 0)
                checkstack(p.before.sp, zx.sp(), &failed);
            checkall(f, c, p.run, p.before, b, p.tstates, out, &failed);
        }
    }
    r.passed = failed.empty();
    if (r.passed)
        return r;

    unsigned long failures = 0;
    for (const failure &x : failed)
        failures += x.count;
    r.message = failed[0].message;
    if (failures > 1)
        r.message += " (and " + std::to_string(failures - 1) + " more)";
    std::string &y = r.yaml;
    y += "message: " + yamlquoted(r.message) + "\n";
    y += "at: " + yamlquoted(c.at) + "\n";
    y += "failures:\n";
    for (const failure &x : failed) {
        y += "  - check: " + yamlquoted(x.check) + "\n";
        y += "    message: " + yamlquoted(x.message) + "\n";
        if (x.rows || !x.expected.empty())
            yamlvalue(&y, "expected", x.expected, x.rows, "    ");
        if (x.rows || !x.found.empty())
            yamlvalue(&y, "found", x.found, x.rows, "    ");
    }
    char line[regslen];
    y += "registers: " + yamlquoted(std::string(line, showregs(zx.regs(), line))) + "\n";
    y += "tstates: " + std::to_string(p.tstates) + "\n";
    y += "instructions: " + std::to_string(p.run.instructions) + "\n";
    y += "interrupts: " + std::to_string(p.run.interrupts) + "\n";
    const std::string steps = b->last.lines(f.symbols.symbols().empty() ? nullptr : &f.symbols);
    y += steps.empty() ? "last: []\n" : "last:\n";
    for (std::size_t at = 0; at < steps.size();) {
        const std::size_t end = steps.find('\n', at);
        y += "  - " + yamlquoted(steps.substr(at, end - at)) + "\n";
        at = end + 1;
    }
    return r;
}
