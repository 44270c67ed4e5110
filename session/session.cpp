// Frames run at the machine's full speed, or instruction by instruction when something watches;
// the picture a run leaves.
#include "session.h"

#include <cstring>
#include <iterator>

namespace {

// How the instruction at pc goes on elsewhere, as a routine goes back to
// its caller: by a pop, RET, RET cc, RETI and RETN (a DD or FD before them
// prefixing nothing), or by a jump to a pair, JP (HL), JP (IX), JP (IY).
enum class goesback { no, pop, jump };
goesback wayback(const unsigned char *mem, unsigned pc)
{
    unsigned op = mem[pc];
    if (op == 0xdd || op == 0xfd) {
        op = mem[(pc + 1) & 0xffffu];
        if (op == 0xdd || op == 0xfd || op == 0xed) // the prefix, an instruction of its own
            return goesback::no;
    } else if (op == 0xed) {
        return (mem[(pc + 1) & 0xffffu] & 0xc7u) == 0x45 ? goesback::pop : goesback::no;
    }
    if (op == 0xe9)
        return goesback::jump;
    return op == 0xc9 || (op & 0xc7u) == 0xc0 ? goesback::pop : goesback::no;
}

void hold(spectrum &zx, const keypress &p)
{
    std::memset(zx.keys, 0, sizeof zx.keys);
    for (std::size_t i = 0; i < keycount; ++i)
        if (p[i])
            press(zx, keyboard[i]);
}

class session {
  public:
    session(spectrum &m, const stops &s, const records &r)
        : zx(m), stop(s), rec(r), watched(s.pcs || s.call || s.caught || r.watch)
    {
    }

    // False once the run stops.
    bool frames(unsigned long n)
    {
        for (unsigned long i = 0; i < n; ++i)
            if (!frame())
                return false;
        return true;
    }

    // The picture as the run ends, unless the last one added shows it.
    void last()
    {
        if (rec.film && outcome.end != ran::failed && (since || !zx.framestart() || !pictures))
            picture(since ? since : 1);
    }

    // True when the machine stands at a stop, before its next instruction.
    bool atstop()
    {
        const unsigned pc = zx.pc();
        if (stop.caught && *stop.caught)
            outcome.end = ran::caught;
        else if (stop.halt && zx.stopped())
            outcome.end = ran::halted;
        else if (stop.pcs && (*stop.pcs)[pc])
            outcome.end = ran::reached;
        else if (stop.call && pc == stop.ret && (zx.sp() == stop.retsp || wentback))
            outcome.end = ran::returned;
        return outcome.end != ran::frames;
    }

    ran outcome = {ran::frames, 0, 0, {}};

  private:
    bool frame()
    {
        if (!watched ? zx.runframes(1, stop.halt) : watch()) {
            if (outcome.end == ran::frames)
                outcome.end = ran::halted;
            return false;
        }
        if (rec.film && ++since == rec.every)
            picture(since);
        if (rec.watch)
            if (const result r = rec.watch->going(); !r)
                return failed(rec.watchfile, r.why());
        return outcome.end != ran::failed;
    }

    // The rest of the frame, instruction by instruction. True when it stops.
    bool watch()
    {
        const unsigned long end = zx.frames() + 1;
        while (zx.frames() < end) {
            if (atstop())
                return true;
            if (zx.skiphalt())
                continue;
            const unsigned pc = zx.pc(), sp = zx.sp();
            const stepped s = rec.watch ? rec.watch->step(zx) : zx.step();
            if (stop.call)
                wentback = s.interrupt ? interrupted() : backfrom(pc, sp);
        }
        return false;
    }

    // Whether the instruction just run at pc, SP sp before it, went back
    // as a return does: a pop taken (SP 2 up) of a word that no interrupt
    // pushed, or a jump to a pair. The return of an interrupt's routine goes
    // back to where the interrupt came, which may be the return address
    // when the routine loops through it: that is no return of the routine.
    bool backfrom(unsigned pc, unsigned sp)
    {
        const goesback how = wayback(zx.mem, pc);
        if (how != goesback::pop || zx.sp() != ((sp + 2) & 0xffffu))
            return how == goesback::jump;
        if (pending && interrupts[pending - 1] == sp) {
            --pending;
            return false;
        }
        return true;
    }

    // An interrupt just taken: where its acknowledge pushed PC. Nested
    // deeper than the slots kept, the innermost are not told apart.
    bool interrupted()
    {
        if (pending < std::size(interrupts))
            interrupts[pending++] = zx.sp();
        return false;
    }

    void picture(unsigned long frames)
    {
        // A GIF's delays are hundredths of a second: a frame is 2.
        if (const result r = rec.film->add(zx, static_cast<unsigned>(frames * 2)); !r)
            failed(rec.moviefile, r.why());
        since = 0;
        ++pictures;
    }

    bool failed(const char *file, const std::string &why)
    {
        outcome.end = ran::failed;
        outcome.failure = result::failed(why, file ? file : "");
        return false;
    }

    spectrum &zx;
    const stops &stop;
    const records &rec;
    const bool watched;
    // The instruction just run went back to where a return address led,
    // which a call's return with the stack moved is told by.
    bool wentback = false;
    // The stack's slots of the interrupts taken and not yet returned from,
    // the latest last.
    unsigned interrupts[4] = {};
    std::size_t pending = 0;
    unsigned long since = 0, pictures = 0; // frames since the last picture, pictures added
};

} // namespace

ran runsession(spectrum &zx, const std::vector<keystep> &keys, unsigned long frames,
               const stops &stop, const records &rec)
{
    const unsigned long long instructions = zx.instructions(), interrupts = zx.interrupts();
    session s(zx, stop, rec);
    bool going = !s.atstop(); // a stop that holds already holds at frame 0 too
    for (std::size_t i = 0; going && i < keys.size(); ++i) {
        hold(zx, keys[i].keys);
        going = s.frames(keys[i].frames);
    }
    hold(zx, {});
    if (going)
        s.frames(frames);
    s.last();
    s.outcome.instructions = zx.instructions() - instructions;
    s.outcome.interrupts = zx.interrupts() - interrupts;
    return s.outcome;
}

void runpicture(const spectrum &zx, const ran &r, camera *cam, unsigned char rgbpixels[picturelen])
{
    const bool atstop = r.end == ran::halted || r.end == ran::reached || r.end == ran::returned ||
                        r.end == ran::caught;
    rgbpicture(atstop ? cam->held(zx) : cam->colours(zx), rgbpixels);
}
