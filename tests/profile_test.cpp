// Profiles of hand-worked programs, read back by callgrind_annotate: each routine's costs exact.
#include <bitset>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "callgrind.h"
#include "harness.h"
#include "profile.h"
#include "profiler.h"
#include "registers.h"
#include "routines.h"
#include "session.h"
#include "setup.h"
#include "symbols.h"

namespace {

constexpr unsigned loadat = 32768;

std::string slurp(const fs::path &name)
{
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// What callgrind_annotate makes of a profile: each function's costs, self
// or inclusive, and who called it, how often, at what cost.
struct annotated {
    std::map<std::string, cost> self, inclusive;
    struct calls {
        unsigned long long count;
        cost inclusive;
        bool operator==(const calls &c) const
        {
            return count == c.count && inclusive == c.inclusive;
        }
    };
    std::map<std::pair<std::string, std::string>, calls> callers; // {caller, callee}
    cost total;
};

unsigned long long number(const std::string &commified)
{
    std::string digits;
    for (const char c : commified)
        if (c != ',')
            digits += c;
    return std::stoull(digits);
}

// Fixtures of the profile: the program, the machine that runs it, and the
// reader of what is written.
class Profile : public Folder {
  protected:
    static void SetUpTestSuite()
    {
        program = new std::string(slurp(fs::path(Z80_BUILD_DIR) / "profiled.bin"));
        names = new symboltable;
        ASSERT_TRUE(names->read((fs::path(Z80_BUILD_DIR) / "profiled.sym").c_str()));
    }
    static void TearDownTestSuite()
    {
        delete program;
        delete names;
    }

    // Runs the routine called routine from base, as tavrik-run --call
    // does in a bare template, the stack at sp, regs set first, until it
    // returns or frames end; its costs go to *p, its frames ended at the
    // end unless open. Yields the T-states the run took.
    unsigned long long call(profile *p, const std::string &routine, unsigned sp = 0xff00,
                            const std::vector<std::pair<std::string, std::string>> &regs = {},
                            unsigned long frames = 3, bool open = false)
    {
        spectrum &zx = *machine;
        zx.poweron(nullptr, callat);
        std::copy(program->begin(), program->end(), zx.mem + loadat);
        z80regs r = zx.regs();
        r.pc = address("base");
        r.sp = sp;
        zx.setregs(r);
        std::vector<regvalue> set;
        for (const auto &[name, value] : regs) {
            regvalue v;
            EXPECT_TRUE(readreg(name, value.c_str(), &v));
            set.push_back(v);
        }
        stops stop;
        EXPECT_TRUE(setup(zx, {}, set, address(routine), &stop));
        profiler watching;
        watching.begin(p, zx, stop);
        records rec;
        rec.watch = &watching;
        const unsigned long long start = zx.clock();
        const ran run = runsession(zx, {}, frames, stop, rec);
        if (!open)
            watching.end(zx);
        EXPECT_EQ(run.end, open ? ran::frames : ran::returned) << routine;
        return zx.clock() - start;
    }

    static unsigned address(const std::string &name)
    {
        unsigned addr = 0;
        EXPECT_TRUE(names->resolve(name, &addr)) << name;
        return addr;
    }

    // The profile p as a file.
    static std::string text(const profile &p, const routinemap &map)
    {
        callgrind file("profile_test", "profiled");
        file.add("profiled.sna", p, map, {});
        return file.text();
    }

    // The profile p as a file, read by callgrind_annotate.
    annotated annotate(const profile &p, const routinemap &map)
    {
        put("profiled.out", text(p, map));
        annotated a;
        // "522 (100.0%)  42 (100.0%)  < ???:base (1x) [profiled.sna]", each
        // percentage left out where its figure is 0.
        const std::string costs = R"(^\s*([0-9,]+)(?: \([^)]*\))?\s+([0-9,]+)(?: \([^)]*\))?\s+)";
        const std::regex line(costs +
                              R"((<|\*)?\s*\?\?\?:(.+?)(?: \(([0-9,]+)x\))? \[profiled\.sna\]$)");
        const std::regex total(costs + "PROGRAM TOTALS");
        for (const bool inclusive : {false, true}) {
            const outcome o =
                exec(CALLGRIND_ANNOTATE,
                     {"--threshold=100", "--tree=caller",
                      inclusive ? "--inclusive=yes" : "--inclusive=no", "profiled.out"});
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            std::vector<std::pair<std::string, annotated::calls>> from; // the callers just shown
            std::istringstream lines(o.out);
            for (std::string l; std::getline(lines, l);) {
                std::smatch m;
                if (std::regex_search(l, m, total)) {
                    a.total = {number(m[1]), number(m[2])};
                    continue;
                }
                if (!std::regex_search(l, m, line))
                    continue;
                const cost c{number(m[1]), number(m[2])};
                if (m[3] == "<") {
                    from.push_back({m[4], {number(m[5]), c}});
                    continue;
                }
                (inclusive ? a.inclusive : a.self)[m[4]] = c;
                if (inclusive)
                    for (const auto &[caller, calls] : from)
                        a.callers[{caller, m[4]}] = calls;
                from.clear();
            }
        }
        return a;
    }

    static std::string *program;
    static symboltable *names;
    std::unique_ptr<spectrum> machine = std::make_unique<spectrum>();
};
std::string *Profile::program = nullptr;
symboltable *Profile::names = nullptr;

TEST(Routines, AreTheLabelsTheRunEnteredElseRangesFromItsEntries)
{
    // Labels as z80asm writes them, and what the runs did: the addresses
    // they entered code at, and their jumps from one label's code to
    // another's (0: code no label holds).
    const struct {
        const char *labels;
        std::vector<unsigned> entered;
        std::vector<std::pair<unsigned, unsigned>> jumps; // by the labels' addresses
        std::vector<std::string> routines;                // "first-last name"
    } cases[] = {
        // No names: ranges from each area's start and from each entry.
        {"", {}, {}, {"0000-3FFF rom 0000-3FFF", "4000-FFFF ram 4000-FFFF"}},
        {"",
         {0x38, 0x8000, 0x8010},
         {},
         {"0000-0037 rom 0000-0037", "0038-3FFF rom 0038-3FFF", "4000-7FFF ram 4000-7FFF",
          "8000-800F ram 8000-800F", "8010-FFFF ram 8010-FFFF"}},
        // A label's code is a routine where an entry is in it, at its address or past it;
        // a label reached only from the one above it is a place in that routine.
        {"main:\tequ $8000\nloop:\tequ $8004\nsub:\tequ $8010\n",
         {0x8000, 0x8012},
         {{0x8000, 0x8004}, {0x8004, 0x8004}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-800F main", "8010-FFFF sub"}},
        // One reached from another routine is one.
        {"main:\tequ $8000\nloop:\tequ $8004\nsub:\tequ $8010\n",
         {0x8000, 0x8010},
         {{0x8010, 0x8004}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-8003 main", "8004-800F loop",
          "8010-FFFF sub"}},
        // And so is one reached from the routine above that, once a cut between the two
        // makes that another: b from d, then c from a, no more a's routine above c.
        {"a:\tequ $8000\nb:\tequ $8004\nc:\tequ $8008\nd:\tequ $8010\n",
         {0x8000, 0x8010},
         {{0x8000, 0x8008}, {0x8010, 0x8004}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-8003 a", "8004-8007 b",
          "8008-800F c", "8010-FFFF d"}},
        // From code no label holds, always.
        {"a:\tequ $8000\nb:\tequ $8004\n",
         {0x8000},
         {{0x7000, 0x8004}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-8003 a", "8004-FFFF b"}},
        // A name of the RAM holds none of the ROM's code, nor one of the ROM the RAM's.
        {"PRINT:\tequ $0010\nSCREEN:\tequ $4000\n",
         {0x0010, 0x0038, 0x4000, 0x8000},
         {},
         {"0000-000F rom 0000-000F", "0010-3FFF PRINT", "4000-FFFF SCREEN"}},
        {"PRINT:\tequ $0010\n",
         {0x0010, 0x8000},
         {},
         {"0000-000F rom 0000-000F", "0010-3FFF PRINT", "4000-7FFF ram 4000-7FFF",
          "8000-FFFF ram 8000-FFFF"}},
        {"main:\tequ $8000\n",
         {0x38, 0x8000},
         {},
         {"0000-0037 rom 0000-0037", "0038-3FFF rom 0038-3FFF", "4000-7FFF ram 4000-7FFF",
          "8000-FFFF main"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labels);
        symboltable names;
        ASSERT_TRUE(names.add("labels.sym", c.labels));
        const routinemap map(&names);
        std::bitset<memlen> entered;
        for (const unsigned addr : c.entered)
            entered.set(addr);
        std::vector<labeljump> jumps;
        for (const auto &[from, to] : c.jumps)
            jumps.push_back({map.labelof(from), map.labelof(to)});
        std::vector<std::string> routines;
        for (const routinespan &r : map.cut(entered, jumps)) {
            char span[16];
            std::snprintf(span, sizeof span, "%04X-%04X ", r.first, r.last);
            routines.push_back(span + r.name);
        }
        EXPECT_EQ(routines, c.routines);
    }
}

TEST_F(Profile, EachRoutinesCostsAreItsOwnAndItsCalls)
{
    // Each routine of profiled.asm, called from base, and what each of
    // its routines costs, by itself and with all it calls, as the source
    // works them out; and who calls whom, how often, at what cost. Base
    // only calls, and costs nothing itself.
    const struct {
        const char *routine;
        std::vector<std::pair<std::string, std::string>> regs;
        std::map<std::string, cost> self, inclusive;
        std::map<std::pair<std::string, std::string>, annotated::calls> callers;
    } cases[] = {
        // A routine of 21 T-states called 10 times: 210 in its caller, whose loop is its own.
        {"tenfold",
         {},
         {{"tenfold", {312, 22}}, {"add21", {210, 20}}},
         {{"base", {522, 42}}, {"tenfold", {522, 42}}, {"add21", {210, 20}}},
         {{{"base", "tenfold"}, {1, {522, 42}}}, {{"tenfold", "add21"}, {10, {210, 20}}}}},
        // Three deep: the routine's T-states count once, however deep it calls itself.
        {"recurse",
         {{"A", "3"}},
         {{"recurse", {87, 10}}},
         {{"base", {87, 10}}, {"recurse", {87, 10}}},
         {{{"base", "recurse"}, {1, {87, 10}}}, {{"recurse", "recurse"}, {2, {0, 0}}}}},
        // POP HL; JP (HL) returns: the JP is the routine's.
        {"popper",
         {},
         {{"popper", {27, 2}}, {"popret", {18, 3}}},
         {{"base", {45, 5}}, {"popper", {45, 5}}, {"popret", {18, 3}}},
         {{{"base", "popper"}, {1, {45, 5}}}, {{"popper", "popret"}, {1, {18, 3}}}}},
        // A return from two routines at once ends both.
        {"outer",
         {},
         {{"outer", {27, 2}}, {"middle", {17, 1}}, {"inner", {20, 2}}},
         {{"base", {64, 5}}, {"outer", {64, 5}}, {"middle", {37, 3}}, {"inner", {20, 2}}},
         {{{"base", "outer"}, {1, {64, 5}}},
          {{"outer", "middle"}, {1, {37, 3}}},
          {{"middle", "inner"}, {1, {20, 2}}}}},
        // A routine that drops its return address and jumps away ends with its jump.
        {"escape",
         {},
         {{"escape", {17, 1}}, {"bail", {20, 2}}, {"home", {10, 1}}},
         {{"base", {47, 4}}, {"escape", {47, 4}}, {"bail", {20, 2}}, {"home", {10, 1}}},
         {{{"base", "escape"}, {1, {47, 4}}}, {{"escape", "bail"}, {1, {20, 2}}}}},
        // A routine on a stack of its own, above its caller's or below, is still running.
        {"hop",
         {},
         {{"hop", {81, 6}}, {"add21", {21, 2}}},
         {{"base", {102, 8}}, {"hop", {102, 8}}, {"add21", {21, 2}}},
         {{{"base", "hop"}, {1, {102, 8}}}, {{"hop", "add21"}, {1, {21, 2}}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.routine);
        // A stack at 0 tops out past 65535; one at 0xE000 is below hop's own.
        for (const unsigned sp : {0xff00u, 0u, 0xe000u}) {
            SCOPED_TRACE(sp);
            const routinemap map(names);
            profile p(map);
            const unsigned long long tstates = call(&p, c.routine, sp, c.regs);
            const annotated a = annotate(p, map);
            EXPECT_EQ(a.total, (cost{tstates, a.total.instructions}));
            EXPECT_EQ(a.total, c.inclusive.at("base"));
            EXPECT_EQ(a.self, c.self);
            EXPECT_EQ(a.inclusive, c.inclusive);
            EXPECT_EQ(a.callers, c.callers);
        }
    }
}

TEST_F(Profile, AnInterruptIsACallFromTheInstructionItInterrupted)
{
    // Waiter halts until the frame interrupt, whose acknowledge (19
    // T-states in IM 2) begins isr's costs: a call from the HALT, where the
    // Z80 stood, which holds every T-state of the wait.
    const routinemap map(names);
    profile p(map);
    const unsigned long long tstates = call(&p, "waiter");
    const annotated a = annotate(p, map);
    EXPECT_EQ(a.total, (cost{tstates, 12}));
    EXPECT_EQ(a.self,
              (std::map<std::string, cost>{{"waiter", {tstates - 58, 8}}, {"isr", {58, 4}}}));
    EXPECT_EQ(a.inclusive.at("isr"), (cost{58, 4}));
    EXPECT_EQ(a.inclusive.at("waiter"), (cost{tstates, 12}));
    EXPECT_EQ(a.callers.at({"waiter", "isr"}), (annotated::calls{1, {58, 4}}));
    char call[64];
    std::snprintf(call, sizeof call, "\ncalls=1 0x%04X 0\n0x%04X 0 58 4\n", address("isr"),
                  address("isr") - 2); // the HALT, before the RET
    EXPECT_NE(text(p, map).find(call), std::string::npos) << call << text(p, map);
}

TEST_F(Profile, RoutinesThatNeverReturnLeaveNoFramesBehind)
{
    // Spin calls drop for ever, which drops its return address and jumps
    // back: a frame a turn, ended with its jump, so that the stack holds
    // the call from base alone between the turns, however many.
    const routinemap map(names);
    profile p(map);
    const unsigned long long tstates = call(&p, "spin", 0xff00, {}, 2, true);
    EXPECT_LE(p.depth(), 2u);
    p.finish();
    const annotated a = annotate(p, map);
    const annotated::calls turns = a.callers.at({"spin", "drop"});
    EXPECT_EQ(a.total.tstates, tstates);
    EXPECT_GT(turns.count, 3000u);
    EXPECT_LE(turns.inclusive.tstates, 22 * turns.count);
    EXPECT_GE(turns.inclusive.tstates, 22 * (turns.count - 1));
    EXPECT_EQ(a.inclusive.at("spin"), a.total);
}

} // namespace
