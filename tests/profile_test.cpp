// Profiles of hand-worked programs, read back by callgrind_annotate: each routine's costs exact.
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
    // does in a bare template, the stack at sp, regs set first; its costs
    // go to *p. Yields the T-states the run took.
    unsigned long long call(profile *p, const std::string &routine, unsigned sp = 0xff00,
                            const std::vector<std::pair<std::string, std::string>> &regs = {})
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
        const ran run = runsession(zx, {}, 3, stop, rec);
        watching.end(zx);
        EXPECT_EQ(run.end, ran::returned) << routine;
        return zx.clock() - start;
    }

    static unsigned address(const std::string &name)
    {
        unsigned addr = 0;
        EXPECT_TRUE(names->resolve(name, &addr)) << name;
        return addr;
    }

    // The profile p as a file, read by callgrind_annotate.
    annotated annotate(const profile &p, const routinemap &map)
    {
        callgrind file("profile_test", "profiled");
        file.add("profiled.sna", p, map, {});
        put("profiled.out", file.text());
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

} // namespace
