// tavrik-run as a user runs it on linked templates: keys typed, text, memory, PNG and save.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "runargs.h"

namespace {

const std::string rom = OPENSE_ROM;

class Run : public Folder {
  protected:
    outcome tavrikrun(const std::vector<std::string> &args)
    {
        return exec(RUN_PATH, args);
    }

    // Makes the template of the tavrik-template arguments args and links the
    // assembled program name (in Z80_BUILD_DIR) there at 32768, as sna.
    void link(const std::vector<std::string> &args, const std::string &name, const std::string &sna)
    {
        std::vector<std::string> make = args;
        make.insert(make.begin(), "--force");
        const outcome t = exec(TEMPLATE_PATH, make);
        ASSERT_EQ(t.status, 0) << t.err;
        fs::copy_file(fs::path(Z80_BUILD_DIR) / (name + ".bin"), work / (sna + ".bin"),
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(run({sna + ".bin", "32768"}).status, 0);
        fs::remove(work / (sna + ".bin"));
        fs::remove(work / "image.sna");
    }

    // A run that must succeed: its standard output.
    std::string shows(const std::vector<std::string> &args)
    {
        const outcome o = tavrikrun(args);
        EXPECT_EQ(o.err, "") << typed(args);
        EXPECT_EQ(o.status, 0) << typed(args);
        return o.out;
    }

    // The snapshot sna after its saved state has gone on: what --peek shows
    // of the RAM at 40000 once the state saved after n frames runs m more,
    // and what it shows run n + m frames at once. Yields both, saved first.
    std::pair<std::string, std::string> goneon(const std::string &sna, unsigned n, unsigned m)
    {
        const std::string peek = "40000:64";
        fs::remove(work / "mid.sna");
        shows({"-n", std::to_string(n), "--save", "mid.sna", sna});
        return {shows({"-n", std::to_string(m), "--peek", peek, "mid.sna"}),
                shows({"-n", std::to_string(n + m), "--peek", peek, sna})};
    }
};

// The names in a folder's tree, to show what a run left without its bytes.
std::string names(const std::map<std::string, bytes> &tree)
{
    std::string all;
    for (const auto &entry : tree)
        all += entry.first + " ";
    return all;
}

bytes fixture(const std::string &name)
{
    std::ifstream f(fs::path(FIXTURE_DIR) / name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}

// The 16-bit word at offset at of a snapshot's bytes, low byte first.
unsigned word(const bytes &sna, std::size_t at)
{
    return unsigned{static_cast<unsigned char>(sna[at])} |
           unsigned{static_cast<unsigned char>(sna[at + 1])} << 8;
}

TEST_F(Run, TextIsTheScreenHelloLeaves)
{
    link({"--rom", rom, "--start", "32768"}, "hello", "hello");
    link({"--bare", "--start", "32768"}, "hello", "bare");

    // The line on the first of the 24 lines, OpenSE's copyright on the last;
    // then the peeks in their order (CHARS: 0 for the ROM's font; the ROM's DI).
    EXPECT_EQ(shows({"--rom", rom, "--text", "hello.sna", "--peek", "23606:2", "--peek", "0"}),
              fixture("hello.txt") + "23606: 0 60\n0: 243\n");
    EXPECT_EQ(shows({"-r", rom, "-t", "-t", "-n", "50", "hello.sna"}), fixture("hello.txt"));

    // Not before a frame has run, nor without the ROM's state that a bare template lacks.
    const struct {
        const char *sna, *frames;
    } absent[] = {{"hello.sna", "0"}, {"bare.sna", "100"}};
    for (const auto &c : absent) {
        SCOPED_TRACE(c.sna);
        const std::string text = shows({"--rom", rom, "--text", c.sna, "--frames", c.frames});
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
        EXPECT_EQ(text.find("Hello"), std::string::npos) << text;
    }
}

TEST_F(Run, TypedTextReachesBasic)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "basic.sna"}).status, 0);
    const struct {
        const char *type;
        std::vector<std::string> lines; // lines the screen shows
    } cases[] = {
        // Repeated keys, each taken once.
        {"print 11+11\\n", {"22", "OK, 0:1"}},
        {"PRINT 1000001+1\n", {"1000002", "OK, 0:1"}},
        // Every letter and digit, and every symbol of the keyboard in L mode,
        // and capitals, in strings.
        {"print \"abcdefghijklmnopqrstuvwxyz\";\"0123456789\"\\n",
         {"abcdefghijklmnopqrstuvwxyz012345", "6789", "OK, 0:1"}},
        {"print \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\\n", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "OK, 0:1"}},
        {"print \"Hi, !$%&'()_<>;^\";\"-=:?/*.#@+£\"\\n",
         {"Hi, !$%&'()_<>;^-=:?/*.#@+£", "OK, 0:1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const std::string text =
            shows({"--rom", rom, "--type", c.type, "-n", "20", "-t", "basic.sna"});
        for (const std::string &line : c.lines)
            EXPECT_NE(("\n" + text).find("\n" + line + "\n"), std::string::npos) << text;
    }
}

TEST_F(Run, KeysReachTheUlasHalfRows)
{
    link({"--bare", "--start", "32768"}, "keys", "keys");
    // Each press: all half-rows read at once, then each from A8 to A15 (31: no key down).
    EXPECT_EQ(
        shows({"--keys", "q caps+space  sym+p", "--until-halt", "--peek", "40000:27", "keys.sna"}),
        "40000: 30 31 31 30 31 31 31 31 31 "
        "30 30 31 31 31 31 31 31 30 "
        "28 31 31 31 31 31 30 31 29\n");
    // --keys, --type and --wait in the order given.
    EXPECT_EQ(shows({"--type", "Q", "-k", "a", "--wait", "30", "--type", "\"", "--until-halt",
                     "--peek", "40000:27", "keys.sna"}),
              "40000: 30 30 31 30 31 31 31 31 31 "
              "30 31 30 31 31 31 31 31 31 "
              "28 31 31 31 31 31 30 31 29\n");
}

TEST_F(Run, EachPressAndWaitTakesItsFrames)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "basic.sna"}).status, 0);
    // BASIC counts every frame in FRAMES: a press is held 2 frames and let go
    // 6, a wait is its frames, and -n runs its own after them.
    const auto frames = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--peek", "23672:2", "basic.sna"});
        const std::string out = shows(args);
        const std::size_t colon = out.find(':');
        const unsigned lo = static_cast<unsigned>(std::stoul(out.substr(colon + 1)));
        const unsigned hi = static_cast<unsigned>(std::stoul(out.substr(out.rfind(' '))));
        return lo | hi << 8;
    };
    const unsigned start = frames({"-n", "0"});
    const struct {
        std::vector<std::string> args;
        unsigned after; // frames run
    } cases[] = {
        {{"--keys", "a", "-n", "0"}, 8},
        {{"--keys", "a b", "-n", "0"}, 16},
        {{"--wait", "30", "-n", "0"}, 30},
        {{"--wait", "0", "-n", "5"}, 5},
        {{"--wait", "10", "--type", "x", "--wait", "3", "-n", "4"}, 25},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frames(c.args), start + c.after) << typed(c.args);
}

TEST_F(Run, ASavedStateGoesOnAsTheOriginal)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "basic.sna"}).status, 0);
    // BASIC's cursor flashes every 16 frames: the run before the save is a
    // whole number of flashes, which the snapshot does not keep.
    const std::vector<std::string> typed = {"--rom", rom, "--type", "print 7", "basic.sna"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), typed.begin(), typed.end());
        return args;
    };
    ASSERT_EQ(shows(with({"-n", "72", "--save", "mid.sna"})), ""); // 7 presses of 8 frames, 72 more
    // The registers too, R among them: the saved machine goes on where a
    // loader starts it, whose first frame is the original's next.
    const std::string later = shows({"--rom", rom, "-n", "37", "-t", "-p", "later.png", "mid.sna",
                                     "--peek", "23672:3", "--regs"});
    const std::string whole = shows(with(
        {"-n", std::to_string(72 + 37), "-t", "-p", "whole.png", "--peek", "23672:3", "--regs"}));
    EXPECT_EQ(later, whole);
    EXPECT_NE(whole.find("print 7"), std::string::npos) << whole;
    EXPECT_EQ(get("later.png"), get("whole.png"));
    EXPECT_EQ(get("later.png").substr(1, 3), "PNG");
}

TEST_F(Run, AStateSavedAmidPrefixedInstructionsGoesOn)
{
    // Loops of instructions with prefixes, interrupts off and on: whatever
    // frame a save ends, the saved state is the original's, and goes on with
    // whole instructions (the trap, byte 4, counts an opcode run without its
    // prefix). It goes on earlier by the T-states the original's frame began
    // late, which a snapshot does not keep: the counts may run ahead.
    link({"--bare", "--start", "32768"}, "prefixed", "off");
    link({"--bare", "--start", "32771"}, "prefixed", "on");
    for (const char *sna : {"off.sna", "on.sna"})
        for (unsigned n = 1; n <= 12; ++n) {
            SCOPED_TRACE(std::string(sna) + " saved after " + std::to_string(n) + " frames");
            const auto [saved, original] = goneon(sna, n, 0);
            EXPECT_EQ(saved, original);
            const std::string later = goneon(sna, n, 3).first;
            std::istringstream counts(later.substr(later.find(':') + 1));
            unsigned b[5] = {};
            for (unsigned &v : b)
                counts >> v;
            EXPECT_EQ(b[4], 0u) << later;
        }
}

TEST_F(Run, AStateSavedAtAHaltIsTheMachineThere)
{
    link({"--bare", "--start", "32768"}, "stops", "stops");
    shows({"--until-halt", "--save", "halted.sna", "stops.sna"});
    const bytes s = get("halted.sna");
    ASSERT_EQ(s.size(), snalen);
    const unsigned sp = word(s, 23);
    EXPECT_EQ(word(s, headlen + sp - 16384), 32776u) << "the program counter on the HALT";
    EXPECT_EQ(static_cast<unsigned char>(s[20]) & 0x7f, 4u) << "R: 4 opcodes since LD R,A";
    EXPECT_EQ(s[19], '\0') << "interrupts off";
    // Run on, it stays there.
    EXPECT_EQ(shows({"--until-halt", "-n", "1", "--peek", "40000", "halted.sna"}), "40000: 0\n");
    // Its T-states and instructions, the HALT's included, --tstates alone asked for.
    EXPECT_EQ(shows({"--until-halt", "--tstates", "stops.sna"}),
              "T-states: 36, instructions: 7, interrupts: 0\n");
}

TEST_F(Run, FilesGoToStandardOutputWhole)
{
    link({"--rom", rom, "--start", "32768"}, "hello", "hello");
    shows({"-p", "shot.png", "-s", "saved.sna", "hello.sna"});
    EXPECT_EQ(shows({"--png", "-", "hello.sna"}), get("shot.png"));
    EXPECT_EQ(shows({"--save", "-", "hello.sna"}), get("saved.sna"));
    // The other file stands too, standard output taking its own last.
    EXPECT_EQ(shows({"--png", "-", "--save", "again.sna", "hello.sna"}), get("shot.png"));
    EXPECT_EQ(get("again.sna"), get("saved.sna"));

    // Each file the same through a pipe, which cannot seek, as through a
    // file; a file named - is ./-, beside standard output. A trace and a
    // GIF go there as the run goes, so a run that fails after (a stop not
    // reached) has shown what it made of them; the others come at its end.
    link({"--bare", "--start", "32768"}, "tone", "tone");
    for (const char *opt : {"--png", "--save", "--trace", "--wav", "--gif"}) {
        SCOPED_TRACE(opt);
        const std::string named = opt == std::string("--save") ? "named.sna" : "named";
        shows({"-n", "1", opt, named, "tone.sna"});
        const outcome failed = tavrikrun({"-n", "1", "--until-halt", opt, "-", "tone.sna"});
        EXPECT_EQ(failed.status, 1);
        const bool streamed = opt == std::string("--trace") || opt == std::string("--gif");
        EXPECT_EQ(failed.out.empty(), !streamed) << failed.out.size() << " bytes";
        EXPECT_EQ(get(named).compare(0, failed.out.size(), failed.out), 0) << "not its start";
        const outcome piped =
            exec("sh", {"-c", "\"$0\" -n 1 \"$1\" - tone.sna | cat", RUN_PATH, opt});
        EXPECT_EQ(piped.err, "");
        EXPECT_TRUE(piped.out == get(named)) << "piped, " << piped.out.size() << " bytes";
        const std::string other = opt == std::string("--png") ? "--trace" : "--png";
        fs::remove(work / "-");
        const std::string out = shows({"-n", "1", opt, "-", other, "./-", "tone.sna"});
        EXPECT_TRUE(out == get(named)) << "beside ./-, " << out.size() << " bytes";
        shows({"-f", "-n", "1", other, "named", "tone.sna"});
        EXPECT_TRUE(get("-") == get("named")) << other << " ./-";
        fs::remove(work / "named");
        fs::remove(work / named);
    }
}

TEST_F(Run, ACalledRoutineIsAUnitTest)
{
    link({"--bare", "--start", "32768"}, "routines", "routines");
    // Called with registers set: its results, and its T-states as the sum
    // of its instructions' (each repeat of LDIR one more instruction).
    const struct {
        std::vector<std::string> args;
        std::string regs, tstates;
    } cases[] = {
        {{"--call", "32768", "--reg", "HL=21"},
         "PC=8000 SP=8000 AF=0000 BC=0000 DE=0000 HL=002A IX=0000 IY=5C3A AF'=0000 BC'=0000 "
         "DE'=0000 HL'=0000 I=3F R=02 IM=1 IFF1=0 IFF2=0",
         "T-states: 21, instructions: 2, interrupts: 0"},
        {{"--call", "0x8020", "--reg", "bc=0x0305"},
         "PC=8000 SP=8000 AF=0F08 BC=0005 DE=0000 HL=0000 IX=0000 IY=5C3A AF'=0000 BC'=0000 "
         "DE'=0000 HL'=0000 I=3F R=08 IM=1 IFF1=0 IFF2=0",
         "T-states: 60, instructions: 8, interrupts: 0"}, // 9 + 17 B
        {{"--call", "32864", "--reg", "BC=4", "--reg", "IY=0"},
         "PC=8000 SP=8000 AF=0020 BC=0000 DE=9C54 HL=0004 IX=0000 IY=0000 AF'=0000 BC'=0000 "
         "DE'=0000 HL'=0000 I=3F R=0B IM=1 IFF1=0 IFF2=0",
         "T-states: 109, instructions: 7, interrupts: 0"}, // 25 + 21 BC
        // A stack at the top of RAM: the return address pushed at 65534 and 65535.
        {{"--call", "32768", "--reg", "HL=21", "--reg", "SP=0"},
         "PC=8000 SP=0000 AF=0000 BC=0000 DE=0000 HL=002A IX=0000 IY=5C3A AF'=0000 BC'=0000 "
         "DE'=0000 HL'=0000 I=3F R=02 IM=1 IFF1=0 IFF2=0",
         "T-states: 21, instructions: 2, interrupts: 0"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--regs", "--tstates", "routines.sna"});
        EXPECT_EQ(shows(args), c.regs + "\n" + c.tstates + "\n") << typed(args);
    }
    // A routine comes back by a return with the stack moved, the run ended
    // there; a call of the return address (32768, double) is none: SP and
    // the time at the end.
    const struct {
        const char *code, *sp, *tstates;
    } returns[] = {
        {"0xe1,0xc5,0xe9", "7FFE", "25, instructions: 3"},      // pop hl; push bc; jp (hl)
        {"0xe1,0xc5,0xe5,0xc9", "7FFE", "42, instructions: 4"}, // pop hl; push bc; push hl; ret
        {"0xe1,0xd1,0xe9", "8002", "24, instructions: 3"},      // pop hl; pop de; jp (hl)
        {"0xcd,0,0x80,0xc9", "8000", "48, instructions: 4"},    // call double; ret
    };
    for (const auto &r : returns) {
        SCOPED_TRACE(r.code);
        const std::string out = shows({"--poke", std::string("0x9000,") + r.code, "--call",
                                       "0x9000", "--regs", "--tstates", "routines.sna"});
        EXPECT_EQ(out.substr(0, 15), std::string("PC=8000 SP=") + r.sp) << out;
        EXPECT_NE(out.find("\nT-states: " + std::string(r.tstates) + ", interrupts: 0\n"),
                  std::string::npos)
            << out;
    }
    // A RET NZ not taken, just before the return address, runs on into it:
    // no return, until double returns with SP back.
    EXPECT_EQ(shows({"--reg", "SP=0x9000", "--reg", "AF=0x0040", "--poke", "0x7FFF,0xC0", "--call",
                     "0x7FFF", "--tstates", "routines.sna"}),
              "T-states: 26, instructions: 3, interrupts: 0\n");
    // Its memory, poked first and peeked after.
    EXPECT_EQ(shows({"--call", "32832", "--poke", "40000,7,0xfe", "--poke", "40002,9", "--peek",
                     "40000:3", "--tstates", "routines.sna"}),
              "40000: 8 255 9\nT-states: 70, instructions: 4, interrupts: 0\n");
    // Stopped on a label: the registers there, before its instruction runs.
    EXPECT_EQ(shows({"--call", "32800", "--reg", "BC=0x0305", "--until-pc", "32803", "--until-pc",
                     "0x8024", "--regs", "routines.sna"}),
              "PC=8024 SP=7FFE AF=0F08 BC=0005 DE=0000 HL=0000 IX=0000 IY=5C3A AF'=0000 BC'=0000 "
              "DE'=0000 HL'=0000 I=3F R=07 IM=1 IFF1=0 IFF2=0\n");
}

TEST_F(Run, RegistersAndTheirBytesAreSetInTheOrderGiven)
{
    link({"--bare", "--start", "32768"}, "routines", "routines");
    const std::string loaded = "PC=8000 SP=8000 AF=0000 BC=0000 DE=0000 HL=0000 IX=0000 IY=5C3A "
                               "AF'=0000 BC'=0000 DE'=0000 HL'=0000 I=3F R=00 IM=1 IFF1=0 IFF2=0";
    const struct {
        std::vector<std::string> regs;
        std::vector<std::string> shown; // what --regs shows other than the snapshot's
    } cases[] = {
        {{"AF=0x1234", "A=7"}, {"AF=0734"}},
        {{"AF=0x1234", "f=0x56"}, {"AF=1256"}},
        {{"A=7", "AF=0x1234"}, {"AF=1234"}},
        {{"B=1", "C=2", "d=3", "E=4", "H=5", "l=6"}, {"BC=0102", "DE=0304", "HL=0506"}},
        {{"IXH=0xAB", "IXL=0xCD", "iyh=1", "IYL=0XFF"}, {"IX=ABCD", "IY=01FF"}},
        {{"HL=0xFFFF", "H=0", "BC=0xFFFF", "C=0"}, {"BC=FF00", "HL=00FF"}},
        {{"SP=0", "pc=65535", "af'=1", "I=255", "R=0x7f", "IM=2", "IFF1=1", "iff2=1"},
         {"PC=FFFF", "SP=0000", "AF'=0001", "I=FF", "R=7F", "IM=2", "IFF1=1", "IFF2=1"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-n", "0", "--regs"};
        for (const std::string &r : c.regs)
            args.insert(args.end(), {"--reg", r});
        args.push_back("routines.sna");
        // The line loaded, each register shown changed in its place.
        std::string want = loaded;
        for (const std::string &field : c.shown) {
            const std::size_t at = (" " + want).find(" " + field.substr(0, field.find('=') + 1));
            ASSERT_NE(at, std::string::npos) << field;
            want.replace(at, field.size(), field);
        }
        EXPECT_EQ(shows(args), want + "\n") << typed(args);
    }
}

TEST_F(Run, NumbersAreDecimalDigitsOrHex)
{
    link({"--bare", "--start", "32768"}, "routines", "routines");
    const struct {
        std::vector<std::string> args;
        std::string shows;
    } cases[] = {
        {{"--poke", "0x9C40,0XFE,07,9", "--peek", "0X9C40:0x3"}, "40000: 254 7 9\n"},
        {{"--poke", "040000,1", "--peek", "40000:00001"}, "40000: 1\n"},
        {{"--poke", "0xffff,7", "--peek", "65535"}, "65535: 7\n"}, // the top byte of RAM
        {{"--poke", "16384,0x2A", "--peek", "0x4000:1"}, "16384: 42\n"},
        {{"--peek", "0:0x10000"}, ""}, // all of memory, the ROM's first byte first
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-n", "0", "routines.sna"});
        const std::string out = shows(args);
        if (c.shows.empty())
            EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 65536) << typed(args);
        else
            EXPECT_EQ(out, c.shows) << typed(args);
    }
}

TEST_F(Run, ARoutinesCountIsItsOwn)
{
    // A call starts where the frame's interrupt has just passed, whatever
    // the template: in a booted one, interrupts on, a routine shorter than a
    // frame is never interrupted, and a longer one meets the interrupts a
    // real machine would, the first 224 + 69888 - 256 = 69856 T-states in.
    // The routine: a prelude of P T-states, then ld bc,N; l: dec bc; ld a,b;
    // or c; jr nz,l; ret: P + 26 N + 15 T-states, its last JR ending at
    // P + 26 N + 5. Ending at 69856 it meets INT, at 69855 it does not.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "booted.sna"}).status, 0);
    const auto called = [&](const std::string &code) {
        return shows({"--rom", rom, "--poke", "32768," + code, "--call", "32768", "--tstates",
                      "booted.sna"});
    };
    EXPECT_EQ(called("0x19,0xc9"), "T-states: 21, instructions: 2, interrupts: 0\n"); // ADD HL,DE
    const struct {
        const char *prelude; // its T-states
        unsigned p, n, interrupts;
    } loops[] = {
        {"0x3e,0,0x3e,0,", 14, 2686, 0}, // ld a,0 twice: its JR ends at 69855
        {"0,0,0x3e,0,", 15, 2686, 1},    // nop; nop; ld a,0: at 69856
        {"", 0, 6000, 2},                // 156015 T-states of its own
    };
    for (const auto &l : loops) {
        SCOPED_TRACE(std::to_string(l.p) + " + 26 * " + std::to_string(l.n));
        const std::string out =
            called(l.prelude + std::string("1,") + std::to_string(l.n & 0xff) + "," +
                   std::to_string(l.n >> 8) + ",0x0b,0x78,0xb1,0x20,0xfb,0xc9");
        EXPECT_NE(out.find(", interrupts: " + std::to_string(l.interrupts) + "\n"),
                  std::string::npos)
            << out;
        if (l.interrupts == 0) {
            EXPECT_EQ(out, "T-states: " + std::to_string(l.p + 26 * l.n + 15) + ", instructions: " +
                               std::to_string(4 * l.n + 4) + ", interrupts: 0\n");
        }
    }
}

TEST_F(Run, ALoadedSnapshotStarts224TstatesBeforeTheInterrupt)
{
    // In a bare template, interrupts off: ei (4 T-states); ld a,0 (7); halt
    // (4) ends at 15, and the halted fetches, 4 T-states each, reach 227,
    // the first at or past INT at 224; IM 1's acknowledge, 13, then reaches
    // 56 at 240. Started a T-state late, the halted fetches would reach INT
    // at 224 itself: 236 T-states.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--bare", "--start", "32768", "bare.sna"}).status, 0);
    EXPECT_EQ(
        shows({"--poke", "32768,0xfb,0x3e,0,0x76", "--until-pc", "56", "--tstates", "bare.sna"}),
        "T-states: 240, instructions: 3, interrupts: 1\n");
}

// Frames run alike however the run goes: at the machine's full speed
// (--tstates alone), watched instruction by instruction (--trace) or with
// a picture at each frame's end (--gif). A bare template's NOPs (4 T-states)
// fill a frame with 17472 instructions, and JR $ (12) with 5824 a frame for
// as long as it runs: -n N is N frames of 69888 T-states each way, the
// trace a line an instruction. A program that halts for each interrupt
// (EI; HALT; JR back to the HALT, through the ROM's routine) counts the
// same each way, the trace a line for each instruction and each interrupt
// and none for the fetches of the halted Z80.
TEST_F(Run, FramesRunAlikeWatchedOrNot)
{
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--bare", "--start", "32768", "bare.sna"}).status, 0);
    const std::vector<std::vector<std::string>> ways = {
        {}, {"--trace", "t.txt"}, {"--gif", "g.gif"}, {"--trace", "t.txt", "--gif", "g.gif"}};
    const auto lines = [&] {
        const bytes t = get("t.txt");
        return static_cast<unsigned long long>(std::count(t.begin(), t.end(), '\n'));
    };
    const auto ran = [&](const std::vector<std::string> &way, const std::string &frames,
                         const std::string &poke) {
        std::vector<std::string> args = {"-f", "-n", frames, "--tstates"};
        if (!poke.empty())
            args.insert(args.end(), {"--poke", poke});
        args.insert(args.end(), way.begin(), way.end());
        args.push_back("bare.sna");
        return shows(args);
    };
    const struct {
        std::string poke;
        unsigned long frames, perframe; // instructions a frame
    } loops[] = {{"", 1, 17472}, {"32768,0x18,0xfe", 3, 5824}};
    for (const auto &l : loops)
        for (const auto &way : ways) {
            SCOPED_TRACE(typed(way) + " " + l.poke);
            EXPECT_EQ(ran(way, std::to_string(l.frames), l.poke),
                      "T-states: " + std::to_string(l.frames * 69888) + ", instructions: " +
                          std::to_string(l.frames * l.perframe) + ", interrupts: 0\n");
            if (!way.empty() && way[0] == "--trace") {
                EXPECT_EQ(lines(), l.frames * l.perframe);
            }
        }
    const std::string halts = "32768,0xfb,0x76,0x18,0xfd";
    const std::string fast = ran({}, "5", halts);
    unsigned long long tstates = 0, instructions = 0, interrupts = 0;
    ASSERT_EQ(std::sscanf(fast.c_str(), "T-states: %llu, instructions: %llu, interrupts: %llu",
                          &tstates, &instructions, &interrupts),
              3)
        << fast;
    EXPECT_EQ(interrupts, 5u);
    for (const auto &way : ways) {
        SCOPED_TRACE(typed(way));
        EXPECT_EQ(ran(way, "5", halts), fast);
        if (!way.empty() && way[0] == "--trace") {
            EXPECT_EQ(lines(), instructions + interrupts);
        }
    }
}

TEST_F(Run, ATraceShowsEachInstructionAndInterrupt)
{
    link({"--bare", "--start", "32768"}, "traced", "traced");
    shows({"--until-halt", "--trace", "traced.txt", "traced.sna"});
    EXPECT_EQ(get("traced.txt"), fixture("traced.txt"));
    EXPECT_EQ(shows({"--until-halt", "--trace", "-", "traced.sna"}), fixture("traced.txt"));

    // With names, the nearest at or below each address after it, in a
    // column of 16 or as long as the name: one of 49 characters is cut to
    // its first 40, before its +N.
    const std::string longname(49, 'n'), cut(40, 'n');
    put("traced.lbl", longname + ":\tequ $8000\nshort:\tequ $8006\n");
    const std::string named =
        shows({"--until-halt", "--symbols", "traced.lbl", "--trace", "-", "traced.sna"});
    std::istringstream plain(fixture("traced.txt")), traced(named);
    for (const std::string &name : {cut + " ", cut + "+3 ", std::string("short           ")}) {
        std::string want, line;
        std::getline(plain, want);
        std::getline(traced, line);
        EXPECT_EQ(line, want.insert(want.find(' ', want.find(' ') + 1) + 1, name));
    }
}

TEST_F(Run, AStopThatHoldsAtTheStartStopsAtOnce)
{
    link({"--bare", "--start", "32768"}, "routines", "routines");
    EXPECT_EQ(shows({"--until-pc", "32768", "-n", "0", "--tstates", "routines.sna"}),
              "T-states: 0, instructions: 0, interrupts: 0\n");
}

TEST_F(Run, ARunEndedByASignalLeavesNoFile)
{
    link({"--bare", "--start", "32768"}, "tone", "tone");
    put("g.gif", "a picture the user keeps");
    const auto before = tree();
    // Ended half way by SIGTERM, replacing a file with --force: nothing changes.
    const outcome o = exec("sh", {"-c",
                                  "\"$0\" --force -n 1000000 --gif g.gif --png p.png --save s.sna "
                                  "tone.sna & sleep 0.5; kill -TERM $!; wait $!",
                                  RUN_PATH});
    EXPECT_EQ(o.status, 128 + SIGTERM) << "the run ended before the signal";
    EXPECT_TRUE(tree() == before) << "a file changed or was left: " << names(tree());
}

// The samples of a 16-bit mono WAV file of 44 bytes of header.
std::vector<int> samples(const bytes &wav)
{
    std::vector<int> s;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2)
        s.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(wav[at]) |
                                              static_cast<unsigned char>(wav[at + 1]) << 8));
    return s;
}

// The frequency of a tone in samples, from its first rising edge to its
// last, and how many edges there are.
double pitch(const std::vector<int> &s, std::size_t *edges)
{
    const int high = *std::max_element(s.begin(), s.end()), half = high / 2;
    std::size_t first = 0, last = 0;
    *edges = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < half && s[i] >= half) {
            if (!(*edges)++)
                first = i;
            last = i;
        }
    return *edges < 2
               ? 0
               : 44100.0 * static_cast<double>(*edges - 1) / static_cast<double>(last - first);
}

TEST_F(Run, TheSpeakerAsAWav)
{
    link({"--bare", "--start", "32768"}, "tone", "tone");
    // Its first edges to the sample. LD C,n and LD A,n take 14 T-states, and
    // OUT (n),A writes after its fetch (4), its n (3) and its port cycle's
    // first T-state: EAR rises at T-state 22, and the next OUT, 159 on,
    // lowers it at 181. A sample spans 5000 units of time and a T-state 63
    // (1/44100 s and 1/3500000 s): sample 0 is high from unit 1386, for
    // 3614 of its 5000, sample 2 up to unit 11403, for 1403; each is EAR's
    // level, 24576, in that part, rounded.
    shows({"-n", "1", "--wav", "edge.wav", "tone.sna"});
    const std::vector<int> edge = samples(get("edge.wav"));
    ASSERT_GE(edge.size(), 4u);
    EXPECT_EQ(std::vector<int>(edge.begin(), edge.begin() + 4),
              (std::vector<int>{17764, 24576, 6896, 0}));
    // EAR toggled every 29 + 13 K T-states: a tone of 3500000 / (2 (29 + 13 K)) Hz.
    for (const unsigned k : {10u, 50u, 200u}) {
        SCOPED_TRACE(k);
        fs::remove(work / "tone.wav");
        const std::string t = shows({"-n", "50", "--poke", "32769," + std::to_string(k), "--wav",
                                     "tone.wav", "--tstates", "tone.sna"});
        std::size_t edges;
        const double want = 3500000.0 / (2 * (29 + 13 * k));
        EXPECT_NEAR(pitch(samples(get("tone.wav")), &edges), want, want * 0.005);
        EXPECT_GT(edges, 500u);
        // As sox reads it: 44100 Hz, one channel, 16 bits, as long as the run.
        const unsigned long long tstates = std::stoull(t.substr(t.find(' ')));
        std::string info;
        for (const char *field : {"-r", "-c", "-b", "-s"})
            info += exec(SOX, {"--i", field, "tone.wav"}).out;
        EXPECT_EQ(info, "44100\n1\n16\n" + std::to_string(tstates * 44100 / 3500000) + "\n");
    }
    // BEEP 1,0 in BASIC: middle C, 261.63 Hz, for a second.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", rom, "basic.sna"}).status, 0);
    shows({"--rom", rom, "--type", "beep 1,0\n", "-n", "60", "--wav", "beep.wav", "basic.sna"});
    std::vector<int> s = samples(get("beep.wav"));
    s.erase(s.begin(), s.begin() + static_cast<long>(s.size() - 44100)); // past the typing's clicks
    std::size_t edges;
    EXPECT_NEAR(pitch(s, &edges), 261.63, 261.63 * 0.005);
    // A run that never touches the speaker is silence, as long as its T-states say.
    link({"--bare", "--start", "32768"}, "stops", "stops");
    const std::string t = shows({"-n", "7", "--wav", "still.wav", "--tstates", "stops.sna"});
    const std::vector<int> still = samples(get("still.wav"));
    EXPECT_TRUE(std::all_of(still.begin(), still.end(), [](int v) { return v == 0; }));
    const unsigned long long tstates = std::stoull(t.substr(t.find(' ')));
    EXPECT_EQ(still.size(), tstates * 44100 / 3500000);
}

TEST_F(Run, TheRunAsAGif)
{
    // The delays of a GIF's images, in hundredths, as ImageMagick reads them.
    const auto delays = [&](const std::string &gif) {
        return exec(CONVERT, {gif, "-format", "%T ", "info:"}).out;
    };
    link({"--rom", rom, "--start", "32768"}, "border", "border");
    // A border of another colour every frame: an image a frame, its last
    // the picture of --png.
    shows({"-n", "20", "--gif", "border.gif", "--png", "border.png", "border.sna"});
    std::string each;
    for (int i = 0; i < 20; ++i)
        each += "2 ";
    EXPECT_EQ(delays("border.gif"), each);
    ASSERT_EQ(exec(CONVERT, {"border.gif", "-coalesce", "+adjoin", "frame%d.ppm"}).status, 0);
    ASSERT_EQ(exec(CONVERT, {"border.png", "last.ppm"}).status, 0);
    EXPECT_EQ(get("frame19.ppm"), get("last.ppm"));
    EXPECT_NE(get("frame18.ppm"), get("last.ppm"));
    // A run that stops inside a frame ends with the picture of that moment:
    // the program poked to count the colours to 3 (cp 3; jr nz,next) and
    // then stop for good (di; halt), early in frame 2, the border magenta
    // as it stands.
    shows({"--poke", "32771,254,3", "--poke", "32775,32", "--poke", "32777,243,118", "--until-halt",
           "--gif", "stop.gif", "--png", "stop.png", "border.sna"});
    EXPECT_EQ(delays("stop.gif"), "2 2 2 ");
    ASSERT_EQ(exec(CONVERT, {"stop.gif", "-coalesce", "+adjoin", "stop%d.ppm"}).status, 0);
    ASSERT_EQ(exec(CONVERT, {"stop.png", "stop.ppm"}).status, 0);
    EXPECT_EQ(get("stop2.ppm"), get("stop.ppm"));
    EXPECT_NE(get("stop1.ppm"), get("stop.ppm"));
    // Every 5 frames, and a run that stops between.
    shows({"-n", "12", "--every", "5", "--gif", "fives.gif", "border.sna"});
    EXPECT_EQ(delays("fives.gif"), "10 10 4 ");
    // A still screen is one image, shown as long as the run.
    link({"--bare", "--start", "32768"}, "stops", "stops");
    shows({"-n", "30", "--gif", "still.gif", "stops.sna"});
    EXPECT_EQ(delays("still.gif"), "60 ");
    EXPECT_LT(get("still.gif").size(), 1000u);
}

// A refusal: the command line, what standard error starts with (its one
// line, or the name failing), and a file-size limit as a shell's ulimit -f sets it.
struct refusal {
    std::vector<std::string> args;
    std::string err;
    rlim_t fsize = 0;
};

const std::string hint = "\nTry 'tavrik-run --help' for more information.\n";
const std::string toolong(250, 's');
const std::string sizes = ": a 48K SNA snapshot is 49179 bytes, and this file has ";
const std::string keynames = " (the keys: a to z, 0 to 9, enter, space, caps, sym)" + hint;
const std::string peekneeds = "tavrik-run: --peek needs ADDR or ADDR:LEN, ADDR 0 to 65535 and LEN "
                              "1 to 65536 - ADDR, not: ";
const std::string framesneed =
    "tavrik-run: --frames needs a number of frames from 0 to 99999999, not: ";
const std::string untilpcneeds =
    "tavrik-run: --until-pc needs an address from 0 to 65535 (0xFFFF), not: ";
const std::string waitneeds =
    "tavrik-run: --wait needs a number of frames from 0 to 99999999, not: ";
const std::string pokeneeds = "tavrik-run: --poke needs ADDR,VALUE[,VALUE...], the address in RAM "
                              "(16384 to 65535) and each value 0 to 255, not: ";
const std::string stdoutboth = "tavrik-run: standard output takes either the report of --text, "
                               "--peek, --regs and --tstates or a file, not both" +
                               hint;

const refusal refusals[] = {
    {{"--png", "shot2.png", "hello.sna"}, "tavrik-run: shot2.png: File too large\n", 1024},
    {{"--save", "saved.sna", "hello.sna"}, "tavrik-run: saved.sna: File too large\n", 1024},
    // The PNG fits under the limit and the snapshot does not: both files or neither.
    {{"--png", "shot2.png", "--save", "saved.sna", "hello.sna"},
     "tavrik-run: saved.sna: File too large\n",
     8192},
    // Standard output takes its file last: a save that fails leaves it empty.
    {{"--png", "-", "--save", "saved.sna", "hello.sna"},
     "tavrik-run: saved.sna: File too large\n",
     1024},
    {{"-p", "shot2.png", "-s", "nodir/saved.sna", "hello.sna"},
     "tavrik-run: nodir/saved.sna: No such file or directory\n"},
    {{"short.sna"}, "tavrik-run: short.sna" + sizes + "100\n"},
    {{"less.sna"}, "tavrik-run: less.sna" + sizes + "49178\n"},
    {{"more.sna"}, "tavrik-run: more.sna" + sizes + "49180\n"},
    {{"dir.sna"}, "tavrik-run: dir.sna: it is a folder, not a file\n"},
    {{"/dev/zero"}, "tavrik-run: /dev/zero: it is a device, not a file\n"},
    {{"../pipe.sna"}, "tavrik-run: ../pipe.sna: it is a named pipe, not a file\n"},
    {{"none.sna"}, "tavrik-run: none.sna: No such file or directory\n"},
    {{"dangling.sna"}, "tavrik-run: dangling.sna: No such file or directory\n"},
    // Snapshots that an emulator refuses to run.
    {{"lowsp.sna"},
     "tavrik-run: lowsp.sna: its SP is 16383, so the program counter would be "
     "popped from the ROM; an emulator takes an SP of 16384 to 65534\n"},
    {{"topsp.sna"},
     "tavrik-run: topsp.sna: its SP is 65535, so the program counter would be "
     "popped from the ROM; an emulator takes an SP of 16384 to 65534\n"},
    {{"im3.sna"}, "tavrik-run: im3.sna: its interrupt mode is 3; an emulator takes 0, 1 or 2\n"},
    // A machine whose program counter no snapshot can hold: refused, no file.
    {{"-n", "2", "--save", "s.sna", "sp16384.sna"},
     "tavrik-run: s.sna: SP is 16384: the program counter would be pushed at 16382 and 16383, "
     "in the ROM, and lost; a snapshot cannot hold this machine\n"},
    {{"-n", "2", "-p", "s.png", "-s", "s.sna", "sp1.sna"},
     "tavrik-run: s.sna: SP is 1: the program counter would be pushed at 65535 and 0, in the "
     "ROM, and lost; a snapshot cannot hold this machine\n"},
    {{"--rom", "none.rom", "hello.sna"}, "tavrik-run: none.rom: No such file or directory\n"},
    {{"--rom", "dir.sna", "hello.sna"}, "tavrik-run: dir.sna: "}, // the reason is readrom's
    {{"--rom", "hello.sna", "hello.sna"},
     "tavrik-run: hello.sna: a 48K ROM is 16384 bytes, and this file has 49179\n"},
    {{toolong}, "tavrik-run: " + toolong + ": No such file or directory\n"},
    {{"--save", "dir.sna", "hello.sna"}, "tavrik-run: dir.sna: "}, // and cansave's
    {{"--png", "dangling.sna", "hello.sna"},
     "tavrik-run: dangling.sna: it exists; --force replaces it\n"},
    {{"--png", "shot.png", "hello.sna"}, "tavrik-run: shot.png: it exists; --force replaces it\n"},
    {{"--save", "hello.sna", "hello.sna"},
     "tavrik-run: hello.sna: it exists; --force replaces it\n"},
    // --force replaces files, never the inputs, however named (but for an
    // update of the snapshot); without it an input is told as one, not as
    // a file --force would replace.
    {{"--png", "hello.sna", "hello.sna"},
     "tavrik-run: hello.sna: it is the snapshot to run; give the file another name\n"},
    {{"--trace", "names.sym", "--symbols", "names.sym", "hello.sna"},
     "tavrik-run: names.sym: it is a symbol file; give the file another name\n"},
    {{"-f", "--png", "hello.sna", "hello.sna"},
     "tavrik-run: hello.sna: it is the snapshot to run; give the file another name\n"},
    {{"-f", "--png", "my.rom", "--rom", "my.rom", "hello.sna"},
     "tavrik-run: my.rom: it is the ROM; give the file another name\n"},
    {{"-f", "--save", "./my.z80", "--rom", "my.z80", "hello.sna"},
     "tavrik-run: ./my.z80: it is the ROM; give the file another name\n"},
    {{"-f", "--save", "names.szx", "--symbols", "names.szx", "hello.sna"},
     "tavrik-run: names.szx: it is a symbol file; give the file another name\n"},
    // Nor a link to what is no file, as /dev/stdout is, nor to standard output
    // when that is a file, as here: even with --force.
    {{"-f", "--png", "fd9.png", "hello.sna"},
     "tavrik-run: fd9.png: it is a symbolic link to /proc/self/fd/9, a descriptor's name, not a "
     "file; - writes to standard output\n"},
    {{"-f", "--png", "devfd9.png", "hello.sna"},
     "tavrik-run: devfd9.png: it is a symbolic link to /dev/fd/9, a descriptor's name, not a "
     "file; - writes to standard output\n"},
    {{"-f", "--png", "so.png", "hello.sna"},
     "tavrik-run: so.png: it is a symbolic link to /proc/self/fd/1, standard output, not a file; "
     "- writes to standard output\n"},
    {{"-f", "--png", "tonull.png", "hello.sna"},
     "tavrik-run: tonull.png: it is a symbolic link to /dev/null, a device, not a file; - "
     "writes to standard output\n"},
    {{"--save", "topipe.sna", "hello.sna"},
     "tavrik-run: topipe.sna: it is a symbolic link to ../pipe.sna, a named pipe, not a file; - "
     "writes to standard output\n"},
    {{"-f", "-s", "todir.sna", "hello.sna"},
     "tavrik-run: todir.sna: it is a symbolic link to dir.sna, a folder, not a file\n"},
    {{"--until-halt", "-n", "10", "hello.sna"},
     "tavrik-run: --until-halt: the program did not halt with interrupts off in 10 frames\n"},
    {{"--until-halt", "-k", "1 2", "--wait", "3", "-n", "0", "hello.sna"},
     "tavrik-run: --until-halt: the program did not halt with interrupts off in 19 frames\n"},
    // Where no file may be saved: the reasons are savefile's, as tavrik-template gives them.
    // A folder that is not there is told before the snapshot is read.
    {{"--png", "nodir/shot.png", "none.sna"},
     "tavrik-run: nodir/shot.png: No such file or directory\n"},
    {{"-f", "--png", "dir.sna", "hello.sna"}, "tavrik-run: dir.sna: "},
    {{"--keys", "shift", "hello.sna"}, "tavrik-run: --keys: no key is named 'shift'" + keynames},
    {{"-k", "caps+", "hello.sna"}, "tavrik-run: -k: an empty key name in 'caps+'" + keynames},
    {{"-k", "Q", "hello.sna"}, "tavrik-run: -k: no key is named 'Q'" + keynames},
    {{"--keys=", "hello.sna"}, "tavrik-run: --keys: no key in the list" + hint},
    {{"--type", "", "hello.sna"}, "tavrik-run: --type: no text to type" + hint},
    {{"--type", "a[b", "hello.sna"},
     "tavrik-run: --type: no key types '[' in BASIC's L mode" + hint},
    {{"--type", "\t", "hello.sna"},
     "tavrik-run: --type: no key types the control character 9 in BASIC's L mode" + hint},
    {{"--type", "©", "hello.sna"}, "tavrik-run: --type: no key types '©' in BASIC's L mode" + hint},
    // A character told whole, of four bytes too; a backslash that no n follows is itself.
    {{"--type", "a😀", "hello.sna"},
     "tavrik-run: --type: no key types '😀' in BASIC's L mode" + hint},
    {{"--type", "\\x", "hello.sna"},
     "tavrik-run: --type: no key types '\\' in BASIC's L mode" + hint},
    {{"--type", "a\\", "hello.sna"},
     "tavrik-run: --type: no key types '\\' in BASIC's L mode" + hint},

    {{"--peek", "65535:2", "hello.sna"}, peekneeds + "65535:2" + hint},
    {{"--peek", "0:0", "hello.sna"}, peekneeds + "0:0" + hint},
    {{"--peek", "65536", "hello.sna"}, peekneeds + "65536" + hint},
    {{"--peek", "", "hello.sna"}, peekneeds + hint},
    {{"--peek", "1:", "hello.sna"}, peekneeds + "1:" + hint},
    {{"--peek", "-", "hello.sna"}, peekneeds + "-" + hint},
    {{"--peek", "+:1", "hello.sna"}, peekneeds + "+:1" + hint},
    {{"--peek", "0x", "hello.sna"}, peekneeds + "0x" + hint},
    {{"--peek", "0x1G", "hello.sna"}, peekneeds + "0x1G" + hint},
    {{"--peek", "0x10000", "hello.sna"}, peekneeds + "0x10000" + hint},
    {{"--frames", "", "hello.sna"}, framesneed + hint},
    {{"--frames", "+", "hello.sna"}, framesneed + "+" + hint},
    {{"--frames", "-1", "hello.sna"}, framesneed + "-1" + hint},
    {{"--frames", "100000000", "hello.sna"}, framesneed + "100000000" + hint},
    {{"--frames", "10x", "hello.sna"}, framesneed + "10x" + hint},
    {{"--wait", "x", "hello.sna"}, waitneeds + "x" + hint},
    {{"--wait=-5", "hello.sna"}, waitneeds + "-5" + hint},
    {{"--png", "dir.sna/../x.sna", "--save", "x.sna", "hello.sna"},
     "tavrik-run: --png and --save name one file: x.sna" + hint},
    {{"--png", "x.szx", "--save", "./x.szx", "hello.sna"},
     "tavrik-run: --png and --save name one file: ./x.szx" + hint},
    {{"-f", "-p", "hello.sna", "-s", "dir.sna/../hello.sna", "hello.sna"},
     "tavrik-run: --png and --save name one file: dir.sna/../hello.sna" + hint},
    {{"--png", "-", "--save", "-", "hello.sna"},
     "tavrik-run: --png and --save cannot both go to standard output" + hint},
    {{"--png", "-", "--text", "hello.sna"}, stdoutboth},
    {{"-s", "-", "--peek", "0", "hello.sna"}, stdoutboth},
    {{"--png", "", "hello.sna"}, "tavrik-run: --png needs a file name" + hint},
    {{"-s", "", "hello.sna"}, "tavrik-run: -s needs a file name" + hint},
    {{"--rom=", "hello.sna"}, "tavrik-run: --rom needs a file name" + hint},
    {{""}, "tavrik-run: an empty name for the SNAPSHOT" + hint},
    {{}, "tavrik-run: which SNAPSHOT to run?" + hint},
    {{"hello.sna", "more.sna"}, "tavrik-run: one SNAPSHOT only; this is one more: more.sna" + hint},
    {{"--frames"}, "tavrik-run: --frames needs a value" + hint},
    {{"--fast", "hello.sna"}, "tavrik-run: unknown option: --fast" + hint},
    // Stops not reached, in the frames of the keys and the run.
    {{"--call", "32896", "-n", "2", "routines.sna"},
     "tavrik-run: --call: the routine at 32896 (0x8080) did not return in 2 frames\n"},
    // JR $ at the return address, interrupts on: each interrupt's routine
    // returns there, and that is no return of the call.
    {{"--reg", "IFF1=1", "--reg", "PC=32768", "--poke", "32768,0x18,0xFE", "--call", "32768", "-n",
      "2", "routines.sna"},
     "tavrik-run: --call: the routine at 32768 (0x8000) did not return in 2 frames\n"},
    {{"--reg", "PC=32896", "--until-pc", "0x9000", "--until-pc", "0", "-k", "a", "-n", "1",
      "routines.sna"},
     "tavrik-run: --until-pc: the program did not reach 36864 (0x9000), 0 (0x0000) in 9 "
     "frames\n"},
    {{"--reg", "PC=32896", "-n", "1", "--until-pc", "0x9000", "--trace", "t.txt", "--png", "p.png",
      "--gif", "g.gif", "--save", "s.sna", "routines.sna"},
     "tavrik-run: --until-pc: the program did not reach 36864 (0x9000) in 1 frame\n"},
    {{"--call", "32896", "--until-pc", "0x9000", "-n", "1", "routines.sna"},
     "tavrik-run: --call, --until-pc: the routine at 32896 (0x8080) did not return; the program "
     "did not reach 36864 (0x9000) in 1 frame\n"},
    {{"--call", "32768", "--reg", "SP=16385", "routines.sna"},
     "tavrik-run: --call: SP is 16385: the return address cannot be pushed into RAM below it\n"},
    // Registers, pokes and the rest of the debugger's numbers.
    {{"--reg", "QQ=1", "hello.sna"},
     "tavrik-run: --reg: no register is named 'QQ' (the registers: PC SP AF BC DE HL IX IY AF' "
     "BC' DE' HL' I R IM IFF1 IFF2 A F B C D E H L IXH IXL IYH IYL)" +
         hint},
    {{"--reg", "HL=0x10000", "hello.sna"},
     "tavrik-run: --reg: HL takes 0 to 65535, not: 0x10000" + hint},
    {{"--reg", "HL=-1", "hello.sna"}, "tavrik-run: --reg: HL takes 0 to 65535, not: -1" + hint},
    {{"--reg", "HL=-0", "hello.sna"}, "tavrik-run: --reg: HL takes 0 to 65535, not: -0" + hint},
    {{"--reg", "HL=", "hello.sna"}, "tavrik-run: --reg: HL takes 0 to 65535, not: " + hint},
    {{"--reg", "im=3", "hello.sna"}, "tavrik-run: --reg: IM takes 0 to 2, not: 3" + hint},
    {{"--reg", "a=256", "hello.sna"}, "tavrik-run: --reg: A takes 0 to 255, not: 256" + hint},
    {{"--reg", "IYL=0x100", "hello.sna"},
     "tavrik-run: --reg: IYL takes 0 to 255, not: 0x100" + hint},
    {{"--reg", "HL", "hello.sna"},
     "tavrik-run: --reg needs NAME=VALUE, a register and a number, not: HL" + hint},
    {{"--reg", "=5", "hello.sna"},
     "tavrik-run: --reg needs NAME=VALUE, a register and a number, not: =5" + hint},
    {{"--poke", "100,1", "hello.sna"},
     "tavrik-run: --poke: 100 is in the ROM, which a program cannot change: RAM is 16384 to "
     "65535" +
         hint},
    {{"--poke", "65535,1,2", "hello.sna"},
     "tavrik-run: --poke: 2 bytes from 65535 run past 65535, the top of RAM" + hint},
    {{"--poke", "40000", "hello.sna"}, pokeneeds + "40000" + hint},
    {{"--poke", "40000,256", "hello.sna"}, pokeneeds + "40000,256" + hint},
    {{"--poke", "40000,1,", "hello.sna"}, pokeneeds + "40000,1," + hint},
    {{"--until-pc", "65536", "hello.sna"},
     "tavrik-run: --until-pc needs an address from 0 to 65535 (0xFFFF), not: 65536" + hint},
    {{"--call", "x", "hello.sna"},
     "tavrik-run: --call: x is a name, and no --symbols file gives the program's names" + hint},
    // A number is decimal digits, or 0x and hex digits, and nothing else.
    {{"--until-pc", " 1", "hello.sna"}, untilpcneeds + " 1" + hint},
    {{"--until-pc", "1 ", "hello.sna"}, untilpcneeds + "1 " + hint},
    {{"--until-pc", "+5", "hello.sna"}, untilpcneeds + "+5" + hint},
    {{"--until-pc", "-0", "hello.sna"}, untilpcneeds + "-0" + hint},
    {{"--until-pc", "0x", "hello.sna"}, untilpcneeds + "0x" + hint},
    {{"--until-pc", "0x8000h", "hello.sna"}, untilpcneeds + "0x8000h" + hint},
    {{"--until-pc", "99999999999999999999", "hello.sna"},
     untilpcneeds + "99999999999999999999" + hint},
    {{"--call", "0x10000", "hello.sna"},
     "tavrik-run: --call needs an address from 0 to 65535 (0xFFFF), not: 0x10000" + hint},
    {{"-n", "1e3", "hello.sna"},
     "tavrik-run: -n needs a number of frames from 0 to 99999999, "
     "not: 1e3" +
         hint},
    {{"--poke", "40000,+1", "hello.sna"}, pokeneeds + "40000,+1" + hint},
    {{"--poke", "40000, 1", "hello.sna"}, pokeneeds + "40000, 1" + hint},
    {{"--peek", "0x10:-1", "hello.sna"}, peekneeds + "0x10:-1" + hint},
    // An option with a value that is not repeatable is given once; its
    // first and second values are told.
    {{"--call", "32768", "--call", "32770", "routines.sna"},
     "tavrik-run: --call may be given once only: 32768, then 32770" + hint},
    {{"-n", "1", "--frames=2", "hello.sna"},
     "tavrik-run: --frames may be given once only: 1, then 2" + hint},
    {{"--rom", "my.rom", "-rmy.rom", "hello.sna"},
     "tavrik-run: --rom may be given once only: my.rom, then my.rom" + hint},
    {{"--gif", "g.gif", "--every", "2", "--every", "3", "hello.sna"},
     "tavrik-run: --every may be given once only: 2, then 3" + hint},
    {{"--png", "a.png", "-p", "b.png", "hello.sna"},
     "tavrik-run: --png may be given once only: a.png, then b.png" + hint},
    {{"-s", "a.sna", "--save", "b.sna", "hello.sna"},
     "tavrik-run: --save may be given once only: a.sna, then b.sna" + hint},
    {{"--trace", "a.txt", "--trace", "b.txt", "hello.sna"},
     "tavrik-run: --trace may be given once only: a.txt, then b.txt" + hint},
    {{"--wav", "a.wav", "--wav", "b.wav", "hello.sna"},
     "tavrik-run: --wav may be given once only: a.wav, then b.wav" + hint},
    {{"--gif", "a.gif", "--gif", "-", "hello.sna"},
     "tavrik-run: --gif may be given once only: a.gif, then -" + hint},
    {{"--every", "0", "--gif", "g.gif", "hello.sna"},
     "tavrik-run: --every needs a number of frames from 1 to 99999999, not: 0" + hint},
    {{"--every", "2", "hello.sna"},
     "tavrik-run: --every is for --gif: the frames to each of its pictures" + hint},
    // The files of the trace, the sound and the movie, as the others.
    {{"--trace", "shot.png", "hello.sna"},
     "tavrik-run: shot.png: it exists; --force replaces it\n"},
    {{"--wav", "shot.png", "hello.sna"}, "tavrik-run: shot.png: it exists; --force replaces it\n"},
    {{"--gif", "shot.png", "hello.sna"}, "tavrik-run: shot.png: it exists; --force replaces it\n"},
    {{"--trace", "", "hello.sna"}, "tavrik-run: --trace needs a file name" + hint},
    {{"--wav", "w.wav", "-n", "2437924", "hello.sna"},
     "tavrik-run: w.wav: a WAV file holds 2437923 frames of sound at most, and this run is "
     "2437924\n"},
    {{"-f", "--gif", "hello.sna", "hello.sna"},
     "tavrik-run: hello.sna: it is the snapshot to run; give the file another name\n"},
    {{"--wav", "x.wav", "--gif", "./x.wav", "hello.sna"},
     "tavrik-run: --wav and --gif name one file: ./x.wav" + hint},
    {{"--gif", "-", "--wav", "-", "hello.sna"},
     "tavrik-run: --wav and --gif cannot both go to standard output" + hint},
    {{"--trace", "-", "--regs", "hello.sna"}, stdoutboth},
    {{"--wav", "w.wav", "--gif", "g.gif", "--trace", "t.txt", "-n", "2", "--save", "s.sna",
      "sp16384.sna"},
     "tavrik-run: s.sna: SP is 16384: the program counter would be pushed at 16382 and 16383, "
     "in the ROM, and lost; a snapshot cannot hold this machine\n"},
    // A file recorded as the run goes is finished before the others are
    // made: its failure is the one told.
    {{"--wav", "w.wav", "-n", "2", "--save", "s.sna", "sp16384.sna"},
     "tavrik-run: w.wav: File too large\n",
     1024},
    {{"--trace", "t.txt", "--gif", "g.gif", "--wav", "nodir/w.wav", "hello.sna"},
     "tavrik-run: nodir/w.wav: No such file or directory\n"},
    {{"--trace", "t.txt", "-n", "1", "--gif", "g.gif", "--wav", "w.wav", "hello.sna"},
     "tavrik-run: t.txt: File too large\n",
     1024},
    {{"-x", "hello.sna"}, "tavrik-run: unknown option: -x" + hint},
};

// Each refusal in a folder of the same files; none is changed, none left.
class Refuses : public Run, public ::testing::WithParamInterface<std::size_t> {
  protected:
    void SetUp() override
    {
        Run::SetUp();
        static bytes hello, bare, routines; // made once for every case
        if (hello.empty()) {
            link({"--rom", rom, "--start", "32768"}, "hello", "hello");
            hello = get("hello.sna");
            link({"--bare", "--start", "32768"}, "routines", "routines");
            routines = get("routines.sna");
            ASSERT_EQ(exec(TEMPLATE_PATH, {"--bare", "--start", "32768", "bare.sna"}).status, 0);
            bare = get("bare.sna");
            fs::remove(work / "bare.sna");
        }
        put("hello.sna", hello);
        put("routines.sna", routines);
        put("short.sna", bytes(100, '\x01'));
        put("less.sna", hello.substr(0, snalen - 1));
        put("more.sna", hello + "\x01");
        // The header's SP (offset 23) or interrupt mode (25) set, and a
        // bare template's program that sets SP, interrupts off: ld sp,N; l: jr l.
        const auto withheader = [&](std::size_t at, unsigned b0, int b1 = -1) {
            bytes s = hello;
            s[at] = static_cast<char>(b0);
            if (b1 >= 0)
                s[at + 1] = static_cast<char>(b1);
            return s;
        };
        put("lowsp.sna", withheader(23, 0xff, 0x3f));
        put("topsp.sna", withheader(23, 0xff, 0xff));
        put("im3.sna", withheader(25, 3));
        for (const auto &[name, sp] : {std::make_pair("sp16384.sna", 16384u), {"sp1.sna", 1u}}) {
            bytes s = bare;
            s.replace(headlen + 32768 - 16384, 5,
                      bytes{'\x31', static_cast<char>(sp & 0xff), static_cast<char>(sp >> 8),
                            '\x18', '\xfe'});
            put(name, s);
        }
        put("shot.png", "a picture the user keeps");
        put("names.sym", "start:\tequ $8000\n");
        put("names.szx", "start:\tequ $8000\n"); // symbols of a snapshot's name
        fs::copy_file(OPENSE_ROM, work / "my.rom");
        fs::copy_file(OPENSE_ROM, work / "my.z80"); // a ROM of a snapshot's name
        fs::create_directory(work / "dir.sna");
        fs::create_symlink("gone.sna", work / "dangling.sna");
        fs::create_symlink("shot.png", work / "link.png");
        fs::create_symlink("/dev/null", work / "tonull.png");
        fs::create_symlink("/proc/self/fd/1", work / "so.png");
        fs::create_symlink("/proc/self/fd/9", work / "fd9.png"); // no descriptor 9: dangling
        fs::create_symlink("/dev/fd/9", work / "devfd9.png");    // the same by another name
        fs::create_symlink("dir.sna", work / "todir.sna");
        // Beside the work folder, out of its tree.
        ASSERT_EQ(mkfifo((root / "pipe.sna").c_str(), 0666), 0);
        fs::create_symlink("../pipe.sna", work / "topipe.sna");
    }
};

TEST_P(Refuses, AndWritesNothing)
{
    const refusal &c = refusals[GetParam()];
    SCOPED_TRACE(typed(c.args));
    const auto before = tree();
    const outcome o = exec(RUN_PATH, c.args, c.fsize);
    EXPECT_EQ(o.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    const auto after = tree();
    EXPECT_TRUE(after == before) << "a file changed or was left: " << names(after);
}

INSTANTIATE_TEST_SUITE_P(Run, Refuses, ::testing::Range(std::size_t{0}, std::size(refusals)),
                         [](const ::testing::TestParamInfo<std::size_t> &i) {
                             return casename(i.index, refusals[i.param].args);
                         });

TEST_F(Run, ATraceGoesToATerminalAndOtherFilesDoNot)
{
    link({"--bare", "--start", "32768"}, "routines", "routines");
    const std::string trace = shows({"--call", "32768", "--trace", "-", "routines.sna"});
    terminal term;
    ASSERT_GE(term.fd, 0);
    const auto toterminal = [&](const char *file) {
        return exec("sh", {"-c", "exec \"$0\" \"$@\" >&" + std::to_string(term.fd), RUN_PATH,
                           "--call", "32768", file, "-", "routines.sna"});
    };
    outcome o = toterminal("--trace");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    // What the terminal shows, each line end as CR LF, once all of it has come.
    const auto lines = static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n'));
    std::string shown = term.shown(trace.size() + lines);
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_EQ(shown, trace);
    for (const char *file : {"--png", "--save", "--wav", "--gif"}) {
        o = toterminal(file);
        EXPECT_EQ(o.err, "tavrik-run: standard output is a terminal: send it to a file or a "
                         "pipe\nTry 'tavrik-run --help' for more information.\n")
            << file;
        EXPECT_EQ(o.status, 1);
    }
}

TEST_F(Run, ADescriptorsNameIsNoPlaceForAFile)
{
    // A descriptor's name stands for what the descriptor has open, here a
    // file the shell made: refused as one, with --force too, before any work.
    const std::string refused = ": it is a descriptor's name, not a file; - writes to standard "
                                "output\n";
    for (const char *force : {"", "-f"})
        for (const char *name : {"/dev/fd/3", "/proc/self/fd/3"}) {
            SCOPED_TRACE(std::string(force) + " " + name);
            const outcome o = exec("sh", {"-c", "\"$0\" $1 -n 1 --png \"$2\" none.sna 3>o.png",
                                          RUN_PATH, force, name});
            EXPECT_EQ(o.err, "tavrik-run: " + std::string(name) + refused);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(get("o.png"), "");
        }
}

TEST_F(Run, ForceReplacesTheFilesAndLeavesNothingElse)
{
    link({"--rom", rom, "--start", "32768"}, "hello", "hello");
    put("old.png", "a picture the user made");
    put("old.sna", "a snapshot the user made");
    put("kept.png", "the file a link leads to");
    fs::create_symlink("kept.png", work / "link.png");
    EXPECT_EQ(shows({"-f", "-p", "old.png", "-s", "old.sna", "hello.sna"}), "");
    EXPECT_EQ(get("old.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(get("old.sna").size(), snalen);
    // A link to a file is replaced itself, its target kept.
    EXPECT_EQ(shows({"-f", "-p", "link.png", "hello.sna"}), "");
    EXPECT_FALSE(fs::is_symlink(work / "link.png"));
    EXPECT_EQ(get("link.png"), get("old.png"));
    EXPECT_EQ(get("kept.png"), "the file a link leads to");
    const std::string longname(250, 'p'); // near the system's limit of 255 bytes
    EXPECT_EQ(shows({"-p", longname, "hello.sna"}), "");
    EXPECT_EQ(get(longname), get("old.png"));
    EXPECT_EQ(tree().size(), 6u) << "no temporary file stays";
    // A snapshot saved over the one it ran is its update.
    fs::copy_file(work / "hello.sna", work / "self.sna");
    EXPECT_EQ(shows({"-f", "--save", "self.sna", "self.sna"}), "");
    EXPECT_EQ(get("self.sna"), get("old.sna"));
}

TEST_F(Run, AReportThatDoesNotReachStandardOutputFails)
{
    link({"--bare", "--start", "32768"}, "stripes", "stripes");
    // Some 200 KB of peeks, past a file-size limit on standard output.
    const outcome o = exec(RUN_PATH, {"--rom", rom, "--peek", "0:65536", "stripes.sna"}, 4096);
    EXPECT_EQ(o.err, "tavrik-run: standard output: File too large\n");
    EXPECT_EQ(o.status, 1);
    // A pipe whose reader has gone ends the run quietly, as any filter.
    const outcome piped =
        exec("sh", {"-c", "\"$0\" --peek 0:65536 stripes.sna | head -c5", RUN_PATH});
    EXPECT_EQ(piped.out, "0: 24");
    EXPECT_EQ(piped.err, "");
}

TEST_F(Run, FilesWithStandardOutputClosedOrNoFolderToTakeThem)
{
    link({"--bare", "--start", "32768"}, "tone", "tone");
    // Standard output closed, or on a full disk, for a file sent there: no
    // file put where it was takes its bytes, and the one saved beside it
    // before is removed again, standard output's going last.
    const struct {
        const char *file, *redirect, *reason, *beside, *besidename;
    } outs[] = {
        {"--wav", ">&-", "Bad file descriptor", "--png", "x.png"},
        {"--png", ">&-", "Bad file descriptor", "--save", "x.sna"},
        {"--trace", ">&-", "Bad file descriptor", "--png", "x.png"},
        {"--trace", ">/dev/full", "No space left on device", "--png", "x.png"},
        {"--wav", ">/dev/full", "No space left on device", "--png", "x.png"},
        {"--gif", ">/dev/full", "No space left on device", "--save", "x.sna"},
        {"--png", ">/dev/full", "No space left on device", "--save", "x.sna"},
    };
    const auto before = tree();
    for (const auto &c : outs) {
        const std::string line =
            std::string("\"$0\" -n 5 \"$1\" - \"$2\" \"$3\" tone.sna ") + c.redirect;
        SCOPED_TRACE(std::string(c.file) + " - " + c.beside + " " + c.besidename + " " +
                     c.redirect);
        const outcome o = exec("sh", {"-c", line, RUN_PATH, c.file, c.beside, c.besidename});
        EXPECT_EQ(o.err, std::string("tavrik-run: standard output: ") + c.reason + "\n");
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(tree() == before) << "a file changed or was left: " << names(tree());
    }
    // A report that does not reach standard output fails the run once the
    // files are saved, and undoes them: the new ones removed, those that
    // --force replaced put back.
    put("old.png", "a picture the user keeps");
    put("old.sna", "a snapshot the user keeps");
    put("old.wav", "a sound the user keeps");
    const auto kept = tree();
    const struct {
        const char *redirect, *reason;
    } reports[] = {{">&-", "Bad file descriptor"}, {">/dev/full", "No space left on device"}};
    for (const auto &r : reports)
        for (const char *files : {"--png x.png --save x.sna --trace x.txt",
                                  "-f --png old.png --save old.sna --wav old.wav --gif x.gif"}) {
            const std::string line =
                std::string("\"$0\" -n 5 --regs ") + files + " tone.sna " + r.redirect;
            SCOPED_TRACE(line);
            const outcome o = exec("sh", {"-c", line, RUN_PATH});
            EXPECT_EQ(o.err, std::string("tavrik-run: standard output: ") + r.reason + "\n");
            EXPECT_EQ(o.status, 1);
            EXPECT_TRUE(tree() == kept) << "a file changed or was left: " << names(tree());
        }
    // A folder that takes no file is refused before the run, however long;
    // run by root, which writes anywhere, as the user nobody. Nobody runs a
    // copy in the test's own folder: the build's may be in a folder that only
    // its owner may enter, as a clone in a home folder is.
    fs::create_directory(work / "ro");
    fs::permissions(work / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    std::vector<std::string> args = {"timeout",  "20",    RUN_PATH,   "-n",
                                     "99999999", "--png", "ro/x.png", "tone.sna"};
    if (geteuid() == 0) {
        for (const fs::path &p : {root, work})
            fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(work / "tone.sna", fs::perms::others_read, fs::perm_options::add);
        const fs::path copy = root / "tavrik-run";
        fs::copy_file(RUN_PATH, copy);
        fs::permissions(copy, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        args[2] = copy.string();
        args.insert(args.begin(), {"runuser", "-u", "nobody", "--"});
        ASSERT_EQ(exec(args[0], {"-u", "nobody", "--", "test", "-x", copy.string()}).status, 0)
            << "nobody cannot reach " << root << ", the test's folder: the folder of temporary "
            << "files (TMPDIR) must be one any user may enter";
    }
    const std::string program = args[0];
    args.erase(args.begin());
    const outcome o = exec(program, args);
    EXPECT_EQ(o.err, "tavrik-run: ro/x.png: Permission denied\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(fs::exists(work / "ro/x.png"));
}

TEST_F(Run, HelpAndVersion)
{
    outcome o = tavrikrun({"--help"});
    EXPECT_EQ(o.out.rfind("Usage: tavrik-run [OPTIONS] SNAPSHOT\n", 0), 0u);
    EXPECT_EQ(longline(o.out), "") << "a line of the help is over 79 columns";
    EXPECT_EQ(o.status, 0);
    // Asked for, the help is shown whatever else the command line holds.
    const std::string help = o.out;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--keys", "shift", "--help"},
          {"-n", "x", "-h", "a.sna", "b.sna"},
          {"--png", "", "--peek", "70000", "-th"},
          {"--call", "1", "--call", "2", "--help"}}) {
        o = tavrikrun(args);
        EXPECT_EQ(o.out, help) << args[0];
        EXPECT_EQ(o.status, 0);
    }
    o = tavrikrun({"-V"});
    EXPECT_EQ(o.out, "tavrik-run 1.0.0\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(tree().empty());
}

// The manual's list of the options given once is the rows': each that
// takes a value and is not repeatable, a file's too.
TEST(RunManual, ListsTheOptionsGivenOnceAsTheRowsHaveThem)
{
    std::set<std::string> rows;
    for (const optionsection<runargs> &s : runoptions())
        for (const option<runargs> &o : s.options)
            if (o.is.value && !o.is.repeatable)
                rows.insert(std::string("--") + o.is.name);
    std::ifstream f(MANUAL_PATH);
    std::string manual{std::istreambuf_iterator<char>(f), {}};
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-"); // troff's \- is a hyphen
    const std::size_t from = manual.find("given several times: a second");
    const std::size_t to = manual.find("is refused.", from);
    ASSERT_NE(to, std::string::npos) << "the manual's list is not where it was";
    std::set<std::string> listed;
    const std::regex name("--[a-z-]+");
    for (std::sregex_iterator i(manual.begin() + static_cast<long>(from),
                                manual.begin() + static_cast<long>(to), name),
         end;
         i != end; ++i)
        listed.insert(i->str());
    EXPECT_EQ(listed, rows);
}

} // namespace
