// tavrik-test as a user runs it: a cases file right, and with one thing wrong; files it cannot use;
// its reports read back.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "failure.h"
#include "harness.h"
#include "picture.h"
#include "report.h"

namespace {

const std::string rom = OPENSE_ROM;

// A cases file whose tests all pass on calc.sna (examples/calc.asm in a
// bare template) and hello.sna (examples/hello.asm in a started one), with
// the symbol files their assembler wrote.
const std::string right = R"(snapshot = "calc.sna"
symbols = ["calc.sym", "hello.sym"]

[[test]]
name = "addhl adds DE to HL"
call = "addhl"
set = { HL = 1000, DE = 234 }
expect = { HL = 1234, D = 0, E = 234 }
tstates = { exact = 21 }

[[test]]
name = "store # puts <HL> at result & \"result+1\""
call = "store"
set = { HL = 0x04D2 }
peek = [{ at = "result", bytes = [0xD2, 0x04] }]
tstates = { max = 26 }

[[test]]
name = "hello prints its line"
snapshot = "hello.sna"
until = "wait"
text = "Hello from tavrik!"
png = "hello.png"
)";

// right with every from replaced by to (each must be there).
std::string with(std::string text, const std::vector<std::pair<std::string, std::string>> &edits)
{
    for (const auto &[from, to] : edits) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// TAP read back: the plan, each test's line, the comments, the last of
// them the sum of the tests; false with a message at the first line out of
// its place.
struct tap {
    unsigned long plan = 0;
    std::vector<std::pair<bool, std::string>> tests; // passed, name as written
    std::vector<std::string> comments, yaml;         // yaml: each failed test's block
};
::testing::AssertionResult readtap(const std::string &out, tap *t)
{
    std::istringstream in(out);
    std::string line;
    if (!std::getline(in, line) || line != "TAP version 13")
        return ::testing::AssertionFailure() << "no version line: " << line;
    if (!std::getline(in, line) || line.rfind("1..", 0) != 0)
        return ::testing::AssertionFailure() << "no plan: " << line;
    t->plan = std::stoul(line.substr(3));
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) {
            t->comments.push_back(line.substr(2));
            continue;
        }
        const bool ok = line.rfind("ok ", 0) == 0;
        if (!ok && line.rfind("not ok ", 0) != 0)
            return ::testing::AssertionFailure() << "not a test's line: " << line;
        const std::string number = std::to_string(t->tests.size() + 1) + " - ";
        const std::string rest = line.substr(ok ? 3 : 7);
        if (rest.rfind(number, 0) != 0)
            return ::testing::AssertionFailure() << "not numbered in turn: " << line;
        t->tests.push_back({ok, rest.substr(number.size())});
        if (ok)
            continue;
        std::string block;
        if (!std::getline(in, line) || line != "  ---")
            return ::testing::AssertionFailure() << "a failed test without its YAML: " << line;
        while (std::getline(in, line) && line != "  ...") {
            if (line.rfind("  ", 0) != 0)
                return ::testing::AssertionFailure() << "YAML not indented: " << line;
            block += line.substr(2) + "\n";
        }
        if (line != "  ...")
            return ::testing::AssertionFailure() << "a YAML block without its end";
        t->yaml.push_back(block);
    }
    if (t->tests.size() != t->plan)
        return ::testing::AssertionFailure()
               << "the plan is " << t->plan << ", and " << t->tests.size() << " tests ran";
    const auto failed = static_cast<unsigned long>(std::count_if(
        t->tests.begin(), t->tests.end(), [](const auto &test) { return !test.first; }));
    const std::string sum =
        std::to_string(t->plan - failed) + " passed, " + std::to_string(failed) + " failed";
    const std::size_t last = out.rfind('\n', out.size() - 2) + 1; // 0 for none before
    if (out.back() != '\n' || out.compare(last, 2 + sum.size(), "# " + sum) != 0)
        return ::testing::AssertionFailure() << "the last line is not the sum, " << sum;
    return ::testing::AssertionSuccess();
}

// The checks a failed test's YAML block names, in its order.
std::vector<std::string> checksof(const std::string &yaml)
{
    std::vector<std::string> checks;
    std::istringstream in(yaml);
    const std::string check = "  - check: \"";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(check, 0) == 0)
            checks.push_back(line.substr(check.size(), line.size() - check.size() - 1));
    return checks;
}

// A folder for the reports, read back by xmllint.
class Reports : public Folder {
  protected:
    // What an XPath expression gives of the JUnit file, as xmllint reads it.
    std::string xpath(const std::string &file, const std::string &expr)
    {
        const outcome o = exec(XMLLINT, {"--xpath", expr, file});
        EXPECT_EQ(o.status, 0) << o.err;
        return o.out.substr(0, o.out.size() - (!o.out.empty() && o.out.back() == '\n'));
    }
};

class Cases : public Reports {
  protected:
    void SetUp() override
    {
        Reports::SetUp();
        link({"--bare", "--start", "32768"}, "calc");
        link({"--rom", rom, "--start", "32768"}, "hello");
        // The screen once hello has printed and waits, as 10 frames leave
        // it, which a test that runs until it waits sees.
        const outcome o =
            exec(RUN_PATH, {"--rom", rom, "-n", "10", "--png", "hello.png", "hello.sna"});
        ASSERT_EQ(o.status, 0) << o.err;
        // The same screen with the cell at row 12, column 16 black.
        const outcome other = exec(RUN_PATH, {"--rom", rom, "-n", "10", "--poke", "22928,0",
                                              "--png", "other.png", "hello.sna"});
        ASSERT_EQ(other.status, 0) << other.err;
        // calc's screen once store has run, with one pixel more: the top
        // left of the screen's.
        const outcome one =
            exec(RUN_PATH, {"--rom", rom, "--symbols", "calc.sym", "--call", "store", "--poke",
                            "16384,128", "--png", "one.png", "calc.sna"});
        ASSERT_EQ(one.status, 0) << one.err;
    }

    // The program name (in Z80_BUILD_DIR, with its symbol file) linked at
    // 32768 into the template of the tavrik-template arguments args.
    void link(std::vector<std::string> args, const std::string &name)
    {
        args.insert(args.begin(), "--force");
        const outcome t = exec(TEMPLATE_PATH, args);
        ASSERT_EQ(t.status, 0) << t.err;
        for (const char *ext : {".bin", ".sym"})
            fs::copy_file(fs::path(Z80_BUILD_DIR) / (name + ext), work / (name + ext),
                          fs::copy_options::overwrite_existing);
        ASSERT_EQ(run({name + ".bin", "32768"}).status, 0);
        fs::remove(work / "image.sna");
    }

    outcome tavriktest(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", rom});
        return exec(TEST_PATH, args);
    }
};

TEST_F(Cases, TheRightFilePassesAndReportsEachTest)
{
    put("cases.toml", right);
    const outcome o = tavriktest({"--junit", "report.xml", "cases.toml"});
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.tests.size(), 3u);
    EXPECT_EQ(t.tests[0], std::make_pair(true, std::string("addhl adds DE to HL")));
    // A '#' would start a directive; XML's own characters are escaped.
    EXPECT_EQ(t.tests[1].second, "store \\# puts <HL> at result & \"result+1\"");
    EXPECT_EQ(xpath("report.xml", "count(//testsuite[@name='cases.toml']/testcase)"), "3");
    EXPECT_EQ(xpath("report.xml", "count(//failure)"), "0");
    EXPECT_EQ(xpath("report.xml", "string(//testcase[2]/@name)"),
              "store # puts <HL> at result & \"result+1\"");
}

// Each file has one thing wrong, which its test fails with; the others pass.
TEST_F(Cases, OneThingWrongFailsWithItsMessage)
{
    const char *store = "store \\# puts <HL> at result & \"result+1\"";
    const struct {
        std::string from, to;
        const char *test, *message;
    } cases[] = {
        {"HL = 1234,", "HL = 1235,", "addhl adds DE to HL",
         "HL is 0x04D2 (1234), expected 0x04D3 (1235)"},
        {", E = 234 }", ", E = 233 }", "addhl adds DE to HL",
         "E is 0xEA (234), expected 0xE9 (233)"},
        {"[0xD2, 0x04]", "[0xD2, 0x05]", store,
         "the byte at 0x8017 (result+1) is 0x04 (4), expected 0x05 (5)"},
        {"[0xD2, 0x04]", "[0xD3, 0x05]", store,
         "the byte at 0x8016 (result) is 0xD2 (210), expected 0xD3 (211) (and 1 more)"},
        {"exact = 21", "exact = 20", "addhl adds DE to HL", "the run took 21 T-states, not 20"},
        {"max = 26", "max = 25", store, "the run took 26 T-states, 1 over its 25"},
        {"text = \"Hello from tavrik!\"", "text = \"Hello from tavrik\"", "hello prints its line",
         "no row of the screen is the text expected"},
        {"text = \"Hello from tavrik!\"", "text = [\"\", \"Hello from tavrik!\"]",
         "hello prints its line", "no rows of the screen in a row are the 2 rows expected"},
        {"hello.png", "other.png", "hello prints its line",
         "64 pixels differ from other.png, the first at x 160, y 120; other.diff.png shows them, "
         "other.found.png the screen found"},
        {"max = 26 }", "max = 26 }\npng = \"one.png\"", store,
         "1 pixel differs from one.png, the first at x 32, y 24; one.diff.png shows them, "
         "one.found.png the screen found"},
        {"until = \"wait\"", "until = \"wait+1\"\nframes = 2", "hello prints its line",
         "the program did not reach 0x8014 (wait+1): the stop was not reached in 2 "
         "frames"},
        {"until = \"wait\"", "until = \"wait+1\"\nframes = 1", "hello prints its line",
         "the program did not reach 0x8014 (wait+1): the stop was not reached in 1 frame"},
        // until_halt stops at a HALT with interrupts off only: hello's loop
        // never halts, and a loop of HALT with them on halts again and again.
        {"until = \"wait\"", "until_halt = true\nframes = 2", "hello prints its line",
         "the program did not halt with interrupts off: the stop was not reached in 2 frames"},
        {"until = \"wait\"",
         "until_halt = true\nframes = 2\nset = { PC = 0x9000 }\npoke = [{ at = 0x9000, bytes = "
         "[0x76, 0x18, 0xFD] }]",
         "hello prints its line",
         "the program halted with interrupts on, not off: the stop was not reached in 2 frames"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        put("cases.toml", with(right, {{c.from, c.to}}));
        const outcome o = tavriktest({"--junit", "report.xml", "cases.toml"});
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 1);
        tap t;
        ASSERT_TRUE(readtap(o.out, &t)) << o.out;
        ASSERT_EQ(t.yaml.size(), 1u) << o.out;
        for (const auto &[passed, name] : t.tests)
            EXPECT_EQ(passed, name != c.test) << name;
        EXPECT_EQ(t.yaml[0].substr(0, t.yaml[0].find('\n')),
                  std::string("message: \"") + c.message + "\"");
        EXPECT_NE(t.yaml[0].find("registers: \"PC="), std::string::npos) << t.yaml[0];
        // The same text in the JUnit file, which stays after the failed run.
        EXPECT_EQ(xpath("report.xml", "count(//failure)"), "1");
        EXPECT_EQ(xpath("report.xml", "string(//failure)"), t.yaml[0]);
    }
    // The pictures the last failure saved, read back: the difference, the
    // pixels that differ orange and the others as expected but dimmed to a
    // quarter, and the screen found, which is hello's.
    static unsigned char diff[picturelen], found[picturelen], expected[picturelen],
        screen[picturelen];
    for (const auto &[name, rgb] :
         {std::make_pair("other.diff.png", diff), std::make_pair("other.found.png", found),
          std::make_pair("other.png", expected), std::make_pair("hello.png", screen)}) {
        const result r = readpicture((work / name).c_str(), rgb);
        ASSERT_TRUE(r) << r.message();
    }
    const auto pixel = [](const unsigned char *rgb, unsigned x, unsigned y) {
        const unsigned char *p = rgb + 3 * (std::size_t{y} * picturew + x);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(diff, 160, 120), (std::vector<int>{0xff, 0x80, 0}));
    for (const auto &[x, y] : {std::make_pair(0u, 0u), std::make_pair(159u, 120u)})
        EXPECT_EQ(pixel(diff, x, y),
                  (std::vector<int>{pixel(expected, x, y)[0] / 4, pixel(expected, x, y)[1] / 4,
                                    pixel(expected, x, y)[2] / 4}));
    EXPECT_TRUE(std::equal(found, found + picturelen, screen));
}

// A picture is the screen as the run left it: after a stop within a frame,
// memory and the border as they stand, though the beam has not drawn them
// (a call starts after the interrupt, above the screen), FLASH in the
// frame's phase. A failure saves the screen found beside its difference,
// which makes the picture a test expects.
TEST_F(Cases, APictureIsTheScreenAsTheRunLeftIt)
{
    std::string row = "40";
    for (int i = 1; i < 32; ++i)
        row += ",40";
    // paint of A = 0x28 colours the top row's 32 cells: the same screen as
    // poked before a frame that the beam draws whole.
    ASSERT_EQ(exec(RUN_PATH, {"--rom", rom, "-n", "1", "--poke", "22528," + row, "--png",
                              "paint.png", "calc.sna"})
                  .status,
              0);
    // LD B,24; HALT; DJNZ $-1; RET returns 24 interrupts later, in the
    // frames where a flash cell shows its ink and paper swapped.
    const std::string waits = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [6, 24, 0x76, 0x10, "
                              "0xFD, 0xC9] }, { at = 22528, bytes = [0xB8] }]\n";
    ASSERT_EQ(
        exec(RUN_PATH, {"--rom", rom, "--call", "0x9000", "--poke", "0x9000,6,24,0x76,16,0xFD,0xC9",
                        "--poke", "22528,0xB8", "--png", "flash.png", "hello.sna"})
            .status,
        0);
    // A flash cell of white paper, its bitmap blank, at the top left of
    // calc's screen, which shows white in the phase of frames 0 to 15 and
    // black in that of 16 to 31; and a routine that returns where its BC
    // loop and NOPs take it (LD BC,N; DEC BC; LD A,B; OR C; JR NZ,$-4; NOP...;
    // RET: 26 N + 15 + 4 a NOP). A frame ends with the instruction that runs
    // past its end: 1117952 T-states from the call, at T-state 256 of frame 0,
    // to the end of frame 15.
    for (const auto &[cell, name] :
         {std::make_pair(56, "white.png"), std::make_pair(0, "black.png")})
        ASSERT_EQ(exec(RUN_PATH, {"--rom", rom, "-n", "1", "--poke",
                                  "22528," + std::to_string(cell), "--png", name, "calc.sna"})
                      .status,
                  0);
    const auto returns = [](unsigned bc, int nops, unsigned long tstates) {
        std::string code = "1, " + std::to_string(bc & 0xff) + ", " + std::to_string(bc >> 8) +
                           ", 0x0B, 0x78, 0xB1, 0x20, 0xFB";
        for (int i = 0; i < nops; ++i)
            code += ", 0";
        return "call = 0x9000\npoke = [{ at = 0x9000, bytes = [" + code +
               ", 0xC9] }, { at = 22528, bytes = [0xB8] }]\ntstates = { exact = " +
               std::to_string(tstates) + " }\n";
    };
    const std::string paint = "snapshot = \"calc.sna\"\nsymbols = \"calc.sym\"\n[[test]]\n";
    const struct {
        std::string test;
        const char *message; // "" for a test that passes
    } cases[] = {
        {"call = \"paint\"\nset = { A = 0x28 }\npng = \"paint.png\"\n", ""},
        {"until = \"paintnext+4\"\nset = { PC = \"paint\", A = 0x28 }\npng = \"paint.png\"\n", ""},
        {"call = \"addhl\"\npng = \"paint.png\"\n",
         "2048 pixels differ from paint.png, the first at x 32, y 24; paint.diff.png shows them, "
         "paint.found.png the screen found"},
        {"call = \"paint\"\nset = { A = 0x10 }\npng = \"paint.png\"\n",
         "2048 pixels differ from paint.png, the first at x 32, y 24; paint.diff.png shows them, "
         "paint.found.png the screen found"},
        {"snapshot = \"hello.sna\"\n" + waits + "png = \"flash.png\"\n", ""},
        // The RET that ends frame 15 ran in its phase; the one after it
        // runs in frame 16's; one 17 T-states before its end, in 15's.
        {returns(42997, 6, 1117961) + "png = \"white.png\"\n", ""},
        {returns(42997, 7, 1117965) + "png = \"black.png\"\n", ""},
        {returns(42996, 6, 1117935) + "png = \"white.png\"\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        put("cases.toml", paint + "name = \"paints\"\n" + c.test);
        const outcome o = tavriktest({"cases.toml"});
        EXPECT_EQ(o.err, "");
        tap t;
        ASSERT_TRUE(readtap(o.out, &t)) << o.out;
        ASSERT_EQ(t.tests.size(), 1u);
        EXPECT_EQ(t.tests[0].first, !*c.message) << o.out;
        if (*c.message) {
            EXPECT_EQ(t.yaml[0].substr(0, t.yaml[0].find('\n')),
                      std::string("message: \"") + c.message + "\"");
        }
    }
    // The screen found last, the top row in red, is the picture its test expects.
    put("cases.toml",
        paint +
            "name = \"paints\"\ncall = \"paint\"\nset = { A = 0x10 }\npng = \"paint.found.png\"\n");
    EXPECT_EQ(tavriktest({"cases.toml"}).status, 0);
}

// The checks of what a run does to the machine, each key with tests that
// pass and tests that fail with their messages, on calc's routines (beep
// clicks B times, each an OUT of 16 then of 0 to port 254; waitfire reads
// port 31 until its bit 4 is 1) and on routines poked at 0x9000.
TEST_F(Cases, PortsRegistersTheStackBorderAndSpeakerAreChecked)
{
    const std::string beep3 = "call = \"beep\"\nset = { B = 3 }\n";
    const std::string beep1 = "call = \"beep\"\nset = { B = 1 }\n";
    const std::string fire = "call = \"waitfire\"\n";
    // ld ix,0; ret
    const std::string clobbers = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xDD, 0x21, 0, "
                                 "0, 0xC9] }]\nset = { IX = 0x1234 }\n";
    // in a,(0x1f); ld b,a; in a,(0xfe); ret
    const std::string twoports = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xDB, 0x1F, "
                                 "0x47, 0xDB, 0xFE, 0xC9] }]\n";
    struct row {
        std::string test;
        std::string message;   // "" for a test that passes
        std::string line = ""; // lines its YAML holds, or ""
    };
    std::vector<row> cases = {
        // out: every value written to the port, in order; a port up to 0xFF
        // the address's low byte, a larger one the whole address (OUT (n),A
        // puts A in the high byte), a mask the bits that decide.
        {beep3 + "out = [{ port = 0xFE, values = [16, 0, 16, 0, 16, 0] }]", ""},
        {beep3 + "out = [{ port = 0x00FE, mask = 0xFFFF, values = [0, 0, 0] }, { port = 0x10FE, "
                 "values = [16, 16, 16] }, { port = 0xFE, mask = 0x01, values = [16, 0, 16, 0, "
                 "16, 0] }, { port = 0xFF, mask = 0x01, values = [] }]",
         ""},
        {"call = \"addhl\"\nout = [{ port = 0, mask = 0, values = [] }]", ""},
        // ld bc,0x12ff; out (c),c; ld bc,0x0200; out (c),c; ret: 0xFF the
        // largest low byte, 0x100 the smallest whole address.
        {"call = 0x9000\npoke = [{ at = 0x9000, bytes = [1, 0xFF, 0x12, 0xED, 0x49, 1, 0, 2, "
         "0xED, 0x49, 0xC9] }]\nout = [{ port = 0xFF, values = [0xFF] }, { port = 0x100, values "
         "= [] }, { port = 0x200, values = [0] }]\nspeaker = { edges = 0 }",
         ""},
        {beep3 + "out = [{ port = 0xFE, values = [16, 0, 16, 0] }]",
         "port 0xFE was written 6 values, 4 expected: the 5th, 0x10 (16) at T-state 107 by "
         "0x801E (beep+2)"},
        {beep3 + "out = [{ port = 0xFE, values = [16, 0, 17, 0, 16, 0] }]",
         "the 3rd value written to port 0xFE, at T-state 61 by the OUT at 0x801E (beep+2), is "
         "0x10 (16), expected 0x11 (17)"},
        {beep1 + "out = [{ port = 0xFE, values = [16, 0, 16] }]",
         "port 0xFE was written 2 values, 3 expected: the 3rd, 0x10 (16), was never written"},
        // A port is named as it is matched: 0xFF the largest low byte.
        {beep1 + "out = [{ port = 0xFF, values = [16] }]",
         "port 0xFF was written 0 values, 1 expected: the 1st, 0x10 (16), was never written"},
        {beep1 + "out = [{ port = 0xFF, mask = 0x01, values = [16] }]",
         "port 0xFF, mask 0x01 was written 0 values, 1 expected: the 1st, 0x10 (16), was never "
         "written"},
        {beep1 + "out = [{ port = 0x00, mask = 0x00, values = [] }]",
         "port 0x00, mask 0x00 was written 2 values, none expected: the 1st, 0x10 (16) at T-state "
         "15 by 0x801E (beep+2)"},
        // The writes found are those expected and 16 more, then their count.
        {"call = \"beep\"\nset = { B = 10 }\nout = [{ port = 0xFE, values = [16, 0] }]",
         "port 0xFE was written 20 values, 2 expected: the 3rd, 0x10 (16) at T-state 61 by 0x801E "
         "(beep+2)",
         "      - \"0x00 (0) at T-state 398 by 0x8021 (beep+5)\"\n      - \"and 2 more\"\n"},
        // A run of frames alone, most of them at full speed, is heard too.
        {"poke = [{ at = 0x8000, bytes = [0x3E, 16, 0xD3, 0xFE, 0xAF, 0xD3, 0xFE, 0x76] }]\n"
         "frames = 3\nout = [{ port = 0xFE, values = [16] }]",
         "port 0xFE was written 2 values, 1 expected: the 2nd, 0x00 (0) at T-state 30 by 0x8005 "
         "(sumnext+2)"},
        // in: successive reads, then the port as the machine makes it; each
        // value must be read. Port 0xFE reads the keyboard unless named.
        {fire + "in = [{ port = 0x1F, values = [0, 0, 16] }]\nexpect = { A = 16 }", ""},
        {fire + "in = [{ port = 0x1F, values = [0] }, { port = 0x1F, values = [0, 16] }]", ""},
        {fire + "in = [{ port = 0x1F, values = [0, 16, 16] }]",
         "port 0x1F was read 2 times, 3 values given: the 3rd, 0x10 (16), was never read"},
        {fire + "set = { A = 1 }\nin = [{ port = 0x001F, mask = 0xFFFF, values = [0] }]",
         "port 0x001F was never read, 1 value given"},
        {twoports + "in = [{ port = 0x1F, values = [0x12] }]\nexpect = { B = 0x12, A = 0xBF }", ""},
        {twoports + "in = [{ port = 0x1F, values = [0x12] }, { port = 0xFE, values = [0x55] }]\n"
                    "expect = { B = 0x12, A = 0x55 }",
         ""},
        // keep: the registers as the run found them, a call's SP and PC as
        // its caller had them.
        {clobbers + "keep = [\"BC\", \"IY\", \"AF'\", \"SP\", \"PC\"]", ""},
        {clobbers + "keep = [\"IX\"]", "IX changed from 0x1234 (4660) to 0x0000 (0)"},
        {"set = { PC = \"sum\", HL = \"table\", B = 4 }\nuntil = \"sumnext\"\nkeep = [\"SP\", "
         "\"HL\", \"B\"]",
         ""},
        {clobbers + "keep = [\"ixl\", \"IXH\"]",
         "ixl changed from 0x34 (52) to 0x00 (0) (and 1 more)"},
        // The stack: a call returns with SP as it was, checked always.
        {"call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xE1, 0xC5, 0xE5, 0xC9] }]",
         "the routine returned with SP 0x7FFE (32766), not 0x8000 (32768) as before the call: 2 "
         "bytes left on the stack"},
        {"call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xE1, 0xD1, 0xE9] }]",
         "the routine returned with SP 0x8002 (32770), not 0x8000 (32768) as before the call: 2 "
         "bytes taken off the stack"},
        // The border at the end.
        {beep1 + "border = 0", ""},
        {beep1 + "border = 7", "the border is 0 (black), expected 7 (white)"},
        // The speaker's changes: exactly, at least, at most, or between.
        {beep3 + "speaker = { edges = 6 }", ""},
        {beep3 + "speaker = { min = 6 }", ""},
        {beep3 + "speaker = { max = 6 }", ""},
        {beep3 + "speaker = { min = 1, max = 10 }", ""},
        {"call = \"addhl\"\nspeaker = { edges = 0 }", ""},
        {beep3 + "speaker = { edges = 880 }", "the speaker changed 6 times, expected 880"},
        {beep3 + "speaker = { min = 7 }", "the speaker changed 6 times, at least 7 expected"},
        {beep3 + "speaker = { max = 5 }", "the speaker changed 6 times, at most 5 expected"},
        {beep3 + "speaker = { min = 1, max = 5 }", "the speaker changed 6 times, expected 1 to 5"},
        {"call = \"addhl\"\nspeaker = { min = 1 }",
         "the speaker changed 0 times, at least 1 expected"},
        // Their failures told in the order written, a call's stack first.
        {beep3 + "speaker = { edges = 880 }\nout = [{ port = 0xFE, values = [] }]",
         "the speaker changed 6 times, expected 880 (and 1 more)"},
        {beep3 + "out = [{ port = 0xFE, values = [] }]\nspeaker = { edges = 880 }",
         "port 0xFE was written 6 values, none expected: the 1st, 0x10 (16) at T-state 15 by "
         "0x801E (beep+2) (and 1 more)"},
        {"call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xE1, 0xC5, 0xE9] }]\nkeep = [\"HL\"]",
         "the routine returned with SP 0x7FFE (32766), not 0x8000 (32768) as before the call: 2 "
         "bytes left on the stack (and 1 more)"},
    };
    // The border's colours by name, each expected of one left black.
    const char *colours[] = {"blue", "red", "magenta", "green", "cyan", "yellow", "white"};
    for (unsigned c = 1; c <= 7; ++c)
        cases.push_back(
            {beep1 + "border = " + std::to_string(c),
             "the border is 0 (black), expected " + std::to_string(c) + " (" + colours[c - 1] + ")",
             ""});
    std::string file = "snapshot = \"calc.sna\"\nsymbols = \"calc.sym\"\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        file += "[[test]]\nname = \"" + std::to_string(i) + "\"\n" + cases[i].test + "\n";
    put("cases.toml", file);
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.err, "");
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.tests.size(), cases.size());
    std::size_t failed = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].test);
        const bool passes = cases[i].message.empty();
        EXPECT_EQ(t.tests[i].first, passes) << (passes ? t.yaml[failed] : "");
        if (passes || t.tests[i].first)
            continue;
        const std::string &y = t.yaml[failed++];
        EXPECT_EQ(y.substr(0, y.find('\n')), "message: \"" + cases[i].message + "\"");
        EXPECT_NE(y.find(cases[i].line), std::string::npos) << y;
    }
}

// tavrik-run --png of a run is the picture of the test of the same run,
// wherever it ends, so that a test whose expected picture tavrik-run made
// passes. At each kind of stop it is the screen as memory holds it: paint
// has coloured the top row just after the interrupt, where the beam has not
// drawn it yet. At a frame's end it is the frame the beam drew: a border
// that changes colour every 27 T-states or so is striped.
TEST_F(Cases, TavrikRunsPictureIsTheTestsOfTheSameRun)
{
    link({"--bare", "--start", "32768"}, "beamborder");
    std::string row = "40";
    for (int i = 1; i < 32; ++i)
        row += ",40";
    ASSERT_EQ(exec(RUN_PATH, {"--rom", rom, "-n", "1", "--poke", "22528," + row, "--png",
                              "paint.png", "calc.sna"})
                  .status,
              0);
    // paint's loop, then di; halt: ld hl,22528; ld b,32; l: ld (hl),a; inc hl; djnz l
    const std::string halts = "0x21, 0, 0x58, 6, 32, 0x77, 0x23, 0x10, 0xFC, 0xF3, 0x76";
    std::string pokehalts = "0x9000,";
    for (char ch : halts)
        if (ch != ' ')
            pokehalts += ch;
    const struct {
        std::vector<std::string> run; // tavrik-run's options
        std::string test;             // the test's
        bool painted;                 // the picture is paint.png
    } cases[] = {
        {{"--call", "paint", "--reg", "A=0x28"}, "call = \"paint\"\nset = { A = 0x28 }\n", true},
        {{"--reg", "PC=paint", "--reg", "A=0x28", "--until-pc", "paintnext+4"},
         "until = \"paintnext+4\"\nset = { PC = \"paint\", A = 0x28 }\n",
         true},
        {{"--poke", pokehalts, "--reg", "PC=0x9000", "--reg", "A=0x28", "--until-halt"},
         "poke = [{ at = 0x9000, bytes = [" + halts +
             "] }]\nset = { PC = 0x9000, A = 0x28 }\nuntil_halt = true\n",
         true},
        {{"-n", "2"}, "snapshot = \"beamborder.sna\"\nframes = 2\n", false},
    };
    static unsigned char shot[picturelen], paint[picturelen];
    ASSERT_TRUE(readpicture((work / "paint.png").c_str(), paint));
    for (const auto &c : cases) {
        SCOPED_TRACE(typed(c.run));
        fs::remove(work / "shot.png");
        std::vector<std::string> args = {"--rom",    rom,     "--symbols",
                                         "calc.sym", "--png", "shot.png"};
        args.insert(args.end(), c.run.begin(), c.run.end());
        args.push_back(c.painted ? "calc.sna" : "beamborder.sna");
        const outcome r = exec(RUN_PATH, args);
        ASSERT_EQ(r.status, 0) << r.err;
        put("cases.toml", "snapshot = \"calc.sna\"\nsymbols = \"calc.sym\"\n[[test]]\nname = "
                          "\"draws\"\npng = \"shot.png\"\n" +
                              c.test);
        const outcome o = tavriktest({"cases.toml"});
        EXPECT_EQ(o.status, 0) << o.out;
        ASSERT_TRUE(readpicture((work / "shot.png").c_str(), shot));
        if (c.painted) {
            EXPECT_TRUE(std::equal(shot, shot + picturelen, paint)) << "not the painted screen";
            continue;
        }
        // The top row of the border, one colour if it were memory's.
        std::vector<std::vector<int>> colours;
        for (unsigned x = 0; x < picturew; ++x) {
            const std::vector<int> px = {shot[3 * x], shot[3 * x + 1], shot[3 * x + 2]};
            if (std::find(colours.begin(), colours.end(), px) == colours.end())
                colours.push_back(px);
        }
        EXPECT_GT(colours.size(), 4u) << "the border is not striped";
    }
}

// A text is rows in a row anywhere on the screen's 24, blank ones below
// the last that shows anything too: here an A, copied from the ROM's font
// into the top left cell of a blank screen.
TEST_F(Cases, TextRowsStandAnywhereOnTheScreen)
{
    const auto rows = [](bool a, int blanks) {
        std::string list = a ? "\"A\"" : "";
        for (int i = 0; i < blanks; ++i)
            list += std::string(list.empty() ? "" : ", ") + "\"\"";
        return "[" + list + "]";
    };
    const struct {
        std::string text;
        bool passes;
    } cases[] = {
        {rows(true, 0), true},   {rows(true, 1), true},   {rows(true, 23), true},
        {rows(true, 24), false}, {rows(false, 23), true}, {rows(false, 24), false},
        {"\"B\"", false},
    };
    // LD HL,0x3E08; LD DE,0x4000; LD B,8; LD A,(HL); LD (DE),A; INC HL; INC D; DJNZ $-5; RET
    const std::string puta = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [0x21, 0x08, 0x3E, "
                             "0x11, 0, 0x40, 6, 8, 0x7E, 0x12, 0x23, 0x14, 0x10, 0xFA, 0xC9] }]\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        put("cases.toml", "snapshot = \"calc.sna\"\n[[test]]\nname = \"rows\"\n" + puta +
                              "text = " + c.text + "\n");
        const outcome o = tavriktest({"cases.toml"});
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, c.passes ? 0 : 1) << o.out;
    }
}

// set is applied, and the checks are told, in the order the file writes
// them: a pair and then its byte is both, and a failure's message is the
// first check written that failed, whatever its key. Each test calls a RET.
TEST_F(Cases, SetAndTheChecksGoInTheOrderWritten)
{
    const std::string ret = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xC9] }]\n";
    const struct {
        std::string test;
        std::vector<std::string> failed; // the checks that fail, in the report's order
        const char *message;             // the first's
    } cases[] = {
        {"set = { AF = 0x1234, A = 0xFF }\nexpect = { AF = 0xFF34 }", {}, ""},
        {"set = { A = 0xFF, AF = 0x1234 }\nexpect = { AF = 0x1234 }", {}, ""},
        {"set.L = 0x78\nset.HL = 0x1234\nset.H = 0x56\nexpect = { HL = 0x5634 }", {}, ""},
        {"set = { \"AF'\" = 0x1234 }\nexpect = { \"AF'\" = 0x1234, AF = 0 }", {}, ""},
        // The last SP written is the call's, and the one it is checked by.
        {"set = { SP = 0x4001, sp = 0x8000 }\nexpect = { SP = 0x8000 }", {}, ""},
        {"expect = { HL = 1, A = 2 }",
         {"HL", "A"},
         "HL is 0x0000 (0), expected 0x0001 (1) (and 1 more)"},
        {"tstates = { exact = 1 }\nexpect = { B = 9 }",
         {"tstates", "B"},
         "the run took 10 T-states, not 1 (and 1 more)"},
        {"text = \"nothing\"\npeek = [{ at = 0x9000, bytes = [1, 1] }]\nexpect.C = 9\npng = "
         "\"hello.png\"\nexpect.B = 9",
         {"text", "peek at 0x9000", "peek at 0x9000", "C", "png", "B"},
         "no row of the screen is the text expected (and 5 more)"},
    };
    std::string file = "snapshot = \"calc.sna\"\n";
    for (const auto &c : cases)
        file += "[[test]]\nname = '''" + c.test + "'''\n" + ret + c.test + "\n";
    put("cases.toml", file);
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.err, "");
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.tests.size(), std::size(cases));
    std::size_t failed = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.test);
        const bool passes = c.failed.empty();
        EXPECT_EQ(t.tests[i].first, passes) << o.out;
        if (passes || failed == t.yaml.size())
            continue;
        const std::string &y = t.yaml[failed++];
        EXPECT_EQ(y.substr(0, y.find('\n')), std::string("message: \"") + c.message + "\"");
        EXPECT_EQ(checksof(y), c.failed) << y;
    }
    EXPECT_EQ(failed, t.yaml.size());
    // Each byte of a peek that differs is a failure of its own.
    EXPECT_NE(t.yaml.back().find("the byte at 0x9000 is 0xC9 (201), expected 0x01 (1)\"\n    "
                                 "expected: \"0x01 (1)\"\n    found: \"0xC9 (201)\"\n  - check: "
                                 "\"peek at 0x9000\"\n    message: \"the byte at 0x9001 is 0x00 "
                                 "(0), expected 0x01 (1)\""),
              std::string::npos)
        << t.yaml.back();
}

// A peek lists its first 16 bytes that differ, each a failure, and tells the
// rest in one, counted, so that a screen all wrong is a report to read; the
// message counts them all. Each peek at 0x9000 of n bytes of 1 differs in
// every byte (RET, then zeros).
TEST_F(Cases, APeekListsItsFirstBytesThatDifferAndCountsTheRest)
{
    const struct {
        std::size_t bytes;
        const char *rest; // the last failure's message
    } cases[] = {
        {16, "the byte at 0x900F is 0x00 (0), expected 0x01 (1)"},
        {17, "1 more byte differs, at 0x9010"},
        {6912, "6896 more bytes differ, the next at 0x9010 and the last at 0xAAFF"},
    };
    std::string file = "snapshot = \"calc.sna\"\n";
    for (const auto &c : cases) {
        std::string ones = "1";
        for (std::size_t i = 1; i < c.bytes; ++i)
            ones += ", 1";
        file += "[[test]]\nname = \"" + std::to_string(c.bytes) +
                "\"\ncall = 0x9000\npoke = [{ at = 0x9000, bytes = [0xC9] }]\npeek = [{ at = "
                "0x9000, bytes = [" +
                ones + "] }]\n";
    }
    put("cases.toml", file);
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.status, 1) << o.err;
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.yaml.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.bytes);
        const std::string &y = t.yaml[i];
        EXPECT_EQ(y.substr(0, y.find('\n')),
                  "message: \"the byte at 0x9000 is 0xC9 (201), expected 0x01 (1) (and " +
                      std::to_string(c.bytes - 1) + " more)\"");
        EXPECT_EQ(checksof(y).size(), std::min<std::size_t>(c.bytes, 17)) << y;
        const std::size_t last = y.rfind("    message: \"") + 14;
        EXPECT_EQ(y.substr(last, y.find('"', last) - last), c.rest) << y;
    }
}

// What a test may hold at its edges, taken as it stands: a poke and a peek
// to the top of memory, until_halt = false beside a call, a row of spaces
// on a blank screen, frames = 0, which checks the snapshot as loaded, and
// an absolute path, not taken from the cases file's folder.
TEST_F(Cases, ATestsEdgesAreTaken)
{
    const std::string ret = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xC9] }]\n";
    const std::string tests[] = {
        "call = 0x9000\npoke = [{ at = 0x9000, bytes = [0xC9] }, { at = 65535, bytes = [7] }]\n"
        "peek = [{ at = 65534, bytes = [0, 7] }]",
        ret + "until_halt = false\ntstates = { exact = 10 }",
        ret + "text = \"   \"",
        "frames = 0\nexpect = { PC = 0x8000, SP = 0x8000, R = 0 }\ntstates = { exact = 0 }",
    };
    std::string file = "snapshot = \"" + (work / "calc.sna").string() + "\"\n";
    for (const std::string &test : tests)
        file += "[[test]]\nname = '''" + test + "'''\n" + test + "\n";
    fs::create_directory(work / "sub");
    put("sub/cases.toml", file);
    const outcome o = tavriktest({"sub/cases.toml"});
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0) << o.out;
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    EXPECT_EQ(t.tests.size(), std::size(tests));
}

// The machine goes from test to test: a key held as a test stops is let go
// before the next, which reads the keys of the keyboard's half-row of A
// (IN A,(C) with BC 0xFDFE, AND 0x1F).
TEST_F(Cases, EachTestStartsWithEveryKeyUp)
{
    const std::string reads = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [1, 0xFE, 0xFD, "
                              "0xED, 0x78, 0xE6, 0x1F, 0xC9] }]\n";
    put("cases.toml", "snapshot = \"calc.sna\"\n[[test]]\nname = \"a is down\"\n" + reads +
                          "input = [{ keys = \"a\" }]\nexpect = { A = 0x1E }\n[[test]]\nname = "
                          "\"every key is up\"\n" +
                          reads + "expect = { A = 0x1F }\n");
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0) << o.out;
}

// The report of a failed call: what its checks found, the registers at the
// end and its instructions, as the trace shows them with their names.
TEST_F(Cases, AFailureShowsTheRunsEnd)
{
    put("cases.toml", with(right, {{"HL = 1234,", "HL = 1235,"}}));
    const outcome o = tavriktest({"cases.toml"});
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.yaml.size(), 1u);
    EXPECT_EQ(t.yaml[0],
              "message: \"HL is 0x04D2 (1234), expected 0x04D3 (1235)\"\n"
              "at: \"cases.toml:4\"\n"
              "failures:\n"
              "  - check: \"HL\"\n"
              "    message: \"HL is 0x04D2 (1234), expected 0x04D3 (1235)\"\n"
              "    expected: \"0x04D3 (1235)\"\n"
              "    found: \"0x04D2 (1234)\"\n"
              "registers: \"PC=8000 SP=8000 AF=0000 BC=0000 DE=00EA HL=04D2 IX=0000 IY=5C3A "
              "AF'=0000 BC'=0000 DE'=0000 HL'=0000 I=3F R=02 IM=1 IFF1=0 IFF2=0\"\n"
              "tstates: 21\n"
              "instructions: 2\n"
              "interrupts: 0\n"
              "last:\n"
              "  - \"0 8000 addhl           19          ADD HL,DE          PC=8001 SP=7FFE "
              "AF=0000 BC=0000 DE=00EA HL=04D2 IX=0000 IY=5C3A AF'=0000 BC'=0000 DE'=0000 "
              "HL'=0000 I=3F R=01 IM=1 IFF1=0 IFF2=0\"\n"
              "  - \"11 8001 addhl+1         C9          RET                PC=8000 SP=8000 "
              "AF=0000 BC=0000 DE=00EA HL=04D2 IX=0000 IY=5C3A AF'=0000 BC'=0000 DE'=0000 "
              "HL'=0000 I=3F R=02 IM=1 IFF1=0 IFF2=0\"\n");
}

// A routine that never returns is ended by its bound, 500 frames unless the
// test gives another, and its report holds the last 8 instructions only,
// the oldest first: here a loop of 7 (INC A, INC B, INC C, INC D, INC E,
// INC H, JR back), each line's instruction the one its last line's PC
// led to, the last ending where the run did.
TEST_F(Cases, ATestThatNeverStopsEndsByItsBound)
{
    put("cases.toml", "snapshot = \"calc.sna\"\n[[test]]\nname = \"loops\"\ncall = 0x8010\n"
                      "poke = [{ at = 0x8010, bytes = [0x3C, 4, 0x0C, 0x14, 0x1C, 0x24, 0x18, "
                      "0xF8] }]\n");
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.status, 1);
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.yaml.size(), 1u);
    const std::string &y = t.yaml[0];
    EXPECT_EQ(y.substr(0, y.find('\n')),
              "message: \"the routine did not return: the stop was not reached in 500 frames\"");
    // Each line: "T-STATE ADDRESS BYTES MNEMONIC PC=... ".
    std::istringstream last(y.substr(y.find("last:\n") + 6));
    std::vector<std::string> lines;
    for (std::string line; std::getline(last, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u) << y;
    const auto pcafter = [](const std::string &line) {
        return line.substr(line.find("PC=") + 3, 4);
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream was(lines[i - 1].substr(5)), is(lines[i].substr(5));
        unsigned long long wasclock, clock;
        std::string addr;
        was >> wasclock;
        is >> clock >> addr;
        EXPECT_LT(wasclock, clock) << lines[i];
        EXPECT_EQ(addr, pcafter(lines[i - 1])) << lines[i];
    }
    EXPECT_EQ(pcafter(lines.back()), y.substr(y.find("registers: \"PC=") + 15, 4)) << y;
}

// A run of frames alone reports as tavrik-run counts the same run, traced
// or not: its T-states, instructions and interrupts, and its last 8
// instructions, the trace's last lines; a machine halted all through its
// last frame ran none there.
TEST_F(Cases, ARunOfFramesAloneIsReportedWhole)
{
    put("cases.toml",
        "[[test]]\nname = \"prints\"\nsnapshot = \"hello.sna\"\nframes = 3\n"
        "expect = { A = 0x99 }\n[[test]]\nname = \"stops\"\nsnapshot = \"calc.sna\"\n"
        "poke = [{ at = 0x8000, bytes = [0xF3, 0x76] }]\nframes = 2\nexpect = { A = 1 }\n");
    const outcome o = tavriktest({"cases.toml"});
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.yaml.size(), 2u);
    const std::string &y = t.yaml[0];
    const outcome run =
        exec(RUN_PATH, {"--rom", rom, "-n", "3", "--tstates", "--trace", "trace.txt", "hello.sna"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The counts of the traced run are those of the run at full speed.
    EXPECT_EQ(run.out, exec(RUN_PATH, {"--rom", rom, "-n", "3", "--tstates", "hello.sna"}).out);
    unsigned long long tstates = 0, instructions = 0, interrupts = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "T-states: %llu, instructions: %llu, interrupts: %llu",
                          &tstates, &instructions, &interrupts),
              3)
        << run.out;
    EXPECT_NE(y.find("\ntstates: " + std::to_string(tstates) +
                     "\ninstructions: " + std::to_string(instructions) +
                     "\ninterrupts: " + std::to_string(interrupts) + "\n"),
              std::string::npos)
        << run.out << y;
    std::istringstream trace(get("trace.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);)
        lines.push_back("  - \"" + line + "\"");
    ASSERT_GE(lines.size(), 8u);
    std::string last = "last:\n";
    for (std::size_t i = lines.size() - 8; i < lines.size(); ++i)
        last += lines[i] + "\n";
    EXPECT_EQ(y.substr(y.find("last:\n")), last);
    EXPECT_EQ(t.yaml[1].substr(t.yaml[1].find("last:")), "last: []\n");
}

// A call in a booted template, whose interrupts are on, starts where the
// frame's interrupt has just passed: a routine longer than the 224 T-states
// from a loaded snapshot's start to its interrupt (LD B,20; DJNZ $; RET:
// 7 + 19 * 13 + 8 + 10) is not interrupted, and its T-states are its own.
TEST_F(Cases, ACallInABootedTemplateIsNotInterrupted)
{
    const std::string routine = "call = 0x9000\npoke = [{ at = 0x9000, bytes = [6, 20, 0x10, "
                                "0xFE, 0xC9] }]\n";
    put("cases.toml", "snapshot = \"hello.sna\"\n[[test]]\nname = \"counts down\"\n" + routine +
                          "expect = { B = 0 }\ntstates = { exact = 272 }\n[[test]]\nname = "
                          "\"its report\"\n" +
                          routine + "expect = { B = 1 }\n");
    const outcome o = tavriktest({"cases.toml"});
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.tests.size(), 2u);
    EXPECT_TRUE(t.tests[0].first) << o.out;
    ASSERT_EQ(t.yaml.size(), 1u);
    EXPECT_NE(t.yaml[0].find("\ntstates: 272\ninstructions: 22\ninterrupts: 0\n"),
              std::string::npos)
        << t.yaml[0];
}

// The TAP as the field's harnesses read it: prove, Perl's TAP::Harness,
// and tap2junit, which turns it into JUnit for CI, each counting the tests
// that failed, a file that cannot be used one of them. A '#' or '\\' in a
// name, escaped, starts no directive: a failed test named "# TODO" stays
// failed.
TEST_F(Cases, HarnessesReadTheTAP)
{
    const std::string todo = "[[test]]\nname = \"x # TODO later\"\ncall = \"addhl\"\n"
                             "expect = { HL = 1 }\n"
                             "[[test]]\nname = 'a\\# TODO b'\ncall = \"addhl\"\n"
                             "expect = { HL = 1 }\n";
    put("cases.toml", right);
    put("todos.toml", right + todo);
    put("unfit.toml", "x = = 1\n");
    // prove splits --exec at spaces, and the folders' names may hold them.
    put("tavrik-test.sh",
        "#!/bin/sh\nexec '" + std::string(TEST_PATH) + "' --rom '" + rom + "' \"$@\"\n");
    fs::permissions(work / "tavrik-test.sh", fs::perms::owner_exec, fs::perm_options::add);

    const outcome p =
        exec(PROVE, {"--exec", "./tavrik-test.sh", "cases.toml", "todos.toml", "unfit.toml"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out.find("Parse errors"), std::string::npos) << p.out;
    for (const char *told :
         {"cases.toml .. ok\n",
          "\ntodos.toml (Wstat: 256 (exited 1) Tests: 5 Failed: 2)\n  Failed tests:  4-5\n",
          "\nunfit.toml (Wstat: 512 (exited 2) Tests: 1 Failed: 1)\n  Failed test:  1\n",
          "\nFiles=3, Tests=9, "})
        EXPECT_NE(p.out.find(told), std::string::npos) << told << "\nin\n" << p.out;
    const outcome passed = exec(PROVE, {"--exec", "./tavrik-test.sh", "cases.toml"});
    EXPECT_EQ(passed.status, 0) << passed.out;
    EXPECT_NE(passed.out.find("\nAll tests successful.\n"), std::string::npos) << passed.out;

    const outcome o = tavriktest({"todos.toml"});
    EXPECT_EQ(o.status, 1);
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    EXPECT_EQ(t.tests[3].second, "x \\# TODO later");
    EXPECT_EQ(t.tests[4].second, "a\\\\\\# TODO b");
    put("todos.tap", o.out);
    const outcome j = exec(TAP2JUNIT, {"todos.tap"});
    EXPECT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(xpath("todos.tap.xml", "concat(//testsuite/@tests, ' ', //testsuite/@failures, ' ', "
                                     "count(//testcase/failure))"),
              "5 2 2");
}

// A test's name is shown on its line of TAP, and as the name of its
// testcase in JUnit, the same in both: a tab or a line end as a space, a
// control character, U+FFFE or U+FFFF (which XML 1.0 cannot hold) as
// U+FFFD, and so every byte of a file's name that is no UTF-8. In YAML,
// control characters are escaped.
TEST_F(Cases, NamesAreShownAsText)
{
    const struct {
        std::string toml, shown; // the name in TOML, and as TAP and JUnit show it
    } names[] = {
        {"two\\nlines", "two lines"},
        {"a\\tb\\r\\nc", "a b  c"},
        {"esc \\u001B, one \\u0001, del \\u007F, nel \\u0085",
         "esc \uFFFD, one \uFFFD, del \uFFFD, nel \uFFFD"},
        {"\\uFFFE and \\uFFFF", "\uFFFD and \uFFFD"},
        {"Gr\u00FC\u00DFe \u2713 \U0001D11E", "Gr\u00FC\u00DFe \u2713 \U0001D11E"},
    };
    std::string file = "snapshot = \"calc.sna\"\n";
    for (const auto &n : names)
        file += "[[test]]\nname = \"" + n.toml + "\"\ncall = 0x8000\n";
    file += "[[test]]\nname = \"text\"\ncall = 0x8000\ntext = \"\\u001B\\uFFFF\"\n";
    const std::string latin1 = "l\xE9.toml", bad = "b\xE9"
                                                   "d.toml";
    put(latin1, file);
    put(bad, "x = = 1\n");
    const outcome o = tavriktest({"--junit", "report.xml", latin1, bad});
    EXPECT_EQ(o.status, 2) << o.err;
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.tests.size(), std::size(names) + 2);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i].toml);
        EXPECT_EQ(t.tests[i].second, names[i].shown);
        EXPECT_EQ(xpath("report.xml", "string(//testcase[" + std::to_string(i + 1) + "]/@name)"),
                  names[i].shown);
    }
    ASSERT_EQ(t.yaml.size(), 2u);
    EXPECT_NE(t.yaml[0].find("\n    expected:\n      - \"\\x1B\\uFFFF\"\n"), std::string::npos)
        << t.yaml[0];
    EXPECT_NE(t.yaml[0].find("\nat: \"l\uFFFD.toml:"), std::string::npos) << t.yaml[0];
    EXPECT_EQ(t.tests.back().second, "b\uFFFDd.toml");
    EXPECT_EQ(t.yaml[1].rfind("message: \"b\uFFFDd.toml:1:5: ", 0), 0u) << t.yaml[1];
    EXPECT_EQ(xpath("report.xml", "string(//testsuite[1]/@name)"), "l\uFFFD.toml");
    EXPECT_EQ(xpath("report.xml", "string(//testsuite[2]/testcase/error/@message)")
                  .rfind("b\uFFFDd.toml:1:5: ", 0),
              0u);
    EXPECT_EQ(xpath("report.xml", "string(//failure)"), t.yaml[0]);
}

// The reports in-process: every byte that begins no UTF-8 character one
// U+FFFD, whatever its class, next to the characters at each edge of the
// forms, which stand; and the characters no report shows, at their edges.
// As a test's name in TAP, in YAML and in JUnit, and as a file's name in
// JUnit, for a '/' made of an overlong form must not make a path of it.
TEST_F(Reports, EachByteThatIsNoUTF8IsShownAsU_FFFD)
{
    const std::string x = "\uFFFD", x2 = x + x, x3 = x2 + x, x4 = x3 + x;
    const struct {
        const char *what;
        std::string bytes, shown;
        std::string yaml = ""; // "": shown, quoted
    } names[] = {
        {"overlong '/' in 2 bytes",
         "a\xC0\xAF"
         "b",
         "a" + x2 + "b"},
        {"overlong '/' in 3 bytes", "\xE0\x80\xAF", x3},
        {"overlong '/' in 4 bytes", "\xF0\x80\x80\xAF", x4},
        {"overlong U+007F", "\xC1\xBF", x2},
        {"the first of 2 bytes, U+00A0", "\xC2\xA0", "\u00A0"},
        {"overlong U+07FF", "\xE0\x9F\xBF", x3},
        {"the first of 3 bytes, U+0800", "\xE0\xA0\x80", "\u0800"},
        {"overlong U+FFFF", "\xF0\x8F\xBF\xBF", x4},
        {"the first of 4 bytes, U+10000", "\xF0\x90\x80\x80", "\U00010000"},
        {"below the surrogates, U+D7FF", "\xED\x9F\xBF", "\uD7FF"},
        {"the first surrogate", "\xED\xA0\x80", x3},
        {"the last surrogate", "\xED\xBF\xBF", x3},
        {"above the surrogates, U+E000", "\xEE\x80\x80", "\uE000"},
        {"the last character, U+10FFFF", "\xF4\x8F\xBF\xBF", "\U0010FFFF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", x4},
        {"a lead byte past U+10FFFF", "\xF5\x80\x80\x80", x4},
        {"a lead byte of 5", "\xF8\x90\x80\x80", x4},
        {"a lead byte of none", "\xFF", x},
        {"a stray continuation", "\x80", x},
        {"cut short at the end", "\xF0\x9F\x98", x3},
        {"cut short by another",
         "\xE2\x82"
         "c",
         x2 + "c"},
        {"the last of C0", "\x1F", x, "\\x1F"},
        {"a space", " ", " "},
        {"the last of C1", "\xC2\x9F", x, "\\x9F"},
        {"U+FFFC", "\xEF\xBF\xBC", "\uFFFC"},
        {"U+FFFE", "\xEF\xBF\xBE", x, "\\uFFFE"},
        {"U+FFFD", "\xEF\xBF\xBD", x},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.what);
        testresult r;
        r.name = n.bytes;
        r.passed = true;
        EXPECT_EQ(tapresult(1, r), "ok 1 - " + n.shown + "\n");
        EXPECT_EQ(yamlquoted(n.bytes), "\"" + (n.yaml.empty() ? n.shown : n.yaml) + "\"");
        fileresults f;
        f.path = "in" + n.bytes + ".toml";
        f.results = {r};
        put("report.xml", junitxml({f}));
        EXPECT_EQ(xpath("report.xml", "concat(//testsuite/@name, '|', //testcase/@name, '|', "
                                      "//testcase/@classname)"),
                  "in" + n.shown + ".toml|" + n.shown + "|in" + n.shown + ".toml");
    }
}

// The ordinals and counts of the messages, the teens and the hundreds among them.
TEST(Failures, OrdinalsAndCountsAreWrittenOut)
{
    const struct {
        unsigned long long n;
        const char *ordinal, *counted;
    } rows[] = {
        {0, "0th", "0 values"},       {1, "1st", "1 value"},        {2, "2nd", "2 values"},
        {3, "3rd", "3 values"},       {4, "4th", "4 values"},       {11, "11th", "11 values"},
        {12, "12th", "12 values"},    {13, "13th", "13 values"},    {21, "21st", "21 values"},
        {22, "22nd", "22 values"},    {23, "23rd", "23 values"},    {101, "101st", "101 values"},
        {111, "111th", "111 values"}, {112, "112th", "112 values"}, {113, "113th", "113 values"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(ordinal(r.n), r.ordinal);
        EXPECT_EQ(counted(r.n, "value"), r.counted);
    }
}

// The sum at the TAP's end: a file that cannot be used is one failed test.
TEST_F(Reports, TheSumCountsEachFileThatCannotBeUsedAsAFailure)
{
    testresult passed, failed;
    passed.passed = true;
    fileresults runs, unfit;
    runs.results = {passed, failed, passed};
    unfit.unusable = "unfit.toml:1:5: not TOML";
    const struct {
        std::vector<fileresults> files;
        std::string sum;
    } sums[] = {
        {{runs}, "# 2 passed, 1 failed\n"},
        {{runs, unfit}, "# 2 passed, 2 failed (1 of them a file that cannot be used)\n"},
        {{unfit, unfit}, "# 0 passed, 2 failed (2 of them files that cannot be used)\n"},
    };
    for (const auto &s : sums)
        EXPECT_EQ(tapsummary(s.files), s.sum);
}

// The JUnit file as CI servers read it: well formed, each testsuite
// counting its own tests, failures, errors and time, the testsuites all of
// them, every testcase with its name, classname and time, every failure
// and error its message.
TEST_F(Reports, EachTestsuiteCountsItsOwn)
{
    const auto test = [](const char *name, bool passed, double seconds) {
        testresult r;
        r.name = name;
        r.passed = passed;
        r.seconds = seconds;
        if (!passed) {
            r.message = std::string(name) + " failed";
            r.yaml = "message: \"" + r.message + "\"\n";
        }
        return r;
    };
    fileresults unfit, runs, passing;
    unfit.path = "unfit.toml";
    unfit.unusable = "unfit.toml:1:5: not TOML";
    runs.path = "runs.toml";
    runs.results = {test("a", true, 0.25), test("b", false, 0.5), test("c", false, 0.125)};
    passing.path = "passing.toml";
    passing.results = {test("d", true, 1), test("e", true, 0.5)};
    put("report.xml", junitxml({unfit, runs, passing}));
    const outcome wellformed = exec(XMLLINT, {"--noout", "report.xml"});
    EXPECT_EQ(wellformed.status, 0) << wellformed.err;
    const auto counts = [this](const std::string &at) {
        return xpath("report.xml", "concat(" + at + "/@tests, ' ', " + at + "/@failures, ' ', " +
                                       at + "/@errors, ' ', " + at + "/@time)");
    };
    EXPECT_EQ(counts("/testsuites"), "6 2 1 2.375");
    EXPECT_EQ(counts("//testsuite[1]"), "1 0 1 0.000");
    EXPECT_EQ(counts("//testsuite[2]"), "3 2 0 0.875");
    EXPECT_EQ(counts("//testsuite[3]"), "2 0 0 1.500");
    EXPECT_EQ(xpath("report.xml", "concat(//testsuite[2]/testcase[2]/@name, ' ', "
                                  "//testsuite[2]/testcase[2]/@classname, ' ', "
                                  "//testsuite[2]/testcase[2]/@time, ' ', "
                                  "//testsuite[2]/testcase[2]/failure/@message)"),
              "b runs.toml 0.500 b failed");
    EXPECT_EQ(xpath("report.xml", "concat(//testsuite[1]/testcase/@name, ' ', "
                                  "//testsuite[1]/testcase/@classname, ' ', "
                                  "//testsuite[1]/testcase/@time, ' ', "
                                  "//testsuite[1]/testcase/error/@message)"),
              "unfit.toml unfit.toml 0.000 unfit.toml:1:5: not TOML");
    EXPECT_EQ(xpath("report.xml", "count(//testcase[not(@name and @classname and @time)])"), "0");
}

// A file that cannot be used: its message with file, line and column, on
// standard error, in TAP a test of its own that failed and in JUnit an
// error; the other files still run, and the status is 2 whatever they do.
TEST_F(Cases, AFileThatCannotBeUsedIsTold)
{
    put("dup.sym", "addhl:\tequ $9000\n");
    put("zero.sym", "zero:\tequ $0000\n");
    const struct {
        std::string from, to, message;
    } cases[] = {
        {"name = \"addhl adds DE to HL\"", "name = addhl",
         "cases.toml:5:8: Error while parsing value: could not determine value type"},
        {"tstates = { exact = 21 }", "tstate = { exact = 21 }",
         "cases.toml:9:1: unknown key 'tstate' in a test (its keys: name, snapshot, call, until, "
         "until_halt, frames, set, poke, input, expect, peek, tstates, text, png, out, in, keep, "
         "border, speaker, stub, calls, writes, tape, fast_load)"},
        // The first written, not the first in order: 'tstate' before 'aaa'.
        {"tstates = { exact = 21 }", "tstate = { exact = 21 }\naaa = 1",
         "cases.toml:9:1: unknown key 'tstate' in a test (its keys: name, snapshot, call, until, "
         "until_halt, frames, set, poke, input, expect, peek, tstates, text, png, out, in, keep, "
         "border, speaker, stub, calls, writes, tape, fast_load)"},
        {"snapshot = \"calc.sna\"", "snapshot = \"gone.sna\"",
         "cases.toml:1:12: snapshot: gone.sna: No such file or directory"},
        {"call = \"addhl\"", "call = \"addh\"",
         "cases.toml:6:8: call: no symbol addh in calc.sym or hello.sym"},
        {"\"hello.sym\"]", "\"hello.sym\", \"dup.sym\"]",
         "cases.toml:6:8: call: addhl is defined with two values: addhl = 0x8000 (calc.sym:1), "
         "addhl = 0x9000 (dup.sym:1)"},
        // A name at 0 is an address in the ROM like any other.
        {"\"hello.sym\"]\n\n[[test]]\nname = \"addhl adds DE to HL\"\n",
         "\"hello.sym\", \"zero.sym\"]\n\n[[test]]\nname = \"addhl adds DE to HL\"\n"
         "poke = [{ at = \"zero\", bytes = [1] }]\n",
         "cases.toml:6:16: poke writes RAM, 16384 to 65535: the ROM cannot be written"},
        {"HL = 1000,", "HL = -1,", "cases.toml:7:14: set HL takes a whole number from 0 to 65535"},
        {"HL = 1000,", "QQ = 1000,",
         "cases.toml:7:9: set: no register is named 'QQ' (the registers: PC SP AF BC DE HL IX IY "
         "AF' BC' DE' HL' I R IM IFF1 IFF2 A F B C D E H L IXH IXL IYH IYL)"},
        // A name is matched whole, and shown as TOML writes what is no text.
        {"HL = 1000,", "\"A\\u0000junk\" = 1,",
         "cases.toml:7:9: set: no register is named 'A\\u0000junk' (the registers: PC SP AF BC DE "
         "HL IX IY AF' BC' DE' HL' I R IM IFF1 IFF2 A F B C D E H L IXH IXL IYH IYL)"},
        // A call's return address is pushed below the last SP written.
        {"DE = 234 }", "DE = 234, SP = 0x4001 }",
         "cases.toml:7:35: call: SP is 16385: the return address cannot be pushed into RAM below "
         "it"},
        {"DE = 234 }", "DE = 234, sp = 0x8000, SP = 0x4001 }",
         "cases.toml:7:48: call: SP is 16385: the return address cannot be pushed into RAM below "
         "it"},
        // A NUL would end a name as the system reads it: "calc.sna\0x" is no calc.sna.
        {"snapshot = \"calc.sna\"", "snapshot = \"calc.sna\\u0000x\"",
         "cases.toml:1:12: snapshot holds a NUL (\\u0000), which would cut it short"},
        {"\"hello.sym\"]", "\"hello.sym\\u0000x\"]",
         "cases.toml:2:24: symbols holds a NUL (\\u0000), which would cut it short"},
        {"png = \"hello.png\"", "png = \"hello.png\\u0000x\"",
         "cases.toml:23:7: png holds a NUL (\\u0000), which would cut it short"},
        {"call = \"addhl\"", "call = \"addhl\\u0000x\"",
         "cases.toml:6:8: call holds a NUL (\\u0000), which would cut it short"},
        {"set = { HL = 0x04D2 }", "set = { HL = 0x04D2 }\ninput = [{ keys = \"a\\u0000b\" }]",
         "cases.toml:15:19: keys holds a NUL (\\u0000), which would cut it short"},
        {"set = { HL = 0x04D2 }", "set = { HL = 0x04D2 }\ninput = [{ type = \"a\\u0000b\" }]",
         "cases.toml:15:19: type holds a NUL (\\u0000), which would cut it short"},
        {"[0xD2, 0x04]", "[0xD2, 256]",
         "cases.toml:15:41: peek takes a whole number from 0 to 255"},
        {"[0xD2, 0x04]", "[]", "cases.toml:15:34: peek is a list of bytes, as [1, 2, 0xFF]"},
        {"max = 26", "max = -1", "cases.toml:16:19: tstates takes a whole number, 0 or more"},
        {"png = \"hello.png\"", "png = \"calc.sna\"",
         "cases.toml:23:7: png: calc.sna: libpng cannot read it: Not a PNG file"},
        {"set = { HL = 0x04D2 }", "set = { HL = 0x04D2 }\npoke = [{ at = 16383, bytes = [1] }]",
         "cases.toml:15:16: poke writes RAM, 16384 to 65535: the ROM cannot be written"},
        {"set = { HL = 0x04D2 }", "set = { HL = 0x04D2 }\npoke = [{ at = 65535, bytes = [1, 2] }]",
         "cases.toml:15:31: poke runs past 65535, the top of memory"},
        {"bytes = [0xD2, 0x04] }]", "bytes = [0xD2, 0x04], len = 2 }]",
         "cases.toml:15:48: unknown key 'len' in peek (its keys: at, bytes)"},
        {"set = { HL = 0x04D2 }", "set = { HL = 0x04D2 }\ninput = [{ wait = 5, keys = \"a\" }]",
         "cases.toml:15:10: an input is one of wait, keys or type"},
        {"exact = 21 }", "exact = 21, max = 30 }",
         "cases.toml:9:11: tstates is one of { max = N } or { exact = N }"},
        {"snapshot = \"calc.sna\"\n", "",
         "cases.toml:3:1: test 'addhl adds DE to HL' has no snapshot, and the file names none"},
        {"name = \"addhl adds DE to HL\"\n", "", "cases.toml:4:1: a test needs a name"},
        {"name = \"addhl adds DE to HL\"", "name = \"\"",
         "cases.toml:5:8: name is empty: a test needs a name"},
        {"until = \"wait\"", "until_halt = 1", "cases.toml:21:14: until_halt is true or false"},
        {"text = \"Hello from tavrik!\"", "text = \"Hello\\nfrom\"",
         "cases.toml:22:8: a row of text holds no line end: give the rows as a list"},
        {"text = \"Hello from tavrik!\"", "text = []",
         "cases.toml:22:8: text is a row of the screen, or a list of rows"},
        {"call = \"addhl\"", "call = \"addhl\"\nuntil = \"sum\"",
         "cases.toml:7:9: until is a second stop, after call: a test stops at one of call, until "
         "and until_halt"},
        {"until = \"wait\"", "until = \"wait\"\nuntil_halt = true",
         "cases.toml:22:14: until_halt is a second stop, after until: a test stops at one of "
         "call, until and until_halt"},
        {"exact = 21 }", "exact = 21 }\nframes = 0",
         "cases.toml:10:10: frames with a stop is the bound of its run, which takes 1 to "
         "99999999"},
        // The keys of what a run does to the machine, each of the wrong shape.
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nout = 1",
         "cases.toml:10:7: out is a list of ports, one at least, as [{ port = 0xFE, values = [2, "
         "7] "
         "}]"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nin = []",
         "cases.toml:10:6: in is a list of ports, one at least, as [{ port = 0x1F, values = [0, "
         "16] "
         "}]"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nout = [1]",
         "cases.toml:10:8: out is a table, as { key = value }"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nout = [{ port = 0xFE }]",
         "cases.toml:10:8: out needs both port and values"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nout = [{ port = 0xFE, values = [], len = 1 }]",
         "cases.toml:10:36: unknown key 'len' in out (its keys: port, mask, values)"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nout = [{ port = 0x10000, values = [] }]",
         "cases.toml:10:17: port takes a whole number from 0 to 65535"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nout = [{ port = \"nosuch\", values = [] }]",
         "cases.toml:10:17: port: no symbol nosuch in calc.sym or hello.sym"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nout = [{ port = 0xFE, mask = -1, values = [] }]",
         "cases.toml:10:30: mask takes a whole number from 0 to 65535"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nout = [{ port = 0xFE, values = 2 }]",
         "cases.toml:10:32: values is a list of the bytes written, as [2, 7], or [] for none"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nout = [{ port = 0xFE, values = [256] }]",
         "cases.toml:10:33: values takes a whole number from 0 to 255"},
        {"tstates = { exact = 21 }",
         "tstates = { exact = 21 }\nin = [{ port = 0x1F, values = [] }]",
         "cases.toml:10:31: values is a list of the bytes the port reads, one at least, as [0, "
         "16]"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nkeep = \"BC\"",
         "cases.toml:10:8: keep is a list of registers, each a name in quotes"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nkeep = []",
         "cases.toml:10:8: keep is a list of registers, each a name in quotes"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nkeep = [1]",
         "cases.toml:10:9: keep is a string, in quotes"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nkeep = [\"QQ\"]",
         "cases.toml:10:9: keep: no register is named 'QQ' (the registers: PC SP AF BC DE HL IX IY "
         "AF' BC' DE' HL' I R IM IFF1 IFF2 A F B C D E H L IXH IXL IYH IYL)"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nkeep = [\"BC\", \"bc\"]",
         "cases.toml:10:15: keep names BC twice"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nborder = 8",
         "cases.toml:10:10: border takes a whole number from 0 to 7"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nspeaker = 5",
         "cases.toml:10:11: speaker is a table, as { key = value }"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nspeaker = {}",
         "cases.toml:10:11: speaker is one of { edges = N } or { min = N, max = N }, or one of min "
         "and max"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nspeaker = { edges = 1, max = 2 }",
         "cases.toml:10:11: speaker is one of { edges = N } or { min = N, max = N }, or one of min "
         "and max"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nspeaker = { edge = 1 }",
         "cases.toml:10:13: unknown key 'edge' in speaker (its keys: edges, min, max)"},
        {"tstates = { exact = 21 }", "tstates = { exact = 21 }\nspeaker = { min = 3, max = 2 }",
         "cases.toml:10:19: speaker's min is more than its max"},
        // Files of their own (from ""), with no test.
        {"", "snapshot = \"calc.sna\"\n", "cases.toml:1:1: no test: each test is a [[test]] table"},
        {"", "snapshot = \"calc.sna\"\n[test]\nname = \"x\"\ncall = 0x8000\n",
         "cases.toml:2:1: test is a list of tests, each [[test]]"},
        {"", "snapshot = \"calc.sna\"\ntest = []\n",
         "cases.toml:2:8: no test: each test is a [[test]] table"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        put("cases.toml", c.from.empty() ? c.to : with(right, {{c.from, c.to}}));
        // Beside it a file that runs, one of whose tests fails: 2 wins over 1.
        put("runs.toml", with(right, {{"HL = 1234,", "HL = 1235,"}}));
        const outcome o = tavriktest({"--junit", "report.xml", "runs.toml", "cases.toml"});
        EXPECT_EQ(o.err, "tavrik-test: " + c.message + "\n");
        EXPECT_EQ(o.status, 2);
        tap t;
        ASSERT_TRUE(readtap(o.out, &t)) << o.out;
        std::string quoted;
        for (const char ch : c.message)
            quoted += ch == '\\' ? "\\\\" : std::string(1, ch);
        const std::string yaml = "message: \"" + quoted + "\"\n";
        ASSERT_EQ(t.tests.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(t.tests[i].first, i != 0) << t.tests[i].second;
        EXPECT_EQ(t.tests[3], std::make_pair(false, std::string("cases.toml")));
        ASSERT_EQ(t.yaml.size(), 2u);
        EXPECT_EQ(t.yaml[1], yaml);
        EXPECT_EQ(xpath("report.xml", "count(//testsuite)"), "2");
        EXPECT_EQ(
            xpath("report.xml", "string(//testsuite[@name='cases.toml']/testcase/error/@message)"),
            c.message);
        EXPECT_EQ(xpath("report.xml", "count(//testsuite[@name='runs.toml']/testcase)"), "3");

        // Alone, no file can be used, and the report is not written.
        put("report.xml", "<old/>");
        const outcome alone = tavriktest({"--junit", "report.xml", "cases.toml"});
        EXPECT_EQ(alone.status, 2);
        EXPECT_EQ(alone.out,
                  "TAP version 13\n1..1\nnot ok 1 - cases.toml\n  ---\n  " + yaml +
                      "  ...\n# 0 passed, 1 failed (1 of them a file that cannot be used)\n");
        EXPECT_EQ(get("report.xml"), "<old/>");
    }
}

// A cases file is a file, or a pipe, read up to 4 MiB, and one larger is
// refused, so that an endless one ends before it fills memory; a folder
// or a device is none.
TEST_F(Cases, ACasesFileIsAFileOfAtMost4MiB)
{
    constexpr std::size_t most = 4 * 1024 * 1024;
    const std::string big = right + "#" + std::string(most - right.size() - 2, '.') + "\n";
    put("big.toml", big);
    const outcome whole = tavriktest({"big.toml"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    put("big.toml", big + "\n");
    fs::create_directory(work / "dir");
    const struct {
        const char *file, *why;
    } refused[] = {
        {"big.toml", "it is larger than 4 MiB, which no cases file is"},
        {"/dev/zero", "it is a device, not a file"},
        {"dir", "it is a folder, not a file"},
    };
    for (const auto &r : refused) {
        const outcome o = tavriktest({r.file});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, std::string("tavrik-test: ") + r.file + ": " + r.why + "\n");
    }
    const outcome endless =
        exec("sh", {"-c", "yes '#' | \"$0\" --rom \"$1\" /dev/stdin", TEST_PATH, rom});
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.err,
              "tavrik-test: /dev/stdin: it is larger than 4 MiB, which no cases file is\n");
}

// A report that cannot be written: refused before any test runs where the
// JUnit file cannot be (standard output, which carries the TAP, among
// them), status 2 where a save fails (a file-size limit), the saves of the
// others made all the same.
TEST_F(Cases, AReportThatCannotBeWrittenIsStatus2)
{
    put("cases.toml", right);
    fs::create_directory(work / "dir");
    const outcome folder = tavriktest({"--junit", "dir", "cases.toml"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err.rfind("tavrik-test: dir: ", 0), 0u) << folder.err;
    const outcome dash = tavriktest({"--junit", "-", "cases.toml"});
    EXPECT_EQ(dash.status, 2);
    EXPECT_EQ(dash.out, "");
    EXPECT_EQ(dash.err, "tavrik-test: --junit takes a file, not -: standard output carries the "
                        "TAP\nTry 'tavrik-test --help' for more information.\n");
    // Nor standard output by another name, with no hint at the - it refuses.
    const struct {
        const char *option, *name, *err;
    } streams[] = {
        {"--junit", "/dev/stdout",
         "tavrik-test: /dev/stdout: it is a symbolic link to /proc/self/fd/1, standard output, "
         "not a file\n"},
        {"--coverage", "/dev/fd/1",
         "tavrik-test: /dev/fd/1: it is a descriptor's name, not a "
         "file\n"},
    };
    for (const auto &s : streams) {
        const outcome o = tavriktest({s.option, s.name, "cases.toml"});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, s.err);
    }

    put("other.toml", with(right, {{"hello.png", "other.png"}}));
    const outcome limited =
        exec(TEST_PATH, {"--rom", rom, "--junit", "report.xml", "other.toml"}, 100);
    EXPECT_EQ(limited.status, 2);
    EXPECT_NE(limited.err.find("tavrik-test: other.diff.png: "), std::string::npos) << limited.err;
    EXPECT_NE(limited.err.find("tavrik-test: report.xml: "), std::string::npos) << limited.err;
    // The limit is standard output's too (the harness keeps it in a file):
    // the TAP holds what fitted.
    const std::string begun = "TAP version 13\n1..3\nok 1 - addhl adds DE to HL\n";
    EXPECT_EQ(limited.out.substr(0, begun.size()), begun);
    EXPECT_FALSE(fs::exists(work / "report.xml"));
    EXPECT_FALSE(fs::exists(work / "other.diff.png"));
}

// No file the run writes is one it reads, however either is named: the
// report that would be is refused before any test runs, status 2, and
// nothing changes. A link at the report's name is replaced itself, as
// every save replaces one, the file it leads to kept.
TEST_F(Cases, TheReportIsNoFileTheRunReads)
{
    put("cases.toml", right);
    put("more.toml", right);
    fs::create_directory(work / "sub");
    fs::create_hard_link(work / "cases.toml", work / "hard.toml");
    fs::create_symlink("cases.toml", work / "link.toml");
    fs::copy_file(rom, work / "my.rom");
    const std::string again = "; give the report another name\n";
    const struct {
        std::vector<std::string> args; // after --rom my.rom
        std::string err;               // the end of standard error
    } refused[] = {
        // The report's name forgotten, --junit *.toml, takes a cases file
        // this run does not read: no report, which alone the report replaces.
        {{"--junit", "cases.toml", "more.toml"},
         "cases.toml: it exists and is no JUnit report" + again},
        {{"--junit", "more.toml", "more.toml"}, "more.toml: it is a cases file to run" + again},
        {{"--junit", "sub/../cases.toml", "cases.toml"},
         "sub/../cases.toml: it is a cases file to run" + again},
        {{"--junit", "hard.toml", "cases.toml"}, "hard.toml: it is a cases file to run" + again},
        {{"--junit", "cases.toml", "link.toml"}, "cases.toml: it is a cases file to run" + again},
        {{"--junit", "link.toml", "link.toml"}, "link.toml: it is a cases file to run" + again},
        // Named where none could be read, which the report would then be.
        {{"--junit", "gone.toml", "./gone.toml"},
         "tavrik-test: ./gone.toml: No such file or directory\ntavrik-test: gone.toml: it is a "
         "cases file to run" +
             again},
        {{"--junit", "calc.sna", "cases.toml"}, "calc.sna: it is a snapshot a test runs" + again},
        {{"--junit", "./calc.sym", "cases.toml"}, "./calc.sym: it is a symbol file" + again},
        {{"--symbols", "dup.sym", "--junit", "dup.sym", "more.toml"},
         "dup.sym: it is a symbol file" + again},
        {{"--junit", "hello.png", "cases.toml"},
         "hello.png: it is a picture a test expects" + again},
        {{"--junit", "my.rom", "cases.toml"}, "my.rom: it is the ROM" + again},
        // Nor is one file two that the run writes, however it is spelt.
        {{"--junit", "r.xml", "--coverage", "r.xml", "cases.toml"},
         "r.xml: it is the report; give the coverage another name\n"},
        {{"--coverage", "sub/../r.xml", "--junit", "./r.xml", "cases.toml"},
         "sub/../r.xml: it is the report; give the coverage another name\n"},
    };
    put("dup.sym", "other:\tequ $9000\n");
    for (const auto &r : refused) {
        std::vector<std::string> args = r.args;
        args.insert(args.begin(), {"--rom", "my.rom"});
        SCOPED_TRACE(typed(args));
        const auto before = tree();
        const outcome o = exec(TEST_PATH, args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        ASSERT_GE(o.err.size(), r.err.size());
        EXPECT_EQ(o.err.substr(o.err.size() - r.err.size()), r.err);
        EXPECT_TRUE(tree() == before) << "a file changed or was left";
    }
    // The cases file as a descriptor holds it, through /proc/self/fd.
    const outcome fd = exec("sh", {"-c",
                                   "exec \"$0\" --rom my.rom --junit cases.toml "
                                   "/proc/self/fd/3 3<cases.toml",
                                   TEST_PATH});
    EXPECT_EQ(fd.status, 2);
    const std::string end = "cases.toml: it is a cases file to run" + again;
    EXPECT_EQ(fd.err.substr(fd.err.size() - std::min(fd.err.size(), end.size())), end);
    EXPECT_EQ(get("cases.toml"), right);

    // What the report replaces: nothing, an empty file, XML past a byte
    // order mark and blanks; no other file.
    const struct {
        const char *was;
        bool replaced;
    } reports[] = {
        {"", true},           {"\xEF\xBB\xBF \t\r\n<testsuites/>", true},
        {"# a note", false},  {"\xEF\xBB\xBF#<", false},
        {"\xEF\xBB<", false},
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.was);
        put("report.xml", r.was);
        const outcome o =
            exec(TEST_PATH, {"--rom", "my.rom", "--junit", "report.xml", "cases.toml"});
        EXPECT_EQ(o.status, r.replaced ? 0 : 2);
        EXPECT_EQ(o.err, r.replaced
                             ? ""
                             : "tavrik-test: report.xml: it exists and is no JUnit report" + again);
        EXPECT_EQ(get("report.xml") == r.was, !r.replaced);
    }
    // One that cannot be read is not known to be a report: kept, the run
    // refused. (A sanitizer build's leak check cannot run under strace, and
    // is left out.)
    put("report.xml", "<testsuites/>");
    const outcome unread = exec(
        STRACE, {"-o", "/dev/null", "-P", fs::canonical(work / "report.xml").string(), "-e",
                 "trace=read", "-e", "inject=read:error=EIO", "-E", "LSAN_OPTIONS=detect_leaks=0",
                 TEST_PATH, "--rom", "my.rom", "--junit", "report.xml", "cases.toml"});
    EXPECT_EQ(unread.status, 2);
    EXPECT_EQ(unread.err, "tavrik-test: report.xml: Input/output error\n");
    EXPECT_EQ(get("report.xml"), "<testsuites/>");
    fs::remove(work / "report.xml");
    fs::remove(work / "link.toml");
    fs::create_symlink("cases.toml", work / "report.xml");
    const outcome linked =
        exec(TEST_PATH, {"--rom", "my.rom", "--junit", "report.xml", "cases.toml"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_FALSE(fs::is_symlink(work / "report.xml"));
    EXPECT_EQ(xpath("report.xml", "count(//testcase)"), "3");
    EXPECT_EQ(get("cases.toml"), right);
}

// Each test's pictures take their names before the run, in its order: a
// second test expecting a picture of one name numbers them from 2, whether
// the first fails or not, and a name whose picture would be a file the run
// reads (an expected picture kept from a failure) or writes (the report)
// is passed over for the next. Here every test but the first fails.
TEST_F(Cases, APictureNeverReplacesAFileTheRunReadsOrWrites)
{
    // The screen a failure found, kept as the expected picture of a test.
    fs::copy_file(work / "hello.png", work / "other.found.png");
    fs::copy_file(work / "other.png", work / "other.2.png");
    const std::string test = "[[test]]\nsnapshot = \"hello.sna\"\nframes = 10\n";
    put("cases.toml", test + "name = \"kept\"\npng = \"other.found.png\"\n" + test +
                          "name = \"first\"\npng = \"other.png\"\n" + test +
                          "name = \"second\"\npng = \"other.png\"\n" + test +
                          "name = \"numbered\"\npng = \"other.2.png\"\n");
    const auto message = [](const std::string &stem, const char *expected) {
        return "message: \"64 pixels differ from " + std::string(expected) +
               ", the first at x 160, y 120; " + stem + ".diff.png shows them, " + stem +
               ".found.png the screen found\"";
    };
    const bytes kept = get("other.found.png");
    // The same names each time, and with a file that cannot be used before
    // it, whose tests never run, and take none.
    put("broken.toml", test + "name = \"never runs\"\npng = \"other.png\"\n[[test]]\nnope = 1\n");
    for (const bool broken : {false, false, true}) {
        std::vector<std::string> args = {"--junit", "other.3.diff.png", "cases.toml"};
        if (broken)
            args.insert(args.begin() + 2, "broken.toml");
        SCOPED_TRACE(typed(args));
        const outcome o = tavriktest(args);
        EXPECT_EQ(o.err.empty(), !broken) << o.err;
        EXPECT_EQ(o.status, broken ? 2 : 1);
        tap t;
        ASSERT_TRUE(readtap(o.out, &t)) << o.out;
        ASSERT_EQ(t.yaml.size(), broken ? 4u : 3u) << o.out;
        const auto first = [&](std::size_t i) {
            const std::string &y = t.yaml[i + broken];
            return y.substr(0, y.find('\n'));
        };
        EXPECT_EQ(first(0), message("other.2", "other.png"));
        EXPECT_EQ(first(1), message("other.4", "other.png"));
        EXPECT_EQ(first(2), message("other.2.2", "other.2.png"));
        EXPECT_EQ(get("other.found.png"), kept);
        EXPECT_EQ(xpath("other.3.diff.png", "count(//failure)"), "3");
        EXPECT_FALSE(fs::exists(work / "other.diff.png"));
    }
}

// --out DIR: made when missing, not its parents; its pictures are
// DIR/NAME..., one slash however many are typed; something other than a
// folder is refused before any test runs. A picture that cannot be saved
// is status 2, and the message of each test names its own.
TEST_F(Cases, TheOutFolder)
{
    put("cases.toml", with(right, {{"hello.png", "other.png"}}));
    const std::string shows = "; diffs/other.diff.png shows them, diffs/other.found.png the "
                              "screen found\"";
    for (const char *out : {"diffs", "diffs//"}) {
        SCOPED_TRACE(out);
        const outcome o = tavriktest({"--out", out, "cases.toml"});
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.out.find(shows), std::string::npos) << o.out;
        EXPECT_TRUE(fs::exists(work / "diffs/other.found.png"));
    }
    fs::create_symlink("gone", work / "dangling");
    const struct {
        const char *out, *err;
    } refused[] = {
        {"new/diffs",
         "tavrik-test: new/diffs: the folder cannot be made: No such file or directory\n"},
        {"cases.toml", "tavrik-test: cases.toml: it is a file, not a folder\n"},
        {"/dev/null", "tavrik-test: /dev/null: it is a device, not a folder\n"},
        {"dangling",
         "tavrik-test: dangling: it is a symbolic link that leads nowhere, not a folder\n"},
        {"", "tavrik-test: --out needs a folder's name\nTry 'tavrik-test --help' for more "
             "information.\n"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.out);
        const auto before = tree();
        const outcome o = tavriktest({"--out", r.out, "cases.toml"});
        EXPECT_EQ(o.err, r.err);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(tree() == before) << "a file changed or was left";
    }
    // A run refused for another cause leaves no folder made.
    const std::vector<std::string> others[] = {
        {"--rom", rom, "--junit", "cases.toml", "cases.toml"},
        {"--rom", "gone.rom", "cases.toml"},
    };
    for (std::vector<std::string> args : others) {
        SCOPED_TRACE(typed(args));
        args.insert(args.begin(), {"--out", "made"});
        const outcome o = exec(TEST_PATH, args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(work / "made"));
    }
    // The folder is made first, so that the report may go in it.
    const outcome inside = tavriktest({"--out", "made", "--junit", "made/r.xml", "cases.toml"});
    EXPECT_EQ(inside.status, 1) << inside.err;
    EXPECT_EQ(xpath("made/r.xml", "count(//testcase)"), "3");

    // Two tests whose pictures cannot be saved, each for a name of its own.
    fs::copy_file(work / "other.png", work / "a.png");
    fs::copy_file(work / "other.png", work / "b.png");
    fs::create_directories(work / "diffs/a.diff.png");
    fs::create_directories(work / "diffs/b.found.png");
    const std::string test = "[[test]]\nsnapshot = \"hello.sna\"\nframes = 10\n";
    put("two.toml",
        test + "name = \"a\"\npng = \"a.png\"\n" + test + "name = \"b\"\npng = \"b.png\"\n");
    const outcome o = tavriktest({"--out", "diffs", "two.toml"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "tavrik-test: diffs/a.diff.png: it is a folder, not a file\n");
    tap t;
    ASSERT_TRUE(readtap(o.out, &t)) << o.out;
    ASSERT_EQ(t.yaml.size(), 2u);
    const std::string differ = "message: \"64 pixels differ from ";
    EXPECT_EQ(t.yaml[0].substr(0, t.yaml[0].find('\n')),
              differ +
                  "a.png, the first at x 160, y 120; diffs/a.found.png is the screen found (a "
                  "picture could not be saved: diffs/a.diff.png: it is a folder, not a file)\"");
    EXPECT_EQ(t.yaml[1].substr(0, t.yaml[1].find('\n')),
              differ + "b.png, the first at x 160, y 120; diffs/b.diff.png shows them (a picture "
                       "could not be saved: diffs/b.found.png: it is a folder, not a file)\"");
}

// Standard output gone: a reader that went away (| head) ends the TAP
// quietly, and the run goes on, its report and pictures saved, its status
// the tests'; any other failure to write there is status 2, with its message.
TEST_F(Cases, TheRunGoesOnWhenTheTAPsReaderGoes)
{
    if (onwindows())
        GTEST_SKIP() << "standard output's faults are the host's";
    put("cases.toml", right);
    put("other.toml", with(right, {{"hello.png", "other.png"}}));
    const struct {
        const char *what, *redirect, *file; // redirect sets up standard output in sh
        int status;
        std::string err;
    } outs[] = {
        // Its one reader, which lets the write end open, is gone before the run.
        {"a pipe nobody reads", "mkfifo pipe && exec 3<>pipe >pipe 3<&- && rm pipe", "cases.toml",
         0, ""},
        {"a pipe nobody reads", "mkfifo pipe && exec 3<>pipe >pipe 3<&- && rm pipe", "other.toml",
         1, ""},
        {"a full disk", "exec >/dev/full", "cases.toml", 2,
         "tavrik-test: standard output: No space left on device\n"},
        {"closed", "exec >&-", "other.toml", 2,
         "tavrik-test: standard output: Bad file descriptor\n"},
    };
    for (const auto &o : outs) {
        SCOPED_TRACE(std::string(o.what) + ", " + o.file);
        for (const char *made : {"report.xml", "other.diff.png", "other.found.png"})
            fs::remove(work / made);
        const outcome r = exec("sh", {"-c", std::string(o.redirect) + " && exec \"$0\" \"$@\"",
                                      TEST_PATH, "--rom", rom, "--junit", "report.xml", o.file});
        EXPECT_EQ(r.status, o.status);
        EXPECT_EQ(r.err, o.err);
        EXPECT_EQ(xpath("report.xml", "count(//testcase)"), "3");
        EXPECT_EQ(xpath("report.xml", "count(//failure)"),
                  o.file == std::string("other.toml") ? "1" : "0");
        EXPECT_EQ(fs::exists(work / "other.found.png"), o.file == std::string("other.toml"));
    }
}

// tavrik-run takes a name wherever an address goes, and its trace names
// each address: the nearest name at or below it.
TEST_F(Cases, TavrikRunTakesNames)
{
    const outcome o = exec(RUN_PATH, {"--symbols", "calc.sym", "--call", "sum", "--reg", "HL=table",
                                      "--reg", "B=2", "--poke", "table+1,5", "--peek", "table:2",
                                      "--regs", "--trace", "trace.txt", "calc.sna"});
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.status, 0);
    const bytes trace = get("trace.txt");
    EXPECT_EQ(trace.substr(0, trace.find('\n', trace.find('\n') + 1) + 1),
              "0 8002 sum             AF          XOR A              PC=8003 SP=7FFE AF=0044 "
              "BC=0200 DE=0000 HL=8018 IX=0000 IY=5C3A AF'=0000 BC'=0000 DE'=0000 HL'=0000 I=3F "
              "R=01 IM=1 IFF1=0 IFF2=0\n"
              "4 8003 sumnext         86          ADD A,(HL)         PC=8004 SP=7FFE AF=0100 "
              "BC=0200 DE=0000 HL=8018 IX=0000 IY=5C3A AF'=0000 BC'=0000 DE'=0000 HL'=0000 I=3F "
              "R=02 IM=1 IFF1=0 IFF2=0\n");
    EXPECT_EQ(o.out.substr(0, 32), "32792: 1 5\nPC=8000 SP=8000 AF=06");

    put("zero.sym", "zero:\tequ $0000\n");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--symbols", "calc.sym", "--until-pc", "summ", "calc.sna"},
         "tavrik-run: --until-pc: no symbol summ in calc.sym\n"},
        {{"--symbols", "calc.sym", "--poke", "addhl-1,0", "calc.sna"},
         "tavrik-run: --poke: no symbol addhl-1 in calc.sym\n"},
        {{"--symbols", "zero.sym", "--poke", "zero,1", "calc.sna"},
         "tavrik-run: --poke: zero (0) is in the ROM, which a program cannot change: RAM is "
         "16384 to 65535\n"},
        {{"--symbols", "calc.sym", "--reg", "A=table", "calc.sna"},
         "tavrik-run: --reg: A=table (32792): A takes 0 to 255, not: 32792\n"},
        {{"--until-pc", "sum", "calc.sna"},
         "tavrik-run: --until-pc: sum is a name, and no --symbols file gives the program's "
         "names\nTry 'tavrik-run --help' for more information.\n"},
    };
    for (const auto &r : refused) {
        const outcome x = exec(RUN_PATH, r.args);
        EXPECT_EQ(x.err, r.err) << typed(r.args);
        EXPECT_EQ(x.status, 1);
    }
}

} // namespace
