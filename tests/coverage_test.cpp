// Coverage in-process: the machine's observation of what it runs, the listings of the
// toolchains, the figures of a hand-worked program, and the files that lcov, genhtml and
// xmllint read back.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branches.h"
#include "coverage.h"
#include "listings.h"
#include "reports.h"
#include "session.h"
#include "setup.h"
#include "symbols.h"
#include "tally.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- The conditional instructions, opcode by opcode.

// Every unprefixed opcode that branches, with the F bit its condition
// tests and whether it goes when that bit is set; the other 231 do not.
struct conditional {
    unsigned op;
    branchkind kind;
    unsigned flag; // 0 for DJNZ, which tests B
    bool whenset;
};
const conditional conditionals[] = {
    {0x10, branchkind::djnz, 0, false},   {0x20, branchkind::jr, 0x40, false},
    {0x28, branchkind::jr, 0x40, true},   {0x30, branchkind::jr, 0x01, false},
    {0x38, branchkind::jr, 0x01, true},   {0xc0, branchkind::ret, 0x40, false},
    {0xc8, branchkind::ret, 0x40, true},  {0xd0, branchkind::ret, 0x01, false},
    {0xd8, branchkind::ret, 0x01, true},  {0xe0, branchkind::ret, 0x04, false},
    {0xe8, branchkind::ret, 0x04, true},  {0xf0, branchkind::ret, 0x80, false},
    {0xf8, branchkind::ret, 0x80, true},  {0xc2, branchkind::jp, 0x40, false},
    {0xca, branchkind::jp, 0x40, true},   {0xd2, branchkind::jp, 0x01, false},
    {0xda, branchkind::jp, 0x01, true},   {0xe2, branchkind::jp, 0x04, false},
    {0xea, branchkind::jp, 0x04, true},   {0xf2, branchkind::jp, 0x80, false},
    {0xfa, branchkind::jp, 0x80, true},   {0xc4, branchkind::call, 0x40, false},
    {0xcc, branchkind::call, 0x40, true}, {0xd4, branchkind::call, 0x01, false},
    {0xdc, branchkind::call, 0x01, true}, {0xe4, branchkind::call, 0x04, false},
    {0xec, branchkind::call, 0x04, true}, {0xf4, branchkind::call, 0x80, false},
    {0xfc, branchkind::call, 0x80, true},
};

TEST(Branches, EachConditionalOpcodeAndTheFlagItTests)
{
    static unsigned char mem[65536];
    for (unsigned op = 0; op < 256; ++op) {
        mem[0x8000] = static_cast<unsigned char>(op);
        const auto row = std::find_if(std::begin(conditionals), std::end(conditionals),
                                      [op](const conditional &c) { return c.op == op; });
        const branchkind kind = row == std::end(conditionals) ? branchkind::none : row->kind;
        EXPECT_EQ(branchat(mem, 0x8000), kind) << "opcode " << op;
        if (kind == branchkind::none || kind == branchkind::djnz)
            continue;
        // Every other flag set, then clear: only the one tested decides.
        EXPECT_EQ(branchgoes(mem, 0x8000, 0xff, 0), row->whenset) << "opcode " << op;
        EXPECT_EQ(branchgoes(mem, 0x8000, row->flag, 0), row->whenset) << "opcode " << op;
        EXPECT_EQ(branchgoes(mem, 0x8000, 0xff & ~row->flag, 0), !row->whenset) << "opcode " << op;
        EXPECT_EQ(branchgoes(mem, 0x8000, 0, 0), !row->whenset) << "opcode " << op;
    }
    // DJNZ loops unless B is 1; 0 is 256 turns.
    mem[0x8000] = 0x10;
    for (const auto &[b, goes] : {std::pair{1u, false}, {0u, true}, {2u, true}, {0xffu, true}})
        EXPECT_EQ(branchgoes(mem, 0x8000, 0, b), goes) << "B " << b;
    // A DD or FD before one runs with it; before DD, FD or ED it is an
    // instruction of its own; CB and ED tables have no branch; the opcode
    // after the last address is the first's.
    const struct {
        std::vector<unsigned char> bytes;
        unsigned at;
        branchkind kind;
    } prefixed[] = {{{0xdd, 0x20}, 0x8000, branchkind::jr},
                    {{0xfd, 0xc8}, 0x8000, branchkind::ret},
                    {{0xdd, 0xdd, 0x20}, 0x8000, branchkind::none},
                    {{0xfd, 0xed, 0x20}, 0x8000, branchkind::none},
                    {{0xed, 0x20}, 0x8000, branchkind::none},
                    {{0xcb, 0x20}, 0x8000, branchkind::none},
                    {{0xdd, 0xcb, 0x10}, 0x8000, branchkind::none},
                    {{0xdd}, 0xffff, branchkind::jr}};
    for (const auto &p : prefixed) {
        std::fill(mem, mem + sizeof mem, 0);
        mem[0] = 0x20;
        for (std::size_t i = 0; i < p.bytes.size(); ++i)
            mem[(p.at + i) & 0xffff] = p.bytes[i];
        EXPECT_EQ(branchat(mem, p.at), p.kind) << "at " << p.at << ", " << p.bytes.size();
    }
}

// ---- The observation of a run.

constexpr unsigned org = 0x8000;

// The addresses of tests/z80/covered.asm, as its list shows them.
constexpr unsigned count = 0x8000, next = 0x8007, jrnc = 0x800a, incc = 0x800c, djnz = 0x800e,
                   countret = 0x8010, never = 0x8011, start = 0x8014, ldia = 0x801c, halts = 0x8021,
                   tick = 0x8028, reti = 0x8032;

std::vector<unsigned char> program()
{
    const std::string bin = slurp(fs::path(Z80_BUILD_DIR) / "covered.bin");
    return {bin.begin(), bin.end()};
}

// A machine with covered.bin in RAM, its stack high, at T-state t of a frame.
void load(spectrum &zx, long t = callat)
{
    zx.poweron(nullptr, t);
    const std::vector<unsigned char> code = program();
    ASSERT_FALSE(code.empty());
    std::copy(code.begin(), code.end(), zx.mem + org);
    z80regs r = zx.regs();
    r.sp = 0xff00;
    r.pc = 0xfe00; // the return address of a call: a HALT, should the run go on
    r.iff1 = r.iff2 = false;
    zx.setregs(r);
    zx.mem[0xfe00] = 0x76;
}

// Calls the routine at addr of covered.bin as tavrik-test calls one,
// watched or not, the machine observed by t.
ran call(spectrum &zx, unsigned addr, observer *t, watcher *w = nullptr)
{
    load(zx);
    stops stop;
    EXPECT_TRUE(setup(zx, {}, {}, addr, &stop));
    zx.observe(t);
    records rec;
    rec.watch = w;
    const ran r = runsession(zx, {}, 10, stop, rec);
    zx.observe(nullptr);
    EXPECT_EQ(r.end, ran::returned);
    return r;
}

// A watcher that only steps, so that the session runs instruction by instruction.
struct stepper : watcher {
    stepped step(spectrum &zx) override
    {
        return zx.step();
    }
};

TEST(Observation, EachInstructionAtItsFirstByteAndHowEachBranchWent)
{
    static spectrum zx;
    static tally t;
    t.clear();
    const ran r = call(zx, count, &t);
    struct {
        unsigned addr;
        unsigned long long runs, went, fell;
    } const expected[] = {
        {count, 1, 0, 0},    {next, 5, 0, 0},  {next + 1, 5, 0, 0},
        {jrnc, 5, 3, 2},     {incc, 2, 0, 0},  {djnz, 5, 4, 1},
        {countret, 1, 0, 0}, {never, 0, 0, 0}, {count + 1, 0, 0, 0}, // within LD B,5
    };
    for (const auto &e : expected) {
        EXPECT_EQ(t[e.addr].runs, e.runs) << std::hex << e.addr;
        EXPECT_EQ(t[e.addr].went, e.went) << std::hex << e.addr;
        EXPECT_EQ(t[e.addr].fell, e.fell) << std::hex << e.addr;
    }
    // Every instruction the machine counts, at its address, with its T-states.
    unsigned long long runs = 0, tstates = 0;
    for (unsigned a = 0; a < 65536; ++a) {
        runs += t[a].runs;
        tstates += t[a].tstates;
    }
    EXPECT_EQ(runs, r.instructions);
    EXPECT_EQ(t[next].tstates, 5u * 7); // LD A,(HL) in upper RAM
    EXPECT_EQ(t[jrnc].tstates, 3u * 12 + 2 * 7);
    EXPECT_EQ(t[djnz].tstates, 4u * 13 + 8);
    EXPECT_EQ(tstates, 7u + 7 + 10 + 5 * (7 + 7 + 6) + 3 * 12 + 2 * 7 + 2 * 4 + 4 * 13 + 8 + 10);
}

TEST(Observation, InterruptsAndTheirRoutinesInFastFramesAsInSteps)
{
    // The interrupt routine and its interrupts, a halt once however long it
    // waits; a prefixed instruction at its prefix.
    static spectrum zx;
    static tally t;
    t.clear();
    call(zx, start, &t);
    EXPECT_EQ(t.interrupts, 3u);
    EXPECT_EQ(t.interrupttstates, 3u * 19); // IM 2's acknowledge
    EXPECT_EQ(t[tick].runs, 3u);
    EXPECT_EQ(t[reti].runs, 3u);
    for (unsigned h = halts; h < halts + 3; ++h)
        EXPECT_EQ(t[h].runs, 1u) << std::hex << h;
    EXPECT_EQ(t[ldia].runs, 1u);
    EXPECT_EQ(t[ldia + 1].runs, 0u);
    EXPECT_EQ(zx.mem[0x8039], 3) << "ticks";

    // Frames run at full speed, halted between interrupts, and the same
    // frames stepped one instruction at a time: the same tally.
    static tally fast, stepped;
    fast.clear();
    stepped.clear();
    for (tally *each : {&fast, &stepped}) {
        load(zx, 0);
        z80regs r = zx.regs();
        r.pc = start;
        zx.setregs(r);
        zx.observe(each);
        stepper s;
        records rec;
        rec.watch = each == &stepped ? &s : nullptr;
        runsession(zx, {}, 6, stops(), rec);
        zx.observe(nullptr);
    }
    EXPECT_EQ(fast.interrupts, stepped.interrupts);
    EXPECT_GE(fast.interrupts, 3u);
    for (unsigned a = 0; a < 65536; ++a) {
        ASSERT_EQ(fast[a].runs, stepped[a].runs) << std::hex << a;
        ASSERT_EQ(fast[a].tstates, stepped[a].tstates) << std::hex << a;
        ASSERT_EQ(fast[a].went, stepped[a].went) << std::hex << a;
    }
    EXPECT_EQ(fast[tick].runs, 3u);
}

TEST(Observation, AWatchedRunIsObservedAsAFastOne)
{
    static spectrum zx;
    static tally fast, watched;
    fast.clear();
    watched.clear();
    stepper s;
    call(zx, count, &fast);
    call(zx, count, &watched, &s);
    for (unsigned a = 0; a < 65536; ++a)
        ASSERT_EQ(fast[a].runs, watched[a].runs) << std::hex << a;
}

// ---- The listings.

// z80asm's list of a program with an include and a macro, as z80asm
// writes it for:
//   org 0x8000 / start: ld ix,1234 / include "inc.inc" / mac: macro arg /
//   ld e,arg / endm / mac 5 / data: defb 1,2,3,4,5 / jr nz,start
// inc.inc being "incl: nop" and "ret".
const char z80asmlist[] = "# File t.asm\n"
                          "0000\t\t\t        org 0x8000 \n"
                          "8000 dd 21 d2 04\tstart:  ld ix,1234 \n"
                          "8004\t\t\t        include \"inc.inc\" \n"
                          "8004 00\t\t\tincl:   nop \n"
                          "8005 c9\t\t\t        ret \n"
                          "# End of file inc.inc\n"
                          "8006\t\t\tmac:    macro arg \n"
                          "8006\t\t\t        ld e,arg \n"
                          "8006\t\t\t        endm \n"
                          "8006\t\t\t        mac 5 \n"
                          "8006 1e 05\t\t        ld e,5 \n"
                          "8008\t\t\t        endm \n"
                          "# End of macro mac\n"
                          "8008 01 02 03 04 05\tdata:   defb 1,2,3,4,5 \n"
                          "800d ..\t\t\t        defm \"hello world\" \n"
                          "8018 20 e6\t\t        JR NZ,start ; ld a,';' \n"
                          "801a 3e 3b\t\t\tld a,';' \n"
                          "# End of file t.asm\n"
                          "801c\n";

// SDCC's debug file of a C module and an assembler one, as sdcc --debug
// writes it for examples/c/hello.c (trimmed) with crt0.s assembled -y.
const char cdb[] = "M:hello\n"
                   "F:G$putchar$0_0$0({2}DF,SI:S),Z,0,0,0,0,0\n"
                   "L:A$hello$75:801A\n"
                   "L:C$hello.c$23$1_0$12:801A\n"
                   "L:C$hello.c$27$1_0$14:801A\n"
                   "L:G$putchar$0$0:801A\n"
                   "L:A$hello$79:801B\n"
                   "L:C$hello.c$29$1_0$14:801B\n"
                   "L:A$hello$80:801C\n"
                   "L:A$hello$84:8024\n"
                   "L:A$hello$102:802D\n"
                   "L:C$hello.c$30$1_0$14:802D\n"
                   "L:C$hello.c$31$1_0$14:802D\n"
                   "L:C$hello.c$31$1_0$14:802D\n"
                   "L:XG$putchar$0$0:802D\n"
                   "L:Fhello$__str_1$0_0$0:8041\n"
                   "L:A$crt0$47:804F\n"
                   "L:A$crt0$50:8050\n";

struct tied {
    unsigned addr;
    std::string source;
    unsigned long line;
    bool shares;
    bool operator==(const tied &o) const
    {
        return addr == o.addr && source == o.source && this->line == o.line && shares == o.shares;
    }
};
std::ostream &operator<<(std::ostream &o, const tied &l)
{
    return o << std::hex << l.addr << std::dec << " " << l.source << ":" << l.line
             << (l.shares ? " shares" : "");
}

std::vector<tied> linesof(const listings &l)
{
    std::vector<tied> out;
    for (const codeline &c : l.lines())
        out.push_back({c.addr, l.sources()[c.source], c.line, c.shares});
    return out;
}

class Listing : public ::testing::Test {
  protected:
    fs::path work;
    void SetUp() override
    {
        work = fs::temp_directory_path() /
               ("tavrik-listing-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override
    {
        fs::remove_all(work);
    }
};

TEST_F(Listing, EachToolchainsLinesAtTheirInstructions)
{
    // z80asm: instructions only, not data; an included file's lines from 1,
    // the includer's going on after it; a macro's expansion on the line
    // that uses it; a line in capitals; a ';' in quotes.
    listings z;
    ASSERT_TRUE(z.add("lists/t.lst", z80asmlist));
    EXPECT_EQ(linesof(z), (std::vector<tied>{{0x8000, "lists/t.asm", 2, false},
                                             {0x8004, "lists/inc.inc", 1, false},
                                             {0x8005, "lists/inc.inc", 2, false},
                                             {0x8006, "lists/t.asm", 7, false},
                                             {0x8018, "lists/t.asm", 10, false},
                                             {0x801a, "lists/t.asm", 11, false}}));
    EXPECT_EQ(z.files(), std::vector<std::string>{"lists/t.lst"});

    // SDCC: the assembler's lines, a module's source found beside the
    // debug file (crt0.s; hello.asm where neither is); a line of C holding
    // its module's instructions up to the next line of C's, and of two
    // that start at one address, the last, the first sharing it; a line of
    // another function there (a naked one's closing brace) none.
    std::ofstream(work / "crt0.s") << "";
    listings s;
    ASSERT_TRUE(s.add((work / "hello.cdb").string(), cdb));
    const std::string w = work.string() + "/";
    EXPECT_EQ(linesof(s), (std::vector<tied>{{0x801a, w + "hello.asm", 75, false},
                                             {0x801a, w + "hello.c", 27, false},
                                             {0x801b, w + "hello.asm", 79, false},
                                             {0x801b, w + "hello.c", 29, false},
                                             {0x801c, w + "hello.asm", 80, false},
                                             {0x801c, w + "hello.c", 29, false},
                                             {0x8024, w + "hello.asm", 84, false},
                                             {0x8024, w + "hello.c", 29, false},
                                             {0x802d, w + "hello.asm", 102, false},
                                             {0x802d, w + "hello.c", 30, true},
                                             {0x802d, w + "hello.c", 31, false},
                                             {0x804f, w + "crt0.s", 47, false},
                                             {0x8050, w + "crt0.s", 50, false}}));

    // GNU as: the line table of a program of two sources, the second
    // including a file, as z80-unknown-coff-objdump -G shows it (a NOP's
    // line is not in it).
    listings g;
    ASSERT_TRUE(g.read(FIXTURE_DIR "/coverage/lines.coff"));
    const std::vector<tied> got = linesof(g);
    const std::string f = FIXTURE_DIR "/coverage/";
    std::vector<tied> want;
    const unsigned hello[][2] = {{0x8000, 10}, {0x8002, 11}, {0x8005, 12}, {0x8008, 13},
                                 {0x800a, 14}, {0x800b, 15}, {0x800c, 16}, {0x800d, 17},
                                 {0x800e, 18}, {0x800f, 19}, {0x8010, 20}, {0x8011, 21},
                                 {0x8013, 22}};
    for (const auto &h : hello)
        want.push_back({h[0], f + "hello.s", h[1], false});
    want.push_back({0x802a, f + "two.s", 3, false});
    want.push_back({0x802c, f + "part.inc", 1, false});
    want.push_back({0x802d, f + "part.inc", 2, false});
    want.push_back({0x802f, f + "two.s", 5, false});
    EXPECT_EQ(got, want);
}

TEST_F(Listing, OneListingTwiceOrTwoThatAgreeAreOne)
{
    listings l;
    ASSERT_TRUE(l.add("t.lst", z80asmlist));
    ASSERT_TRUE(l.add("t.lst", z80asmlist));
    EXPECT_EQ(l.lines().size(), 6u);
    // A listing of another part of memory adds its lines.
    ASSERT_TRUE(l.add("u/m.cdb", "M:m\nL:A$m$3:9018\n"));
    EXPECT_EQ(l.lines().size(), 7u);
    EXPECT_EQ(l.sources().size(), 3u);
    const auto [first, last] = l.at(0x9018);
    ASSERT_EQ(last - first, 1);
    EXPECT_EQ(l.sources()[first->source], "u/m.asm");
}

TEST_F(Listing, RefusedWithTheFileTheLineAndWhy)
{
    const std::string list = z80asmlist;
    const auto changed = [&](const char *from, const std::string &to) {
        std::string s = list;
        s.replace(s.find(from), std::strlen(from), to);
        return s;
    };
    const struct {
        const char *what;
        std::vector<std::string> files; // read in turn, the last refused
        std::string message;
    } refused[] = {
        {"an address in the ROM",
         {changed("8018 20 e6", "3fff 20 e6")},
         "t.lst:17: t.asm:10 is at 0x3FFF, in the ROM; a listing covers a program in RAM, 16384 "
         "to 65535"},
        {"an address past 65535",
         {"M:m\nL:A$m$3:10000\n"},
         "t.lst:2: m.asm:3 is at 0x10000, past 65535, the top of memory"},
        {"two listings that tie one address to two lines",
         {list, changed("8018 20 e6", "8018\t\t\t \n8018 20 e6")},
         "t.lst:18: it ties 0x8018 to t.asm:11, and first.lst:17 to t.asm:10: two listings of "
         "two programs at one address"},
        {"two listings that tie one address to two sources",
         {list, changed("# File t.asm", "# File u.asm").replace(list.rfind("t.asm"), 5, "u.asm")},
         "t.lst:3: it ties 0x8000 to u.asm:2, and first.lst:3 to t.asm:2: two listings of two "
         "programs at one address"},
        {"none of the formats",
         {"loop:\tequ $8003\n"},
         "t.lst: not a listing of z80asm's list file (--list), SDCC's debug file (--debug) or a "
         "COFF program of GNU as (-g)"},
        {"nothing at all",
         {""},
         "t.lst: not a listing of z80asm's list file (--list), SDCC's "
         "debug file (--debug) or a COFF program of GNU as (-g)"},
        {"a line of no list",
         {changed("8005 c9\t\t\t", "8005 c9  ")},
         "t.lst:6: not a line of z80asm's list file: 8005 c9          ret "},
        {"a list cut short",
         {list.substr(0, list.find("# End of file t.asm"))},
         "t.lst: it ends within t.asm, which z80asm's list ends with # End of file"},
        {"an include's end for another file",
         {changed("# End of file inc.inc", "# End of file other.inc")},
         "t.lst:7: not a line of z80asm's list file: # End of file other.inc"},
        {"a record of no debug file",
         {"M:hello\nL:C$hello.c$x$1_0$14:801B\n"},
         "t.lst:2: not a line of SDCC's debug file: L:C$hello.c$x$1_0$14:801B"},
        {"a line that is no record",
         {"M:hello\nhello\n"},
         "t.lst:2: not a line of SDCC's debug file: hello"},
        {"a COFF program without line numbers",
         {slurp(FIXTURE_DIR "/coverage/nolines.coff")},
         "t.lst: it has no line numbers: assemble its sources with z80-unknown-coff-as -g"},
        {"a COFF program cut short",
         {slurp(FIXTURE_DIR "/coverage/lines.coff").substr(0, 300)},
         "t.lst: a COFF file cut short"},
        {"a line whose tabs end short of column 24",
         {changed("8005 c9\t\t\t", "8005 c9\t\t")},
         "t.lst:6: not a line of z80asm's list file: 8005 c9\t\t        ret "},
        {"a long line, shown up to its 60th character",
         {changed("8005 c9\t\t\t        ret", "8005 c9  " + std::string(60, 'x'))},
         "t.lst:6: not a line of z80asm's list file: 8005 c9  " + std::string(51, 'x') + "..."},
        {"a line number of ten digits",
         {"M:m\nL:A$m$1000000000:9000\n"},
         "t.lst:2: not a line of SDCC's debug file: L:A$m$1000000000:9000"},
    };
    listings nine;
    EXPECT_TRUE(nine.add("t.lst", "M:m\nL:A$m$999999999:9000\n")) << "nine digits are a line";
    for (const auto &r : refused) {
        listings l;
        for (std::size_t i = 0; i + 1 < r.files.size(); ++i)
            ASSERT_TRUE(l.add("first.lst", r.files[i])) << r.what;
        const std::size_t had = l.lines().size();
        const result got = l.add("t.lst", r.files.back());
        EXPECT_FALSE(got) << r.what;
        EXPECT_EQ(got.message(), r.message) << r.what;
        EXPECT_EQ(l.lines().size(), had) << r.what << ": the listings are as they were";
        EXPECT_EQ(l.files().size(), r.files.size() - 1) << r.what;
    }
}

// Each of the Z80's instructions, as z80asm lists it in any case, is a
// line of code, and each of its words of data none.
TEST_F(Listing, EachInstructionsWordIsALineOfCode)
{
    const char *const instructions[] = {
        "adc",  "add",  "and", "bit",  "call", "ccf",  "cp",   "cpd",  "cpdr", "cpi",
        "cpir", "cpl",  "daa", "dec",  "di",   "djnz", "ei",   "ex",   "exx",  "halt",
        "im",   "in",   "inc", "ind",  "indr", "ini",  "inir", "jp",   "jr",   "ld",
        "ldd",  "lddr", "ldi", "ldir", "neg",  "nop",  "or",   "otdr", "otir", "out",
        "outd", "outi", "pop", "push", "res",  "ret",  "reti", "retn", "rl",   "rla",
        "rlc",  "rlca", "rld", "rr",   "rra",  "rrc",  "rrca", "rrd",  "rst",  "sbc",
        "scf",  "set",  "sla", "sli",  "sll",  "sra",  "srl",  "sub",  "xor"};
    const char *const data[] = {"defb", "defw", "defm", "defs", "db", "dw", "ds"};
    std::string list = "# File t.asm\n";
    unsigned addr = 0x8000;
    const auto hex = [](unsigned a) {
        char at[8];
        std::snprintf(at, sizeof at, "%04x", a);
        return std::string(at);
    };
    const auto line = [&](const std::string &word) {
        list += hex(addr++) + " 00\t\t\t        " + word + " \n";
    };
    for (const char *i : instructions) {
        std::string upper = i;
        for (char &c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        line(i);
        line(upper);
    }
    for (const char *d : data)
        line(d);
    list += "# End of file t.asm\n" + hex(addr) + "\n";
    listings l;
    const result read = l.add("t.lst", list);
    ASSERT_TRUE(read) << read.message();
    std::vector<unsigned long> got, want;
    for (const codeline &c : l.lines())
        got.push_back(c.line);
    for (unsigned long n = 1; n <= 2 * std::size(instructions); ++n)
        want.push_back(n);
    EXPECT_EQ(got, want);
}

TEST_F(Listing, ReadFromDiskOrRefusedWithTheSystemsReason)
{
    listings l;
    std::ofstream(work / "t.lst") << z80asmlist;
    ASSERT_TRUE(l.read((work / "t.lst").c_str()));
    EXPECT_EQ(l.sources()[0], (work / "t.asm").string());
    for (const auto &[name, why] :
         {std::pair{work / "missing.lst", std::string("No such file or directory")},
          {work, "it is a folder, not a file"},
          {fs::path("/dev/zero"), "it is a device, not a file"}}) {
        const result r = l.read(name.c_str());
        EXPECT_EQ(r.message(), name.string() + ": " + why);
    }
}

// ---- The figures of covered.asm, and the files they are written to.

// covered.asm's figures once count and start have been called: its list
// and its symbols (z80asm's or pasmo's, as the tests were built with).
class Covered : public Listing {
  protected:
    static spectrum zx;
    static tally t;
    unsigned char mem[65536] = {};
    listings list;
    symboltable names;

    void SetUp() override
    {
        Listing::SetUp();
        t.clear();
        call(zx, count, &t);
        call(zx, start, &t);
        load(zx);
        std::copy(zx.mem, zx.mem + sizeof mem, mem);
        fs::copy_file(FIXTURE_DIR "/coverage/covered.lst", work / "covered.lst");
        fs::copy_file(fs::path(Z80_SOURCE_DIR) / "covered.asm", work / "covered.asm");
        ASSERT_TRUE(list.read((work / "covered.lst").c_str()));
        ASSERT_TRUE(names.read(Z80_BUILD_DIR "/covered.sym"));
    }

    // Runs a program in the work folder: its status, its output and errors together.
    std::pair<int, std::string> sh(const std::string &command)
    {
        const std::string full = "cd '" + work.string() + "' && " + command + " 2>&1";
        std::FILE *p = ::popen(full.c_str(), "r");
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        const int status = ::pclose(p);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
};
spectrum Covered::zx;
tally Covered::t;

TEST_F(Covered, TheTracefileOfTheHandWorkedCounts)
{
    coverage c;
    c.add(t, list, names, mem);
    const std::string path = (work / "covered.asm").string();
    EXPECT_EQ(lcovtracefile(c),
              "TN:\n"
              "SF:" +
                  path +
                  "\n"
                  "FN:8,count\n"
                  "FN:11,next\n"
                  "FN:15,big\n"
                  "FN:19,never\n"
                  "FN:22,start\n"
                  "FN:35,tick\n"
                  "FNDA:1,count\n"
                  "FNDA:5,next\n"
                  "FNDA:5,big\n"
                  "FNDA:0,never\n"
                  "FNDA:1,start\n"
                  "FNDA:3,tick\n"
                  "FNF:6\n"
                  "FNH:5\n"
                  "BRDA:13,0,0,3\n"
                  "BRDA:13,0,1,2\n"
                  "BRDA:16,0,0,4\n"
                  "BRDA:16,0,1,1\n"
                  "BRF:4\n"
                  "BRH:4\n"
                  "DA:8,1\nDA:9,1\nDA:10,1\nDA:11,5\nDA:12,5\nDA:13,5\nDA:14,2\n"
                  "DA:15,5\nDA:16,5\nDA:17,1\n"
                  "DA:19,0\nDA:20,0\n"
                  "DA:22,1\nDA:23,1\nDA:24,1\nDA:25,1\nDA:26,1\nDA:27,1\nDA:28,1\n"
                  "DA:29,1\nDA:30,1\nDA:31,1\nDA:32,1\nDA:33,1\n"
                  "DA:35,3\nDA:36,3\nDA:37,3\nDA:38,3\nDA:39,3\nDA:40,3\nDA:41,3\n"
                  "LF:31\n"
                  "LH:29\n"
                  "end_of_record\n");
    // A second program of the same source adds its figures, and a
    // conditional instruction that never ran is "-".
    static tally once;
    once.clear();
    call(zx, never, &once);
    c.add(once, list, names, mem);
    coverage n;
    n.add(once, list, names, mem);
    const std::string both = lcovtracefile(c), alone = lcovtracefile(n);
    for (const char *l : {"FNDA:1,never\n", "FNDA:1,count\n", "BRDA:13,0,0,3\n", "DA:19,1\n",
                          "DA:11,5\n", "LH:31\n"})
        EXPECT_NE(both.find(l), std::string::npos) << l;
    for (const char *l : {"BRDA:13,0,0,-\n", "BRDA:13,0,1,-\n", "BRH:0\n", "DA:19,1\n", "LH:2\n"})
        EXPECT_NE(alone.find(l), std::string::npos) << l;
}

TEST_F(Covered, WithoutAListingCoverageIsByRoutine)
{
    coverage c;
    c.add(t, listings(), names, mem);
    ASSERT_EQ(c.sources().size(), 1u);
    const sourcecount &s = c.sources()[0];
    EXPECT_EQ(s.path, Z80_BUILD_DIR "/covered.sym");
    // Each label in RAM a routine up to the next: the data's, values and
    // ticks, among them, never run; next's loop 5 times.
    std::vector<std::pair<std::string, unsigned long long>> routines, lines;
    for (const routinecount &r : s.routines)
        routines.push_back({r.name, r.hits});
    for (const linecount &l : s.lines)
        lines.push_back({names.symbols()[l.line - 1].name, l.hits});
    std::sort(routines.begin(), routines.end());
    std::sort(lines.begin(), lines.end());
    const std::vector<std::pair<std::string, unsigned long long>> want = {
        {"big", 5},   {"count", 1}, {"never", 0}, {"next", 5},
        {"start", 1}, {"tick", 3},  {"ticks", 0}, {"values", 0}};
    EXPECT_EQ(routines, want);
    EXPECT_EQ(lines, want);
    EXPECT_TRUE(s.lines[0].branches.empty());
}

// A source's name holds what a folder's name may, a line end too, which
// would end its SF line in the tracefile: each control character is '?',
// as the profile shows it, and every line stays a record's.
TEST_F(Covered, ATracefilesNamesStayOnTheirLines)
{
    const fs::path odd = work / "new\nline\x01";
    fs::create_directory(odd);
    fs::copy_file(work / "covered.lst", odd / "covered.lst");
    listings l;
    ASSERT_TRUE(l.read((odd / "covered.lst").c_str()));
    coverage c;
    c.add(t, l, names, mem);
    const std::string info = lcovtracefile(c);
    EXPECT_NE(info.find("\nSF:" + work.string() + "/new?line?/covered.asm\n"), std::string::npos)
        << info;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line == "end_of_record" || line.find(':') != std::string::npos) << line;
}

TEST_F(Covered, GenhtmlAndLcovReadTheTracefile)
{
    coverage c;
    c.add(t, list, names, mem);
    std::ofstream(work / "covered.info") << lcovtracefile(c);
    const auto [status, out] = sh(GENHTML " --branch-coverage -o html covered.info");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(work / "html" / "index.html"));
    const auto [sumstatus, summary] =
        sh(LCOV " --summary covered.info --rc lcov_branch_coverage=1");
    EXPECT_EQ(sumstatus, 0) << summary;
    for (const char *l :
         {"lines......: 93.5% (29 of 31 lines)", "functions..: 83.3% (5 of 6 functions)",
          "branches...: 100.0% (4 of 4 branches)"})
        EXPECT_NE(summary.find(l), std::string::npos) << summary;
}

TEST_F(Covered, CoberturaIsValidAgainstItsDtdWithTheSameFigures)
{
    coverage c;
    c.add(t, list, names, mem);
    std::ofstream(work / "covered.xml")
        << coberturaxml(c, work.string(), "tavrik 1.0.0", 1700000000);
    // Validated against the DTD the file names, Cobertura's coverage-04.dtd
    // as the Cobertura project publishes it, found through a catalog.
    std::ofstream(work / "catalog.xml")
        << "<?xml version=\"1.0\"?>\n"
           "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
           "  <system systemId=\"http://cobertura.sourceforge.net/xml/coverage-04.dtd\"\n"
           "          uri=\"file://" FIXTURE_DIR "/coverage/coverage-04.dtd\"/>\n"
           "</catalog>\n";
    const auto [status, out] =
        sh("XML_CATALOG_FILES=catalog.xml " XMLLINT " --noout --nonet --valid covered.xml");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    const std::string xml = slurp(work / "covered.xml");
    const std::string folder = work.string();
    for (const std::string &want :
         {std::string("<coverage line-rate=\"0.9355\" branch-rate=\"1.0000\" lines-covered=\"29\" "
                      "lines-valid=\"31\" branches-covered=\"4\" branches-valid=\"4\" "
                      "complexity=\"0\" version=\"tavrik 1.0.0\" timestamp=\"1700000000\">"),
          "<source>" + folder + "</source>",
          "<package name=\"" + folder + "\" line-rate=\"0.9355\" branch-rate=\"1.0000\"",
          "<class name=\"covered.asm\" filename=\"" + folder + "/covered.asm\"",
          std::string("<method name=\"never\" signature=\"\" line-rate=\"0.0000\" "
                      "branch-rate=\"1.0000\" complexity=\"0\">\n"
                      "              <lines>\n"
                      "                <line number=\"19\" hits=\"0\" branch=\"false\"/>\n"
                      "                <line number=\"20\" hits=\"0\" branch=\"false\"/>\n"
                      "              </lines>"),
          std::string("<line number=\"13\" hits=\"5\" branch=\"true\" "
                      "condition-coverage=\"100% (2/2)\">\n"
                      "              <conditions>\n"
                      "                <condition number=\"0\" type=\"jump\" coverage=\"100%\"/>"),
          std::string("<line number=\"14\" hits=\"2\" branch=\"false\"/>")})
        EXPECT_NE(xml.find(want), std::string::npos) << want << "\n" << xml;
}

// A folder's name that is no UTF-8, or holds a control character or XML's
// own, is made text XML holds, as the JUnit report makes its names.
TEST_F(Covered, CoberturaHoldsOnlyTextXmlReads)
{
    coverage c;
    c.add(t, list, names, mem);
    std::ofstream(work / "odd.xml")
        << coberturaxml(c, "/src/\xff\x01<&\"'", "tavrik 1.0.0", 1700000000);
    const auto [status, out] = sh(XMLLINT " --noout --nonet odd.xml");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(slurp(work / "odd.xml")
                  .find("<source>/src/\xef\xbf\xbd\xef\xbf\xbd&lt;&amp;&quot;&apos;</source>"),
              std::string::npos);
}

} // namespace
