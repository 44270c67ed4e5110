// Tapes in-process: the edges a tape plays against Fuse's tape2pulses, the EAR input at a read's
// T-state, the ROM's edge loop run fast against each step, and a fast load against the real one.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boot.h"
#include "deck.h"
#include "fastload.h"
#include "keyboard.h"
#include "session.h"
#include "snapread.h"
#include "sysvars.h"
#include "tapestart.h"
#include "tapewrite.h"

namespace {

// A level of the tape and the clock it begins at.
using change = std::pair<unsigned long long, bool>;

std::string listed(const std::vector<change> &changes)
{
    std::ostringstream s;
    for (const change &c : changes)
        s << c.first << ":" << c.second << " ";
    return s.str();
}

// Reads the tape file name, failing the test when it cannot.
void readtape(tapefile *t, const fs::path &name)
{
    const result r = t->read(name.c_str());
    ASSERT_TRUE(r) << r.message();
}

class Tape : public Folder {
  protected:
    // The tape's changes of level as Fuse's tape2pulses gives its edges
    // (each pulse's T-states and the level it holds), started at clock
    // start, up to the first event at stop or later.
    std::vector<change> tape2pulses(const fs::path &tape, unsigned long long start,
                                    unsigned long long stop)
    {
        const outcome o = exec(TAPE2PULSES, {tape.string(), "pulses.txt"});
        EXPECT_EQ(o.status, 0) << o.err;
        std::istringstream in(get("pulses.txt"));
        std::vector<change> changes;
        unsigned long long at = start, tstates;
        char colon;
        int level;
        while (in >> tstates >> colon >> level) {
            if (!changes.empty() && changes.back().first == at)
                changes.pop_back(); // a level that lasts no T-state
            if (changes.empty() ? level != 0 : changes.back().second != (level != 0))
                changes.push_back({at, level != 0});
            if (at >= stop)
                break; // the event that stops the tape, and none after it
            at += tstates;
        }
        return changes;
    }
};

// The deck's changes as the machine reads them: a level that lasts no
// T-state is none.
void heard(void *changes, unsigned long long clock, bool high)
{
    auto &c = *static_cast<std::vector<change> *>(changes);
    if (!c.empty() && c.back().first == clock)
        c.pop_back();
    if (c.empty() ? high : c.back().second != high)
        c.push_back({clock, high});
}

// The changes of level a tape plays from start, as the deck takes its
// events, until its level falls after its stop, as in Fuse, a frame later.
TEST_F(Tape, PlaysTheEdgesOfFusesTape2pulses)
{
    constexpr unsigned long long start = 1000;
    const tapewriter::turbotiming turbo = {1000, 4, 300, 400, 500, 900};
    const struct {
        const char *what;
        bytes tzx;
        long stop; // the T-state of the tape's stop after start; -1 at its end
    } cases[] = {
        {"pulses", tapewriter().pulses({100, 200, 300}).tzx(), -1},
        {"a pure tone", tapewriter().tone(500, 3).pulses({50}).tzx(), -1},
        {"a pause", tapewriter().pulses({100}).pause(1).pulses({100}).tzx(), -1},
        {"the level set",
         tapewriter().pulses({100}).level(true).pulses({100, 100}).level(false).pulses({200}).tzx(),
         -1},
        {"a loop", tapewriter().loop(2).pulses({100, 50}).loopend().pulses({300}).tzx(), -1},
        {"a jump over a block",
         tapewriter().pulses({100}).jump(2).pulses({999}).pulses({300}).tzx(), -1},
        {"a comment", tapewriter().pulses({100}).comment("hello").pulses({200}).tzx(), -1},
        {"a block at the ROM's timing", tapewriter().rom(tapeblock(0xff, "AB"), 2).tzx(), -1},
        {"a turbo block", tapewriter().turbo(turbo, "\x0f\xf0", 1).pulses({70}).tzx(), -1},
        {"pure data", tapewriter().puredata(300, 700, "\xa5", 1).pulses({70}).tzx(), -1},
        // A stop for a 48K turns the level over and stops the tape there, as
        // Fuse's does; so does a pause of no length.
        {"a stop for a 48K", tapewriter().pulses({100, 100}).stop48().pulses({100}).tzx(), 200},
        {"a pause of no length", tapewriter().pulses({100}).pause(0).pulses({200}).tzx(), 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put("t.tzx", c.tzx);
        tapefile t;
        readtape(&t, work / "t.tzx");
        tapedeck deck;
        std::vector<change> changes;
        deck.listen(heard, &changes);
        deck.insert(&t);
        deck.start(start);
        deck.catchup(start + 10000000);
        ASSERT_TRUE(deck.stopped());
        // The tape's last event ends it (the end of a pulse, or a pause's start).
        const unsigned long long stopped =
            c.stop >= 0 ? start + static_cast<unsigned long long>(c.stop)
                        : tape2pulses(work / "t.tzx", start, ~0ull).back().first;
        std::vector<change> want = tape2pulses(work / "t.tzx", start, stopped);
        if (want.back().second)
            want.push_back({stopped + frametstates, false});
        EXPECT_EQ(listed(changes), listed(want));
        const tapedeck::position p = deck.where(start + 10000000);
        EXPECT_EQ(p.block, c.stop >= 0 ? p.block : t.blocks()) << "the last block at the end";
    }
}

// A tape whose blocks go round for ever without a T-state passing (a jump
// to itself) stops where it stands, as at its end; one that goes round
// with its pulses plays on.
TEST_F(Tape, ATapeThatGoesRoundWithNoTimeStops)
{
    for (const bool pulses : {false, true}) {
        put("t.tzx", pulses ? tapewriter().pulses({100}).jump(-1).tzx()
                            : tapewriter().pulses({100}).jump(0).tzx());
        tapefile t;
        readtape(&t, work / "t.tzx");
        tapedeck deck;
        deck.insert(&t);
        deck.start(0);
        deck.catchup(1000000);
        EXPECT_EQ(deck.stopped(), !pulses);
        EXPECT_EQ(deck.where(1000000).played, pulses ? 1000000u : 100u);
    }
}

// How far the tape has played: the T-states of tape, of its blocks' length,
// and the block it stands in, as the report tells them.
TEST_F(Tape, TellsHowFarItHasPlayed)
{
    // A loop's blocks count as often as it plays them, the T-states it then
    // plays to its end; a jump's once (this one plays on for ever).
    const struct {
        bytes tzx;
        std::size_t blocks;
        unsigned long long length;
        bool ends;
    } lengths[] = {
        {tapewriter().loop(3).tone(1000, 2).pulses({500}).loopend().tzx(), 4, 7500, true},
        {tapewriter().loop(1).tone(1000, 2).loopend().tzx(), 3, 2000, true},
        {tapewriter().loop(0).tone(1000, 2).loopend().tzx(), 3, 2000, true},
        {tapewriter().tone(1000, 2).jump(-1).tzx(), 2, 2000, false},
    };
    for (const auto &l : lengths) {
        put("t.tzx", l.tzx);
        tapefile t;
        readtape(&t, work / "t.tzx");
        EXPECT_EQ(t.blocks(), l.blocks);
        EXPECT_EQ(t.length(), l.length);
        if (!l.ends)
            continue;
        tapedeck deck;
        deck.insert(&t);
        deck.start(0);
        deck.catchup(1000000);
        EXPECT_TRUE(deck.stopped());
        EXPECT_EQ(deck.where(1000000).played, l.length);
    }
    put("t.tzx", tapewriter().tone(35000, 20).tone(35000, 40).tzx());
    tapefile t;
    readtape(&t, work / "t.tzx");
    EXPECT_EQ(t.blocks(), 2u);
    EXPECT_EQ(t.length(), 2100000u);
    tapedeck deck;
    deck.insert(&t);
    EXPECT_EQ(describe(deck.where(0)), "0.0 s of 0.6 s, block 1 of 2");
    deck.start(100);
    const struct {
        unsigned long long clock;
        const char *shown;
    } cases[] = {
        {100, "0.0 s of 0.6 s, block 1 of 2"},
        {100 + 349999, "0.1 s of 0.6 s, block 1 of 2"},  // 0.09999 s to a tenth
        {100 + 699999, "0.2 s of 0.6 s, block 1 of 2"},  // its last pulse
        {100 + 700000, "0.2 s of 0.6 s, block 2 of 2"},  // the next block's first
        {100 + 1224999, "0.3 s of 0.6 s, block 2 of 2"}, // 0.34999 s
        {100 + 1225000, "0.4 s of 0.6 s, block 2 of 2"},
        {100 + 5000000, "0.6 s of 0.6 s, block 2 of 2"}, // stopped: the whole tape
    };
    for (const auto &c : cases) {
        deck.catchup(c.clock);
        EXPECT_EQ(describe(deck.where(c.clock)), c.shown) << c.clock;
    }
}

constexpr unsigned progaddr = 0x8000;

// What the ROM's frame interrupt writes beside FRAMES: the keyboard's state
// (KSTATE, 8 bytes) and the last key (LAST_K); and the stack below SP that
// its pushes and the loader's calls leave words in.
constexpr unsigned svkstate = 23552, svlastk = 23560, stackleft = 64;

// A blank machine running code at progaddr from T-state 1000 of frame 0,
// interrupts off.
void blank(spectrum &zx, const std::vector<unsigned char> &code)
{
    zx.poweron(nullptr, 1000);
    std::copy(code.begin(), code.end(), zx.mem + progaddr);
    z80regs r = zx.regs();
    r.pc = progaddr;
    r.sp = 0xff00;
    r.iff1 = r.iff2 = false;
    zx.setregs(r);
}

// A read of port 254 sees the tape's edges up to its own T-state, within its
// instruction: IN A,(254) at 32768, from T-state 1000, reads at its 11th
// (fetch 4, operand 3, the port's third T-state), clock 10.
TEST_F(Tape, AReadSeesTheEdgesUpToItsOwnTstate)
{
    put("t.tzx", tapewriter().pulses({50000}).tzx());
    const std::vector<unsigned char> code = {0xdb, 0xfe, 0x32, 0x00, 0x90, 0xf3, 0x76};
    const struct {
        unsigned long long start; // the tape's first edge
        unsigned char read;       // bit 6 of the byte read: the EAR input as the board feeds it, 1
    } cases[] = {{10, 0xbf}, {11, 0xff}, {5, 0xbf}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        for (const bool stepped : {false, true}) {
            tapefile t;
            readtape(&t, work / "t.tzx");
            spectrum zx;
            ASSERT_TRUE(zx);
            blank(zx, code);
            tapedeck deck;
            deck.insert(&t);
            deck.start(c.start);
            ASSERT_TRUE(zx.listen(&deck));
            if (stepped)
                while (!zx.stopped())
                    zx.step();
            else
                zx.runframes(1, true);
            EXPECT_EQ(zx.mem[0x9000], c.read) << (stepped ? "stepped" : "in a frame");
        }
    }
}

// A machine booted with LOAD "" typed, the tape t starting as Enter goes
// down, or later by delay T-states.
void typed(spectrum &zx, tapefile *t, tapedeck *deck, tapestart *start, bool fast = false,
           unsigned long long delay = 0)
{
    ASSERT_TRUE(zx);
    const result r = bootforload(zx, testrom(), start);
    ASSERT_TRUE(r) << r.why();
    start->at += delay;
    const result played = playtape(zx, t, *start, fast, deck);
    ASSERT_TRUE(played) << played.why();
}

// The ROM's edge loop run a turn at a time and its turns that see no edge
// run at once leave the machine the same, frame after frame: registers, R,
// memory, T-states and the instructions counted; and so with BREAK held.
TEST_F(Tape, TheEdgeLoopRunAtOnceIsItsTurnsOneByOne)
{
    for (const bool breaks : {false, true}) {
        SCOPED_TRACE(breaks ? "BREAK held" : "loading");
        tapefile ta, tb;
        readtape(&ta, fs::path(Z80_BUILD_DIR) / "hello.tap");
        readtape(&tb, fs::path(Z80_BUILD_DIR) / "hello.tap");
        spectrum fast, stepped;
        tapedeck da, db;
        tapestart sa, sb;
        typed(fast, &ta, &da, &sa);
        typed(stepped, &tb, &db, &sb);
        runsession(fast, sa.keys, 0, stops(), records(), &da);
        runsession(stepped, sb.keys, 0, stops(), records(), &db);
        for (unsigned long frame = 0; frame < 500; ++frame) {
            if (breaks && frame == 300)
                for (spectrum *zx : {&fast, &stepped}) {
                    press(*zx, *findkey("space"));
                    press(*zx, *findkey("caps"));
                }
            fast.runframes(1);
            const unsigned long end = stepped.frames() + 1;
            while (stepped.frames() < end)
                stepped.step();
            ASSERT_EQ(fast.clock(), stepped.clock()) << "frame " << frame;
            ASSERT_EQ(fast.regs().r, stepped.regs().r) << "frame " << frame;
            ASSERT_EQ(fast.regs().bc, stepped.regs().bc) << "frame " << frame;
            ASSERT_EQ(fast.instructions(), stepped.instructions()) << "frame " << frame;
            ASSERT_EQ(std::memcmp(fast.mem, stepped.mem, memlen), 0) << "frame " << frame;
        }
        EXPECT_EQ(fast.regs().af, stepped.regs().af);
        EXPECT_EQ(fast.regs().pc, stepped.regs().pc);
        if (breaks) {
            EXPECT_NE(fast.regs().pc & 0xff00, 0x0500u) << "BREAK ended the loading";
        }
    }
}

// The machine as each return of LD-BYTES at 0x05E2 leaves it: registers
// (but R), memory, the byte last written to the ULA (the border, MIC and
// EAR), the tape's level, the clock.
struct landing {
    z80regs r;
    bytes ram;
    unsigned ula;
    bool high;
    unsigned long long clock;
};

landing landed(const spectrum &zx, const z80regs &r, const tapedeck &deck)
{
    return {r, bytes(reinterpret_cast<const char *>(zx.mem + romlen), memlen - romlen), zx.ula(),
            deck.high(), zx.clock()};
}

struct landings {
    std::vector<landing> seen;
    const tapedeck *deck;
};

void atret(void *l, spectrum &zx, const z80regs &before)
{
    landings *s = static_cast<landings *>(l);
    s->seen.push_back(landed(zx, before, *s->deck));
}

// The same seen by a run that steps each instruction, for the fast one,
// whose trap is the fast loader's.
class atretwatch : public watcher {
  public:
    explicit atretwatch(landings *l) : seen(l) {}
    stepped step(spectrum &zx) override
    {
        if (zx.pc() == ldbytesret)
            seen->seen.push_back(landed(zx, zx.regs(), *seen->deck));
        return zx.step();
    }

  private:
    landings *seen;
};

// Each LD-BYTES's end in a real load of the tape (a trap at its RET), and in
// a fast load (stepped to its RET): the same but for R and the time.
TEST_F(Tape, AFastLoadLeavesTheMachineAsTheRealOne)
{
    const bytes header = std::string("\x03hello     \x04\x00\x00\x80\x00\x80", 17);
    bytes spoilt = tapeblock(0, header);
    spoilt.back() = static_cast<char>(spoilt.back() ^ 1);
    const bytes tap = get(fs::path(Z80_BUILD_DIR) / "hello.tap"); // pasmo's: BASIC, then the code
    const struct {
        const char *what;
        bytes tape;
        const char *name;
        boardissue issue;
        unsigned long long delay; // of the tape's start
        std::size_t returns;      // LD-BYTES returns, the last to the program or an error
    } cases[] = {
        {"pasmo's tape", tap, "t.tap", boardissue::three, 0, 4},
        // LD-BYTES starts with an odd number of the header's pilot pulses
        // gone, so that its last edge leaves the other level.
        {"a pulse later", tap, "t.tap", boardissue::three, 2168, 4},
        {"on an issue 2 board", tap, "t.tap", boardissue::two, 0, 4},
        {"a header's parity spoilt", tapewriter().rom(spoilt).tzx(), "t.tzx", boardissue::three, 0,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put(c.name, c.tape);
        tapefile ta, tb;
        readtape(&ta, work / c.name);
        readtape(&tb, work / c.name);
        spectrum real, fast;
        real.issue = fast.issue = c.issue;
        tapedeck dreal, dfast;
        tapestart sreal, sfast;
        typed(real, &ta, &dreal, &sreal, false, c.delay);
        typed(fast, &tb, &dfast, &sfast, true, c.delay);
        landings lreal{{}, &dreal};
        real.trap(ldbytesret, atret, &lreal);
        runsession(real, sreal.keys, 1200, stops(), records(), &dreal);
        ASSERT_EQ(lreal.seen.size(), c.returns);

        landings lfast{{}, &dfast};
        atretwatch watch(&lfast);
        records rec;
        rec.watch = &watch;
        runsession(fast, sfast.keys, 100, stops(), rec, &dfast);
        ASSERT_EQ(lfast.seen.size(), c.returns);
        for (std::size_t i = 0; i < c.returns; ++i) {
            SCOPED_TRACE("LD-BYTES's return " + std::to_string(i + 1));
            const landing &f = lfast.seen[i], &r = lreal.seen[i];
            for (const auto &[name, reg] :
                 std::vector<std::pair<const char *, unsigned z80regs::*>>{{"AF", &z80regs::af},
                                                                           {"BC", &z80regs::bc},
                                                                           {"DE", &z80regs::de},
                                                                           {"HL", &z80regs::hl},
                                                                           {"AF'", &z80regs::af_},
                                                                           {"BC'", &z80regs::bc_},
                                                                           {"DE'", &z80regs::de_},
                                                                           {"HL'", &z80regs::hl_},
                                                                           {"IX", &z80regs::ix},
                                                                           {"IY", &z80regs::iy},
                                                                           {"SP", &z80regs::sp},
                                                                           {"I", &z80regs::i}})
                EXPECT_EQ(f.r.*reg, r.r.*reg) << name;
            EXPECT_EQ(f.r.iff1, r.r.iff1);
            EXPECT_EQ(f.r.im, r.r.im);
            EXPECT_EQ(f.ula, r.ula);
            EXPECT_EQ(f.high, r.high) << "the tape's level";
            // The RAM, but what the frame interrupts the loads took at other
            // moments left: FRAMES, the keyboard's state and the words the
            // pushes left below SP, where it is and where it was at first
            // (BASIC's, before the program's CLEAR).
            const auto belowsp = [&](std::size_t a, unsigned sp) {
                return a < sp && a + stackleft >= sp;
            };
            std::string where;
            for (std::size_t a = romlen; a < memlen; ++a)
                if (f.ram[a - romlen] != r.ram[a - romlen] &&
                    !(i > 0 &&
                      ((a >= svframes && a < svframes + 3) || (a >= svkstate && a <= svlastk) ||
                       belowsp(a, r.r.sp) || belowsp(a, lreal.seen[0].r.sp))))
                    where += std::to_string(a) + " ";
            EXPECT_EQ(where, "") << "the RAM differs there";
            EXPECT_LT(f.clock, r.clock) << "the block was not loaded at once";
        }
    }
}

} // namespace
