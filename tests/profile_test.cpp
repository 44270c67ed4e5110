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

#include <z80ex_dasm.h>

#include "callgrind.h"
#include "harness.h"
#include "listings.h"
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

// A fresh folder, and what callgrind_annotate makes of a profile in it.
class Annotating : public Folder {
  protected:
    // The profile file, read: its functions by their names without their
    // files, those of object only.
    annotated annotate(const std::string &file, const std::string &object)
    {
        annotated a;
        // "522 (100.0%)  42 (100.0%)  < ???:(call) (1x) [profiled.sna]", each
        // percentage left out where its figure is 0.
        const std::string costs = R"(^\s*([0-9,]+)(?: \([^)]*\))?\s+([0-9,]+)(?: \([^)]*\))?\s+)";
        const std::regex line(costs + R"((<|\*)?\s*[^ ]*?:(.+?)(?: \(([0-9,]+)x\))? \[)" +
                              std::regex_replace(object, std::regex(R"([.])"), R"(\.)") + R"(\]$)");
        const std::regex total(costs + "PROGRAM TOTALS");
        for (const bool inclusive : {false, true}) {
            const outcome o =
                exec(CALLGRIND_ANNOTATE, {"--threshold=100", "--tree=caller",
                                          inclusive ? "--inclusive=yes" : "--inclusive=no", file});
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
};

// Fixtures of the profile: the program, the machine that runs it, and the
// reader of what is written.
class Profile : public Annotating {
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
        watching.begin(p, zx, true);
        zx.observe(&watching);
        const unsigned long long start = zx.clock();
        const ran run = runsession(zx, {}, frames, stop, records());
        zx.observe(nullptr);
        if (!open)
            watching.end();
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
        file.add("profiled.sna", p, map, listings());
        return file.text();
    }

    // The profile p as a file, read by callgrind_annotate.
    annotated annotate(const profile &p, const routinemap &map)
    {
        put("profiled.out", text(p, map));
        return Annotating::annotate("profiled.out", "profiled.sna");
    }

    static std::string *program;
    static symboltable *names;
    std::unique_ptr<spectrum> machine = std::make_unique<spectrum>();
};
std::string *Profile::program = nullptr;
symboltable *Profile::names = nullptr;

// What each opcode does to the call stack, unprefixed, after ED, DD and
// FD, as z80ex's disassembler names it: a call (CALL, RST), a return
// (RET, RETN, RETI), a load of SP or a push or pop of it, or none, EX
// (SP),HL among those.
TEST(Stack, EachOpcodeDoesWhatItsMnemonicSays)
{
    static unsigned char mem[65536];
    const auto readbyte = [](Z80EX_WORD addr, void *) -> Z80EX_BYTE { return mem[addr]; };
    const std::pair<const char *, stackop> mnemonics[] = {
        {"CALL ", stackop::call},   {"RST ", stackop::call},   {"RET", stackop::ret},
        {"LD SP,", stackop::load},  {"PUSH ", stackop::shift}, {"POP ", stackop::shift},
        {"INC SP", stackop::shift}, {"DEC SP", stackop::shift}};
    for (const int prefix : {-1, 0xed, 0xdd, 0xfd})
        for (unsigned op = 0; op < 256; ++op) {
            unsigned at = 0;
            if (prefix >= 0)
                mem[at++] = static_cast<unsigned char>(prefix);
            mem[at] = static_cast<unsigned char>(op);
            mem[at + 1] = 0x12;
            mem[at + 2] = 0x34;
            char text[64];
            int t1, t2;
            z80ex_dasm(text, sizeof text, 0, &t1, &t2, readbyte, 0, nullptr);
            stackop want = stackop::none;
            for (const auto &[name, does] : mnemonics)
                if (std::string(text).rfind(name, 0) == 0)
                    want = does;
            EXPECT_EQ(stackopat(mem, 0), want) << text;
        }
}

TEST(Routines, AreTheLabelsTheRunEnteredElseRangesFromItsEntries)
{
    // Labels as z80asm writes them, and what the runs did: the addresses
    // they entered code at, and their jumps from one label's code to
    // another's (0: code no label holds).
    const struct {
        const char *labels;
        std::vector<unsigned> entered;
        std::vector<jump> jumps;
        std::vector<std::string> routines; // "first-last name"
    } cases[] = {
        // No names: ranges from each area's start and from each entry.
        {"", {}, {}, {"0000-3FFF rom 0000-3FFF", "4000-FFFF ram 4000-FFFF"}},
        {"",
         {0x38, 0x8000, 0x8010},
         {},
         {"0000-0037 rom 0000-0037", "0038-3FFF rom 0038-3FFF", "4000-7FFF ram 4000-7FFF",
          "8000-800F ram 8000-800F", "8010-FFFF ram 8010-FFFF"}},
        // An entry begins a routine, at a label or past it (NAME+N); a label reached only
        // from the one above it is a place in that routine, and so is one never reached.
        {"main:\tequ $8000\nloop:\tequ $8004\nsub:\tequ $8010\nend:\tequ $8020\n",
         {0x8000, 0x8010, 0x8014},
         {{0x8000, 0x8004}, {0x8004, 0x8004}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-800F main", "8010-8013 sub",
          "8014-FFFF sub+4"}},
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
        // A jump past a label's start from another routine begins one there; one from the
        // routine itself does not.
        {"a:\tequ $8000\nb:\tequ $8010\n",
         {0x8000, 0x8010},
         {{0x8010, 0x8004}, {0x8000, 0x8008}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-8003 a", "8004-800F a+4",
          "8010-FFFF b"}},
        // A linker's mark ends a label's code.
        {"DEF _main 0x8000\nDEF s__DATA 0x8010\nDEF l__DATA 0x8008\n",
         {0x8000, 0x9000},
         {},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-800F main",
          "8010-8FFF ram 8010-8FFF", "9000-FFFF ram 9000-FFFF"}},
        // From code no label holds, always.
        {"a:\tequ $8000\nb:\tequ $8004\n",
         {0x8000},
         {{0x7000, 0x8004}},
         {"0000-3FFF rom 0000-3FFF", "4000-7FFF ram 4000-7FFF", "8000-8003 a", "8004-FFFF b"}},
        // A name of the ROM names the range that begins at it, and holds no code: not
        // that past it (at 2, a constant), nor the RAM's; nor does one of the RAM the ROM's.
        {"upper:\tequ $0002\nPRINT:\tequ $0010\nSCREEN:\tequ $4000\n",
         {0x0010, 0x0038, 0x4000, 0x8000},
         {},
         {"0000-000F rom 0000-000F", "0010-0037 PRINT", "0038-3FFF rom 0038-3FFF",
          "4000-7FFF SCREEN", "8000-FFFF SCREEN+16384"}},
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
        std::vector<std::string> routines;
        for (const routinespan &r : map.cut(entered, c.jumps)) {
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
    // works them out; and who calls whom, how often, at what cost. The
    // run's call is made from a function of its own, (call), which costs
    // nothing itself.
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
         {{"(call)", {522, 42}}, {"tenfold", {522, 42}}, {"add21", {210, 20}}},
         {{{"(call)", "tenfold"}, {1, {522, 42}}}, {{"tenfold", "add21"}, {10, {210, 20}}}}},
        // Three deep: the routine's T-states count once, however deep it calls itself.
        {"recurse",
         {{"A", "3"}},
         {{"recurse", {87, 10}}},
         {{"(call)", {87, 10}}, {"recurse", {87, 10}}},
         {{{"(call)", "recurse"}, {1, {87, 10}}}, {{"recurse", "recurse"}, {2, {0, 0}}}}},
        // POP HL; JP (HL) returns: the JP is the routine's.
        {"popper",
         {},
         {{"popper", {27, 2}}, {"popret", {18, 3}}},
         {{"(call)", {45, 5}}, {"popper", {45, 5}}, {"popret", {18, 3}}},
         {{{"(call)", "popper"}, {1, {45, 5}}}, {{"popper", "popret"}, {1, {18, 3}}}}},
        // A return from two routines at once ends both.
        {"outer",
         {},
         {{"outer", {27, 2}}, {"middle", {17, 1}}, {"inner", {20, 2}}},
         {{"(call)", {64, 5}}, {"outer", {64, 5}}, {"middle", {37, 3}}, {"inner", {20, 2}}},
         {{{"(call)", "outer"}, {1, {64, 5}}},
          {{"outer", "middle"}, {1, {37, 3}}},
          {{"middle", "inner"}, {1, {20, 2}}}}},
        // A routine that drops its return address and jumps away ends with its jump.
        {"escape",
         {},
         {{"escape", {17, 1}}, {"bail", {20, 2}}, {"home", {10, 1}}},
         {{"(call)", {47, 4}}, {"escape", {47, 4}}, {"bail", {20, 2}}, {"home", {10, 1}}},
         {{{"(call)", "escape"}, {1, {47, 4}}}, {{"escape", "bail"}, {1, {20, 2}}}}},
        // A routine on a stack of its own, above its caller's or below, is still running.
        {"hop",
         {},
         {{"hop", {81, 6}}, {"add21", {21, 2}}},
         {{"(call)", {102, 8}}, {"hop", {102, 8}}, {"add21", {21, 2}}},
         {{{"(call)", "hop"}, {1, {102, 8}}}, {{"hop", "add21"}, {1, {21, 2}}}}},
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
            EXPECT_EQ(a.total, c.inclusive.at("(call)"));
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
    // the run's call alone between the turns, however many.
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

// tests/z80/profiled.asm linked at 32768 into a bare template, its list
// (as z80asm writes it) and source beside it, and its symbols, run by the
// commands.
class Profiling : public Annotating {
  protected:
    void SetUp() override
    {
        Annotating::SetUp();
        const outcome t = exec(TEMPLATE_PATH, {"--bare", "--start", "32768"});
        ASSERT_EQ(t.status, 0) << t.err;
        for (const char *ext : {".bin", ".sym"})
            fs::copy_file(fs::path(Z80_BUILD_DIR) / (std::string("profiled") + ext),
                          work / (std::string("profiled") + ext));
        ASSERT_EQ(run({"profiled.bin", "32768"}).status, 0);
        fs::copy_file(FIXTURE_DIR "/profile/profiled.lst", work / "profiled.lst");
        fs::copy_file(Z80_SOURCE_DIR "/profiled.asm", work / "profiled.asm");
    }

    static bytes text(const std::string &s)
    {
        return {s.begin(), s.end()};
    }

    std::string read(const std::string &name)
    {
        const bytes b = get(name);
        return {b.begin(), b.end()};
    }

    outcome tavrikrun(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", OPENSE_ROM});
        return exec(RUN_PATH, args);
    }

    outcome tavriktest(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", OPENSE_ROM});
        return exec(TEST_PATH, args);
    }

    // What callgrind_annotate prints of the profile file, with its options.
    std::string printed(const std::string &file, std::vector<std::string> options = {})
    {
        options.push_back(file);
        const outcome o = exec(CALLGRIND_ANNOTATE, options);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        return o.out;
    }
};

// Whether each line is one of text's, spaces between words as many as any.
void showslines(const std::string &text, const std::vector<std::string> &lines)
{
    std::string squeezed;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' || (i > 0 && text[i - 1] != ' '))
            squeezed += text[i];
    for (const std::string &l : lines)
        EXPECT_NE(("\n" + squeezed).find("\n" + l + "\n"), std::string::npos) << l << "\n" << text;
}

TEST_F(Profiling, EachLineAndRoutineHoldsItsCosts)
{
    // tenfold's call by tavrik-run, by the lines of its list: each line's
    // T-states and instructions, add21's call on the line that makes it.
    const outcome r =
        tavrikrun({"--call", "tenfold", "--symbols", "profiled.sym", "--listing", "profiled.lst",
                   "--tstates", "--profile", "run.out", "profiled.sna"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "T-states: 522, instructions: 42, interrupts: 0\n");
    const std::string a = printed("run.out", {"--auto=yes", "--inclusive=yes"});
    showslines(a, {"522 (100.0%) 42 (100.0%) PROGRAM TOTALS",
                   "522 (100.0%) 42 (100.0%) ???:(call) [profiled.sna]",
                   "522 (100.0%) 42 (100.0%) profiled.asm:tenfold [profiled.sna]",
                   "210 (40.23%) 20 (47.62%) profiled.asm:add21 [profiled.sna]",
                   " 7 ( 1.34%) 1 ( 2.38%) tenfold: ld b,10 ; 7",
                   "170 (32.57%) 10 (23.81%) tenloop: call add21 ; 17 each: 170",
                   "210 (40.23%) 20 (47.62%) => profiled.asm:add21 (10x)",
                   "125 (23.95%) 10 (23.81%) djnz tenloop ; 13 each, 8 the last: 125"});
    // The same to standard output, and the same with the other records of
    // the run beside it.
    const outcome out = tavrikrun({"--call", "tenfold", "--symbols", "profiled.sym", "--listing",
                                   "profiled.lst", "--profile", "-", "profiled.sna"});
    EXPECT_EQ(out.out, read("run.out"));
    ASSERT_EQ(tavrikrun({"--call", "tenfold", "--symbols", "profiled.sym", "--listing",
                         "profiled.lst", "--trace", "run.txt", "--coverage", "run.info",
                         "--profile", "all.out", "profiled.sna"})
                  .status,
              0);
    EXPECT_EQ(read("all.out"), read("run.out"));
}

TEST_F(Profiling, TheTestsAreProfiledTogether)
{
    // Two calls of tenfold, one of recurse, and frames alone from base,
    // where the bare template's program halts with interrupts off: its
    // halt holds all their T-states, as tavrik-run's run of them counts.
    put("profiled.toml", text("snapshot = \"profiled.sna\"\n"
                              "symbols = \"profiled.sym\"\n"
                              "[[test]]\nname = \"tenfold\"\ncall = \"tenfold\"\n"
                              "tstates = { exact = 522 }\n"
                              "[[test]]\nname = \"tenfold again\"\ncall = \"tenfold\"\n"
                              "[[test]]\nname = \"recurse\"\ncall = \"recurse\"\n"
                              "set = { A = 3 }\ntstates = { exact = 87 }\n"
                              "[[test]]\nname = \"frames\"\nframes = 2\n"));
    const outcome t = tavriktest({"--profile", "test.out", "profiled.toml"});
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    const outcome r = tavrikrun({"-n", "2", "--tstates", "profiled.sna"});
    const unsigned long long frames = std::stoull(r.out.substr(r.out.find(' ') + 1));
    const annotated a = annotate("test.out", "profiled.toml");
    EXPECT_EQ(a.total, (cost{2 * 522 + 87 + frames, 2 * 42 + 10 + 1}));
    EXPECT_EQ(a.self.at("base"), (cost{frames, 1}));
    EXPECT_EQ(a.callers.at({"(call)", "tenfold"}), (annotated::calls{2, {2 * 522, 2 * 42}}));
    EXPECT_EQ(a.callers.at({"(call)", "recurse"}), (annotated::calls{1, {87, 10}}));
    EXPECT_EQ(a.inclusive.at("add21"), (cost{2 * 210, 2 * 20}));
    EXPECT_NE(read("test.out").find("\ncmd: tavrik-test profiled.toml\n"), std::string::npos);
}

TEST_F(Profiling, TheFileIsAnOutputLikeTheOthers)
{
    put("profiled.toml", text("snapshot = \"profiled.sna\"\n"
                              "listing = \"profiled.lst\"\n"
                              "[[test]]\nname = \"tenfold\"\ncall = 32769\n"));
    fs::create_directory(work / "folder");
    const std::vector<std::string> call = {"--call", "32769", "profiled.sna"};
    const auto withrun = [&](std::vector<std::string> before) {
        before.insert(before.end(), call.begin(), call.end());
        return before;
    };
    const struct {
        bool test;
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {false, withrun({"--profile", "profiled.asm"}),
         "tavrik-run: profiled.asm: it exists; --force replaces it\n"},
        {false, withrun({"--force", "--profile", "profiled.sna"}),
         "tavrik-run: profiled.sna: it is the snapshot to run; give the file another name\n"},
        {false, withrun({"--force", "--profile", "profiled.lst", "--listing", "profiled.lst"}),
         "tavrik-run: profiled.lst: it is a listing; give the file another name\n"},
        {false, withrun({"--force", "--profile", "profiled.sym", "--symbols", "profiled.sym"}),
         "tavrik-run: profiled.sym: it is a symbol file; give the file another name\n"},
        {false, withrun({"--force", "--profile", "folder"}),
         "tavrik-run: folder: it is a folder, not a file\n"},
        {false, withrun({"--profile", "-", "--tstates"}),
         "tavrik-run: standard output takes either the report of --text, --peek, --regs and "
         "--tstates or a file, not both\nTry 'tavrik-run --help' for more information.\n"},
        {false, withrun({"--profile", "x", "--trace", "x"}),
         "tavrik-run: --trace and --profile name one file: x\nTry 'tavrik-run --help' for more "
         "information.\n"},
        {true,
         {"--profile", "-", "profiled.toml"},
         "tavrik-test: --profile takes a file, not -: standard output carries the TAP\nTry "
         "'tavrik-test --help' for more information.\n"},
        {true,
         {"--profile", "profiled.toml", "profiled.toml"},
         "tavrik-test: profiled.toml: it is a cases file to run; give the profile another name\n"},
        {true,
         {"--profile", "profiled.lst", "profiled.toml"},
         "tavrik-test: profiled.lst: it is a listing; give the profile another name\n"},
        {true,
         {"--profile", "profiled.asm", "profiled.toml"},
         "tavrik-test: profiled.asm: it exists and is no callgrind profile; give the profile "
         "another name\n"},
        {true,
         {"--profile", "folder", "profiled.toml"},
         "tavrik-test: folder: it is a folder, not a file\n"},
        {true,
         {"--junit", "x", "--profile", "./x", "profiled.toml"},
         "tavrik-test: ./x: it is the report; give the profile another name\n"},
    };
    const auto before = tree();
    for (const auto &r : refused) {
        const outcome o = r.test ? tavriktest(r.args) : tavrikrun(r.args);
        EXPECT_EQ(o.status, r.test ? 2 : 1) << typed(r.args);
        EXPECT_EQ(o.err, r.message) << typed(r.args);
        EXPECT_EQ(tree(), before) << typed(r.args);
    }
    // A cases file that cannot be used spoils the profile of the others.
    put("broken.toml", text("[[test]]\n"));
    EXPECT_EQ(tavriktest({"--profile", "spoilt.out", "profiled.toml", "broken.toml"}).status, 2);
    EXPECT_FALSE(fs::exists(work / "spoilt.out"));
    fs::remove(work / "broken.toml");
    // An earlier run's profile is replaced: by tavrik-run with --force, by
    // tavrik-test as its reports are; a symbolic link there is replaced
    // itself, the file it leads to kept.
    const bytes old = text("# callgrind format\nevents: Tstates\n");
    put("old.out", old);
    ASSERT_EQ(tavrikrun(withrun({"--force", "--profile", "old.out"})).status, 0);
    EXPECT_NE(read("old.out").find("\ncmd: tavrik-run profiled.sna\n"), std::string::npos);
    put("old.out", old);
    ASSERT_EQ(tavriktest({"--profile", "old.out", "profiled.toml"}).status, 0);
    EXPECT_NE(read("old.out").find("\ncmd: tavrik-test profiled.toml\n"), std::string::npos);
    put("kept.out", old);
    fs::create_symlink("kept.out", work / "link.out");
    ASSERT_EQ(tavriktest({"--profile", "link.out", "profiled.toml"}).status, 0);
    EXPECT_EQ(get("kept.out"), old);
    EXPECT_FALSE(fs::is_symlink(work / "link.out"));
}

TEST_F(Profiling, InterruptsAndTheRomAtFullSpeed)
{
    // BASIC idling in a booted template, run a frame at a time at full
    // speed: every T-state of --tstates, and each frame's interrupt a call
    // of the ROM's routine at 0x38, a range of its own.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", OPENSE_ROM, "booted.sna"}).status, 0);
    const outcome r = tavrikrun({"-n", "20", "--tstates", "booted.sna"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(tavrikrun({"-n", "20", "--profile", "basic.out", "booted.sna"}).status, 0);
    const annotated a = annotate("basic.out", "booted.sna");
    EXPECT_EQ("T-states: " + std::to_string(a.total.tstates) +
                  ", instructions: " + std::to_string(a.total.instructions) + ", interrupts: 20\n",
              r.out);
    unsigned long long interrupts = 0;
    for (const auto &[calls, c] : a.callers)
        if (calls.second.rfind("rom 0038-", 0) == 0)
            interrupts += c.count;
    EXPECT_EQ(interrupts, 20u);
    cost self;
    for (const auto &[name, c] : a.self) {
        EXPECT_EQ(name.rfind("rom ", 0), 0u) << name;
        self += c;
    }
    EXPECT_EQ(self, a.total);
}

} // namespace
