// Tapes as a user gives them: tavrik-run and tavrik-test loading pasmo's tapes and tapes of the
// test's own, fast and at the tape's speed, and refusing what is no tape.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "speaker.h"
#include "tapewrite.h"

namespace {

const std::string rom = OPENSE_ROM;
const std::string hint = "\nTry 'tavrik-run --help' for more information.\n";

// The lines of text, the blank ones left out.
std::string shown(const std::string &text)
{
    std::string lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        if (end > at && text.find_first_not_of(' ', at) < end)
            lines += text.substr(at, end - at) + "\n";
    return lines;
}

class Tapes : public Folder {
  protected:
    void SetUp() override
    {
        Folder::SetUp();
        for (const char *t : {"hello.tap", "hello.tzx"})
            fs::copy_file(fs::path(Z80_BUILD_DIR) / t, work / t);
        put("hello.csw", cswof(get("hello.tap")));
    }

    outcome tavrikrun(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", rom});
        return exec(RUN_PATH, args);
    }
    outcome tavriktest(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", rom});
        return exec(TEST_PATH, args);
    }
};

// pasmo's tapes of hello.asm, and a CSW recording of one, loaded from
// BASIC booted with LOAD "" typed, at the tape's speed and fast: the
// program's line on the screen once it runs, and how far the tape played.
// A fast load takes a tenth the time; a recording, whose pulses hold no
// block of the ROM's, loads at its speed all the same.
TEST_F(Tapes, PasmosTapesLoadAndRunTheProgram)
{
    const struct {
        const char *file, *code, *tape; // code: the name its header holds
        bool fastloads;
    } tapes[] = {{"hello.tap", "hello.tap", "tape: 18.8 s of 18.8 s, block 4 of 4\n", true},
                 {"hello.tzx", "hello.tzx", "tape: 18.8 s of 18.8 s, block 4 of 4\n", true},
                 {"hello.csw", "hello.tap", "tape: 18.8 s of 18.8 s, block 1 of 1\n", false}};
    for (const auto &t : tapes)
        for (const bool fast : {false, true}) {
            SCOPED_TRACE(t.file + std::string(fast ? ", fast" : ""));
            std::vector<std::string> args = {"--tape", t.file,   "--until-pc",
                                             "32787",  "--text", "--tstates"};
            if (fast)
                args.push_back("--fast-load");
            const outcome o = tavrikrun(args);
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            const std::string lines = shown(o.out);
            EXPECT_EQ(lines.substr(0, lines.find("T-states")),
                      "Hello from tavrik!\nCode: " + std::string(t.code) + "\n");
            EXPECT_EQ(lines.substr(lines.find("tape:")), t.tape);
            const unsigned long long tstates =
                std::stoull(lines.substr(lines.find("T-states: ") + 10));
            if (fast && t.fastloads)
                EXPECT_LT(tstates, 18800000 / 10 * 35 / 10) << "a tenth of the tape's time";
            else
                EXPECT_GT(tstates, 188ull * 350000) << "all of the tape's time";
        }
}

// --until-tape-end stops where the tape has stopped, that frame ended: the
// 948th (64 to type LOAD "", the tape starting as Enter goes down, 8
// before their end; then the tape but the last block's pause). The machine
// then saved goes on to run the program with no tape.
TEST_F(Tapes, ALoadedProgramIsSaved)
{
    const outcome o =
        tavrikrun({"--tape", "hello.tap", "--until-tape-end", "--tstates", "--save", "game.sna"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "T-states: 66253833, instructions: 9145597, interrupts: 62\n"
                     "tape: 18.8 s of 18.8 s, block 4 of 4\n");
    const outcome saved = tavrikrun({"-n", "10", "--text", "game.sna"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(shown(saved.out), "Hello from tavrik!\nCode: hello.tap\n");
}

// A run from a tape alone is profiled as the tape's, and a cases file's
// tests as they run from the machine loaded: BASIC's boot and the load are
// none of theirs, the profile's totals those of a run from the loaded
// machine saved.
TEST_F(Tapes, ProfilesNameTheTapeAndLeaveOutItsLoad)
{
    const outcome r =
        tavrikrun({"--tape", "hello.tap", "--until-pc", "32787", "--profile", "r.out"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string run = get("r.out");
    EXPECT_NE(run.find("\ncmd: tavrik-run --tape hello.tap\n"), std::string::npos) << run;
    EXPECT_NE(run.find("\nob=(1) hello.tap\n"), std::string::npos) << run;

    ASSERT_EQ(tavrikrun({"--tape", "hello.tap", "--until-pc", "32768", "--save", "at.szx"}).status,
              0);
    const outcome from = tavrikrun({"--until-pc", "32787", "--tstates", "at.szx"});
    ASSERT_EQ(from.status, 0) << from.err;
    EXPECT_EQ(from.out, "T-states: 30860, instructions: 3808, interrupts: 1\n");
    put("cases.toml", "tape = \"hello.tap\"\nload = { until = 0x8000 }\n"
                      "[[test]]\nname = \"prints\"\nuntil = 0x8013\n");
    const outcome t = tavriktest({"--profile", "t.out", "cases.toml"});
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    const std::string tests = get("t.out");
    EXPECT_EQ(tests.substr(tests.rfind("\ntotals:")), "\ntotals: 30860 3808\n");
}

// With a snapshot, the tape plays from its start as the snapshot starts: a
// snapshot of BASIC with LOAD "" typed loads it, and one stopped in the
// ROM's loader waiting for it, a .szx at the T-state it holds too.
TEST_F(Tapes, ASnapshotPlaysTheTapeFromItsStart)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "booted.sna"}).status, 0);
    ASSERT_EQ(
        tavrikrun({"--type", "LOAD \"\"\n", "-n", "0", "--save", "typed.sna", "booted.sna"}).status,
        0);
    for (const char *saved : {"inloader.sna", "inloader.szx"})
        ASSERT_EQ(tavrikrun({"--until-pc", "0x056b", "--save", saved, "typed.sna"}).status, 0);
    for (const char *sna : {"typed.sna", "inloader.sna", "inloader.szx"}) {
        SCOPED_TRACE(sna);
        const outcome o = tavrikrun({"--tape", "hello.tzx", "--until-pc", "32787", "--text", sna});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(shown(o.out), "Hello from tavrik!\nCode: hello.tzx\n"
                                "tape: 18.8 s of 18.8 s, block 4 of 4\n");
    }
    // One saved part way through the BASIC block hears the tape from its
    // start: the ROM's loader fails.
    ASSERT_EQ(tavrikrun({"--tape", "hello.tap", "-n", "400", "--save", "midway.szx"}).status, 0);
    const outcome midway = tavrikrun({"--tape", "hello.tap", "--text", "midway.szx"});
    ASSERT_EQ(midway.status, 0) << midway.err;
    EXPECT_EQ(shown(midway.out), "Basic: loader\nLoading error, 0:1\n"
                                 "tape: 18.8 s of 18.8 s, block 4 of 4\n");
    // A snapshot of BASIC that is not loading: the tape plays by, unread.
    const outcome idle = tavrikrun({"--tape", "hello.tap", "-n", "100", "booted.sna"});
    ASSERT_EQ(idle.status, 0) << idle.err;
    EXPECT_EQ(idle.out, "tape: 2.0 s of 18.8 s, block 1 of 4\n");
}

// A call of LD-BYTES that the ROM would not load whole at once is left to
// the ROM by --fast-load: a verify, another flag, another length, a length
// of 0 (of a block of no data), a block whose pilot tone has ended (the
// call 101 frames after the tape starts, in its data's bits). Its run is
// the one with no fast loading, to every register, R too, and the bytes at
// IX. The call as asked is loaded fast: the same bytes, sooner.
TEST_F(Tapes, AFastLoadLeavesToTheRomWhatItWouldNotLoadWhole)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--bare", "--start", "32768"}).status, 0);
    const struct {
        const char *what;
        unsigned char flag, load, length; // load: SCF (LOAD), or AND A (VERIFY)
        bytes data;                       // the block's, after its flag
        bool late, fast;
    } cases[] = {
        {"as asked", 0xff, 0x37, 4, "tape", false, true},
        {"a verify", 0xff, 0xa7, 4, "tape", false, false},
        {"another flag", 0x00, 0x37, 4, "tape", false, false},
        {"another length", 0xff, 0x37, 3, "tape", false, false},
        {"no length", 0xff, 0x37, 0, "", false, false},
        {"the pilot ended", 0xff, 0x37, 4, "tape", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // EI; LD B,101; HALT; DJNZ to it; DI: the wait, when late. Then LD
        // IX,0x9000; LD DE,length; LD A,flag; SCF or AND A; CALL LD-BYTES;
        // DI; HALT.
        bytes code = c.late ? bytes("\xfb\x06\x65\x76\x10\xfd\xf3", 7) : "";
        code += bytes("\xdd\x21\x00\x90\x11", 5) + static_cast<char>(c.length) +
                bytes("\x00\x3e", 2) + static_cast<char>(c.flag) + static_cast<char>(c.load) +
                bytes("\xcd\x56\x05\xf3\x76", 5);
        put("ld.bin", code);
        const bytes block = tapeblock(0xff, c.data);
        put("one.tap", bytes(1, static_cast<char>(block.size())) + bytes(1, '\0') + block);
        fs::remove(work / "ld.sna");
        ASSERT_EQ(run({"ld.bin", "32768"}).status, 0);
        std::string outs[2];
        for (const bool fast : {false, true}) {
            std::vector<std::string> args = {"--tape", "one.tap", "-n",       "300",
                                             "--regs", "--peek",  "0x9000:4", "ld.sna"};
            if (fast)
                args.push_back("--fast-load");
            const outcome o = tavrikrun(args);
            ASSERT_EQ(o.status, 0) << o.err;
            outs[fast] = o.out;
        }
        if (c.fast) {
            EXPECT_EQ(outs[0].substr(0, outs[0].find('\n')), "36864: 116 97 112 101");
            EXPECT_EQ(outs[1].substr(0, outs[1].find('\n')), "36864: 116 97 112 101");
            EXPECT_NE(outs[1], outs[0]) << "R as the HALT after it has counted its fetches";
        } else {
            EXPECT_EQ(outs[1], outs[0]);
        }
    }
}

// The tape is heard in the WAV as Fuse mixes it beside the speaker: while
// the ROM waits in the header's pilot tone, each of its pulses (2168
// T-states) moves the sound by tapelevel, above the MIC bit that LD-BYTES
// writes.
TEST_F(Tapes, TheWavHearsTheTape)
{
    const outcome o = tavrikrun({"--tape", "hello.tap", "-n", "150", "--wav", "t.wav"});
    ASSERT_EQ(o.status, 0) << o.err;
    const outcome raw =
        exec(SOX, {"t.wav", "-t", "raw", "-e", "signed", "-b", "16", "-L", "t.raw"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    const bytes b = get("t.raw");
    std::vector<int> s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s.push_back(static_cast<short>(static_cast<unsigned char>(b[i]) |
                                       static_cast<unsigned char>(b[i + 1]) << 8));
    // A second of the pilot, 3 s into the run: its samples the MIC bit's
    // level, or that and the tape's, each pulse 27 samples at 44100 a second.
    const std::size_t from = 3 * speaker::rate, to = from + speaker::rate;
    ASSERT_GT(s.size(), to);
    const int tapelevel = 983; // Fuse's AMPL_TAPE to its AMPL_BEEPER, 2 to 50, of EAR's 24576
    const int low = speaker::miclevel, high = low + tapelevel;
    long edges = 0, others = 0;
    for (std::size_t i = from; i < to; ++i) {
        others += s[i] < low || s[i] > high;
        edges += (s[i - 1] < (low + high) / 2) != (s[i] < (low + high) / 2);
    }
    EXPECT_EQ(others, 0) << "samples of another level than the MIC bit's and the tape's";
    EXPECT_EQ(*std::max_element(s.begin() + from, s.begin() + to), high);
    const double pulses = 3500000.0 / 2168; // a second's pulses
    EXPECT_NEAR(static_cast<double>(edges), pulses, pulses * 0.002);
}

// What is no tape that plays, and options that need one: a clear message,
// status 1, and nothing written.
TEST_F(Tapes, WhatIsNoTapeIsRefused)
{
    const bytes tap = get("hello.tap");
    put("short.tap", tap.substr(0, tap.size() - 10));
    put("unknown.tzx", bytes("ZXTape!\x1a\x01\x14\x42\x01\x02", 13)); // block 0x42, unknown
    put("empty.tap", "");
    put("names.tzx", tapewriter().comment("nothing plays").tzx());
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "booted.sna"}).status, 0);
    fs::copy_file(work / "booted.sna", work / "snapshot.tap");
    fs::copy_file(work / "hello.tap", work / "tape.sna");
    ASSERT_EQ(mkfifo((work / "fifo.tap").c_str(), 0600), 0);
    fs::create_directory(work / "folder.tap");
    fs::create_symlink("gone.tap", work / "dangling.tap");
    // The largest file read whole, and one byte more (holes, no room taken).
    for (const auto &[name, size] : {std::pair<const char *, std::uintmax_t>{"most.tzx", 64 << 20},
                                     {"over.tzx", (64 << 20) + 1}}) {
        put(name, "");
        fs::resize_file(work / name, size);
    }
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--tape", "short.tap"},
         "tavrik-run: short.tap: libspectrum cannot read it as a tape: not enough data in "
         "buffer\n"},
        {{"--tape", "unknown.tzx"},
         "tavrik-run: unknown.tzx: libspectrum cannot read it as a tape: unknown block type "
         "0x42\n"},
        {{"--tape", "empty.tap"}, "tavrik-run: empty.tap: it holds no block\n"},
        {{"--tape", "names.tzx"}, "tavrik-run: names.tzx: its blocks play no pulse\n"},
        {{"--tape", "snapshot.tap"},
         "tavrik-run: snapshot.tap: libspectrum cannot read it as a tape: not enough data in "
         "buffer\n"},
        {{"--tape", "booted.sna"},
         "tavrik-run: booted.sna: it is a snapshot, not a tape: run it as the SNAPSHOT\n"},
        {{"tape.sna"},
         "tavrik-run: tape.sna: a 48K SNA snapshot is 49179 bytes, and this file has " +
             std::to_string(tap.size()) + "\n"},
        {{"--tape", "fifo.tap"}, "tavrik-run: fifo.tap: it is a named pipe, not a file\n"},
        {{"--tape", "folder.tap"}, "tavrik-run: folder.tap: it is a folder, not a file\n"},
        {{"--tape", "dangling.tap"}, "tavrik-run: dangling.tap: No such file or directory\n"},
        {{"--tape", "most.tzx"},
         "tavrik-run: most.tzx: libspectrum cannot read it as a tape: wrong signature\n"},
        {{"--tape", "over.tzx"},
         "tavrik-run: over.tzx: it is larger than 64 MiB, which no tape is\n"},
        {{"--tape", ""}, "tavrik-run: --tape needs a file name" + hint},
        {{"--tape", "hello.tap", "--tape", "hello.tzx"},
         "tavrik-run: --tape may be given once only: hello.tap, then hello.tzx" + hint},
        {{"--fast-load", "booted.sna"},
         "tavrik-run: --fast-load: it is for --tape, and no tape is given" + hint},
        {{"--until-tape-end", "booted.sna"},
         "tavrik-run: --until-tape-end: it is for --tape, and no tape is given" + hint},
        {{"--tape", "hello.tap", "--call", "32768"},
         "tavrik-run: --call: with --tape, the routine is called from where a SNAPSHOT "
         "stands: give one" +
             hint},
        {{"--tape", "hello.tap", "--until-tape-end", "-n", "10"},
         "tavrik-run: --until-tape-end: the tape did not stop in 74 frames\n"},
        {{"--tape", "hello.tap", "--png", "-"},
         "tavrik-run: standard output takes either the report of --text, --peek, --regs, "
         "--tstates and --tape or a file, not both" +
             hint},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--save", "out.sna"});
        SCOPED_TRACE(typed(args));
        const outcome o = tavrikrun(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(work / "out.sna")) << "the snapshot was written";
        EXPECT_EQ(get("hello.tap"), tap) << "the tape changed";
    }
}

// A cases file's tape, loaded once to where its load ends, each test from a
// copy of it; a fast load and the file's own snapshot beside it; a test's
// own tape; a load that does not end where it says fails its tests.
TEST_F(Tapes, ACasesFileTestsTheProgramAsItsTapeLoads)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "booted.sna"}).status, 0);
    ASSERT_EQ(
        tavrikrun({"--type", "LOAD \"\"\n", "-n", "0", "--save", "typed.sna", "booted.sna"}).status,
        0);
    put("other.tzx", tapewriter().tone(2168, 100).tzx());
    put("cases.toml", "tape = \"hello.tap\"\n"
                      "load = { until = 0x8000 }\n"
                      "[[test]]\n"
                      "name = \"prints its line\"\n"
                      "frames = 5\n"
                      "text = \"Hello from tavrik!\"\n"
                      "[[test]]\n"
                      "name = \"fast\"\n"
                      "fast_load = true\n"
                      "frames = 5\n"
                      "text = \"Hello from tavrik!\"\n"
                      "expect = { SP = 0x7FE8, PC = 0x8013 }\n"
                      "[[test]]\n"
                      "name = \"from a snapshot typed\"\n"
                      "snapshot = \"typed.sna\"\n"
                      "until = 0x8013\n"
                      "text = \"Hello from tavrik!\"\n"
                      "[[test]]\n"
                      "name = \"a tone alone\"\n"
                      "tape = \"other.tzx\"\n"
                      "frames = 1\n");
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.substr(0, o.out.find("  registers:")),
              "TAP version 13\n1..4\nok 1 - prints its line\nok 2 - fast\n"
              "ok 3 - from a snapshot typed\nnot ok 4 - a tone alone\n  ---\n"
              "  message: \"the tape did not load: it did not reach 0x8000 in 568 frames, at "
              "0.1 s of 0.1 s, block 1 of 1\"\n  at: \"cases.toml:18\"\n  failures:\n"
              "    - check: \"load\"\n      message: \"the tape did not load: it did not reach "
              "0x8000 in 568 frames, at 0.1 s of 0.1 s, block 1 of 1\"\n");
    EXPECT_NE(o.out.find("  last: []\n"), std::string::npos) << "a load runs no test";
}

// The bundled tape is the one pasmo makes of hello.asm now, and the tests
// of examples/hello.toml pass on it.
TEST_F(Tapes, TheExampleTapeIsPasmosAndItsTestsPass)
{
    const fs::path examples = EXAMPLE_SOURCE_DIR;
    EXPECT_TRUE(get(examples / "hello.tap") == get("hello.tap")) << "pasmo makes another tape now";
    fs::copy_file(examples / "hello.toml", work / "hello.toml");
    const outcome o = tavriktest({"hello.toml"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.out.substr(o.out.rfind('#')), "# 2 passed, 0 failed\n");
}

// What a cases file's tape keys refuse: exit 2, the place in the file.
TEST_F(Tapes, ACasesFilesTapeKeysAreChecked)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "booted.sna"}).status, 0);
    ASSERT_EQ(mkfifo((work / "fifo.tap").c_str(), 0600), 0);
    const struct {
        std::string file, message;
    } cases[] = {
        {"fast_load = true\nsnapshot = \"booted.sna\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:1:13: fast_load is for a tape, and no tape is named"},
        {"load = { until = 1 }\nsnapshot = \"booted.sna\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:1:8: load is for a tape, and no test loads one"},
        {"tape = \"hello.tap\"\nload = { until = 1, until_tape_end = true }\n[[test]]\nname = "
         "\"t\"\n",
         "cases.toml:2:38: until_tape_end is a second end, after until: a load ends at one"},
        {"tape = \"hello.tap\"\nload = { until_tape_end = false }\n[[test]]\nname = \"t\"\n",
         "cases.toml:2:27: a load ends somewhere: at until, or until_tape_end = true"},
        {"tape = \"hello.tap\"\nload = { until = 1, frames = 0 }\n[[test]]\nname = \"t\"\n",
         "cases.toml:2:30: frames of a load is the bound of its run, which takes 1 to 99999999"},
        {"tape = \"hello.tap\"\nload = { at = 1 }\n[[test]]\nname = \"t\"\n",
         "cases.toml:2:10: unknown key 'at' in load (its keys: until, until_tape_end, frames)"},
        {"tape = \"gone.tap\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:1:8: tape: gone.tap: No such file or directory"},
        {"tape = \"booted.sna\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:1:8: tape: booted.sna: it is a snapshot, not a tape: run it as the SNAPSHOT"},
        {"tape = 1\n[[test]]\nname = \"t\"\n", "cases.toml:1:8: tape is a string, in quotes"},
        {"tape = \"fifo.tap\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:1:8: tape: fifo.tap: it is a named pipe, not a file"},
        {"tape = \"\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:1:8: tape: No such file or directory"},
        {"tape = \"hello.tap\"\nload = \"main\"\n[[test]]\nname = \"t\"\n",
         "cases.toml:2:8: load is a table, as { key = value }"},
        {"tape = \"hello.tap\"\nload = { until = \"main\" }\n[[test]]\nname = \"t\"\n",
         "cases.toml:2:18: until: no symbol main: no symbol file was read"},
        {"tape = \"hello.tap\"\n[[test]]\nname = \"t\"\nfast_load = 1\n",
         "cases.toml:4:13: fast_load is true or false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        put("cases.toml", c.file);
        const outcome o = tavriktest({"cases.toml"});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "tavrik-test: " + c.message + "\n");
    }
}

// libspectrum's reason for a file it cannot read reaches the message
// however the run's files went before: a tape and a .z80 read in one run,
// in either order, leave each reader its own words.
TEST_F(Tapes, LibspectrumsReasonsStayWithTheirReader)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "booted.sna"}).status, 0);
    ASSERT_EQ(tavrikrun({"-n", "0", "--save", "good.z80", "booted.sna"}).status, 0);
    put("bad.z80", get("good.z80").substr(0, 200));
    const bytes tap = get("hello.tap");
    put("short.tap", tap.substr(0, tap.size() - 10));
    const std::string test = "[[test]]\nname = \"t\"\nframes = 1\n";
    put("z80.toml", "snapshot = \"good.z80\"\n" + test);
    put("tape.toml", "tape = \"hello.tap\"\nload = { until = 0x8000 }\n" + test);
    put("badz80.toml", "snapshot = \"bad.z80\"\n" + test);
    put("badtape.toml", "tape = \"short.tap\"\n" + test);
    const struct {
        std::vector<std::string> files;
        std::string message;
    } runs[] = {
        {{"z80.toml", "tape.toml", "badz80.toml"},
         "badz80.toml:1:12: snapshot: bad.z80: libspectrum cannot read it: read_v2_block: not "
         "enough data in buffer"},
        {{"tape.toml", "z80.toml", "badtape.toml"},
         "badtape.toml:1:8: tape: short.tap: libspectrum cannot read it as a tape: not enough "
         "data in buffer"},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(typed(r.files));
        const outcome o = tavriktest(r.files);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "tavrik-test: " + r.message + "\n");
    }
}

} // namespace
