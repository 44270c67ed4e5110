// tavrik-run as a user runs it: snapshots linked by tavrik into templates of tavrik-template, run
// with keys typed, and what they show as text, in memory, as a PNG and saved.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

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
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 0);
        return o.out;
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
        // Every symbol of the keyboard in L mode, and capitals, in strings.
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
    // --keys and --type in the order given.
    EXPECT_EQ(shows({"--type", "Q", "-k", "a", "--type", "\"", "--until-halt", "--peek", "40000:27",
                     "keys.sna"}),
              "40000: 30 30 31 30 31 31 31 31 31 "
              "30 31 30 31 31 31 31 31 31 "
              "28 31 31 31 31 31 30 31 29\n");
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
    const std::string later =
        shows({"--rom", rom, "-n", "37", "-t", "-p", "later.png", "mid.sna", "--peek", "23672:3"});
    const std::string whole =
        shows(with({"-n", std::to_string(72 + 37), "-t", "-p", "whole.png", "--peek", "23672:3"}));
    EXPECT_EQ(later, whole);
    EXPECT_NE(whole.find("print 7"), std::string::npos) << whole;
    EXPECT_EQ(get("later.png"), get("whole.png"));
    EXPECT_EQ(get("later.png").substr(1, 3), "PNG");
}

TEST_F(Run, RefusesWhatItCannotDoAndWritesNothing)
{
    link({"--rom", rom, "--start", "32768"}, "hello", "hello");
    const std::string hint = "\nTry 'tavrik-run --help' for more information.\n";
    const std::string longname(250, 's');
    const std::string pipe = (root / "pipe.sna").string(); // out of the work folder's tree
    const std::string sizes = ": a 48K SNA snapshot is 49179 bytes, and this file has ";
    const std::string keys = " (the keys: a to z, 0 to 9, enter, space, caps, sym)" + hint;
    const std::string peek = "tavrik-run: --peek needs ADDR or ADDR:LEN in decimal, ADDR 0 to "
                             "65535 and LEN 1 to 65536 - ADDR, not: ";
    const std::string frames = "tavrik-run: --frames needs a decimal number of frames from 0 to "
                               "99999999, not: ";
    const struct {
        std::vector<std::string> args;
        std::string err;  // what standard error starts with: its one line, or the name failing
        rlim_t fsize = 0; // a file-size limit, as a shell's ulimit -f sets it
    } cases[] = {
        {{"--png", "shot2.png", "hello.sna"}, "tavrik-run: shot2.png: File too large\n", 1024},
        {{"--save", "saved.sna", "hello.sna"}, "tavrik-run: saved.sna: File too large\n", 1024},
        // The PNG fits under the limit and the snapshot does not: both files or neither.
        {{"--png", "shot2.png", "--save", "saved.sna", "hello.sna"},
         "tavrik-run: saved.sna: File too large\n",
         8192},
        {{"-p", "shot2.png", "-s", "nodir/saved.sna", "hello.sna"},
         "tavrik-run: nodir/saved.sna: No such file or directory\n"},
        {{"short.sna"}, "tavrik-run: short.sna" + sizes + "100\n"},
        {{"less.sna"}, "tavrik-run: less.sna" + sizes + "49178\n"},
        {{"more.sna"}, "tavrik-run: more.sna" + sizes + "49180\n"},
        {{"dir.sna"}, "tavrik-run: dir.sna: it is a folder, not a file\n"},
        {{"/dev/zero"}, "tavrik-run: /dev/zero: it is a device, not a file\n"},
        {{pipe}, "tavrik-run: " + pipe + ": it is a named pipe, not a file\n"},
        {{"none.sna"}, "tavrik-run: none.sna: No such file or directory\n"},
        {{"dangling.sna"}, "tavrik-run: dangling.sna: No such file or directory\n"},
        {{"--rom", "none.rom", "hello.sna"}, "tavrik-run: none.rom: No such file or directory\n"},
        {{"--rom", "dir.sna", "hello.sna"}, "tavrik-run: dir.sna: "}, // the reason is readrom's
        {{"--rom", "hello.sna", "hello.sna"},
         "tavrik-run: hello.sna: a 48K ROM is 16384 bytes, and this file has 49179\n"},
        {{longname}, "tavrik-run: " + longname + ": No such file or directory\n"},
        {{"--save", "dir.sna", "hello.sna"}, "tavrik-run: dir.sna: "}, // and cansave's
        {{"--png", "dangling.sna", "hello.sna"},
         "tavrik-run: dangling.sna: it exists; --force replaces it\n"},
        {{"--png", "shot.png", "hello.sna"},
         "tavrik-run: shot.png: it exists; --force replaces it\n"},
        {{"--save", "hello.sna", "hello.sna"},
         "tavrik-run: hello.sna: it exists; --force replaces it\n"},
        // --force replaces files, never the inputs (but for an update of the snapshot).
        {{"-f", "--png", "hello.sna", "hello.sna"},
         "tavrik-run: hello.sna: it is the snapshot to run; give the file another name\n"},
        {{"-f", "--png", "my.rom", "--rom", "my.rom", "hello.sna"},
         "tavrik-run: my.rom: it is the ROM; give the file another name\n"},
        {{"-f", "--save", "./my.rom", "--rom", "my.rom", "hello.sna"},
         "tavrik-run: ./my.rom: it is the ROM; give the file another name\n"},
        {{"--until-halt", "-n", "10", "hello.sna"},
         "tavrik-run: --until-halt: the program did not halt with interrupts off in 10 frames\n"},
        {{"--until-halt", "-k", "1 2", "-n", "0", "hello.sna"},
         "tavrik-run: --until-halt: the program did not halt with interrupts off in 16 frames\n"},
        // Where no file may be saved: the reasons are savefile's, as tavrik-template gives them.
        // A folder that is not there is told before the snapshot is read.
        {{"--png", "nodir/shot.png", "none.sna"},
         "tavrik-run: nodir/shot.png: No such file or directory\n"},
        {{"-f", "--png", "dir.sna", "hello.sna"}, "tavrik-run: dir.sna: "},
        {{"--keys", "shift", "hello.sna"}, "tavrik-run: --keys: no key is named 'shift'" + keys},
        {{"-k", "caps+", "hello.sna"}, "tavrik-run: -k: an empty key name in 'caps+'" + keys},
        {{"-k", "Q", "hello.sna"}, "tavrik-run: -k: no key is named 'Q'" + keys},
        {{"--keys=", "hello.sna"}, "tavrik-run: --keys: no key in the list" + hint},
        {{"--type", "", "hello.sna"}, "tavrik-run: --type: no text to type" + hint},
        {{"--type", "a[b", "hello.sna"},
         "tavrik-run: --type: no key types '[' in BASIC's L mode" + hint},
        {{"--type", "\t", "hello.sna"},
         "tavrik-run: --type: no key types the control character 9 in BASIC's L mode" + hint},
        {{"--type", "©", "hello.sna"},
         "tavrik-run: --type: no key types '©' in BASIC's L mode" + hint},
        {{"--peek", "65535:2", "hello.sna"}, peek + "65535:2" + hint},
        {{"--peek", "0:0", "hello.sna"}, peek + "0:0" + hint},
        {{"--peek", "65536", "hello.sna"}, peek + "65536" + hint},
        {{"--peek", "", "hello.sna"}, peek + hint},
        {{"--peek", "1:", "hello.sna"}, peek + "1:" + hint},
        {{"--peek", "0x10", "hello.sna"}, peek + "0x10" + hint},
        {{"--frames", "", "hello.sna"}, frames + hint},
        {{"--frames", "-1", "hello.sna"}, frames + "-1" + hint},
        {{"--frames", "100000000", "hello.sna"}, frames + "100000000" + hint},
        {{"--frames", "10x", "hello.sna"}, frames + "10x" + hint},
        {{"--png", "dir.sna/../x.png", "--save", "x.png", "hello.sna"},
         "tavrik-run: --png and --save name one file: x.png" + hint},
        {{"--png", "x.png", "--save", "./x.png", "hello.sna"},
         "tavrik-run: --png and --save name one file: ./x.png" + hint},
        {{"-f", "-p", "shot.png", "-s", "link.png", "hello.sna"},
         "tavrik-run: --png and --save name one file: link.png" + hint},
        {{"--png", "", "hello.sna"}, "tavrik-run: --png needs a file name" + hint},
        {{"-s", "", "hello.sna"}, "tavrik-run: -s needs a file name" + hint},
        {{"--rom=", "hello.sna"}, "tavrik-run: --rom needs a file name" + hint},
        {{""}, "tavrik-run: an empty name for the SNAPSHOT" + hint},
        {{}, "tavrik-run: which SNAPSHOT to run?" + hint},
        {{"hello.sna", "more.sna"},
         "tavrik-run: one SNAPSHOT only; this is one more: more.sna" + hint},
        {{"--frames"}, "tavrik-run: --frames needs a value" + hint},
        {{"--fast", "hello.sna"}, "tavrik-run: unknown option: --fast" + hint},
    };
    put("short.sna", bytes(100, '\x01'));
    put("less.sna", get("hello.sna").substr(0, snalen - 1));
    put("more.sna", get("hello.sna") + "\x01");
    put("shot.png", "a picture the user keeps");
    fs::copy_file(OPENSE_ROM, work / "my.rom");
    fs::create_directory(work / "dir.sna");
    fs::create_symlink("gone.sna", work / "dangling.sna");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    fs::create_symlink("shot.png", work / "link.png");
    const auto before = tree();
    for (const auto &c : cases) {
        std::string words;
        for (const auto &a : c.args)
            words += "'" + a + "' ";
        SCOPED_TRACE(words);
        outcome o = exec(RUN_PATH, c.args, c.fsize);
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.status, 1);
        const auto after = tree();
        EXPECT_TRUE(after == before) << "a file changed or was left: " << names(after);
    }
}

TEST_F(Run, ForceReplacesTheFilesAndLeavesNothingElse)
{
    link({"--rom", rom, "--start", "32768"}, "hello", "hello");
    put("old.png", "a picture the user made");
    put("old.sna", "a snapshot the user made");
    EXPECT_EQ(shows({"-f", "-p", "old.png", "-s", "old.sna", "hello.sna"}), "");
    EXPECT_EQ(get("old.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(get("old.sna").size(), snalen);
    const std::string longname(250, 'p'); // near the system's limit of 255 bytes
    EXPECT_EQ(shows({"-p", longname, "hello.sna"}), "");
    EXPECT_EQ(get(longname), get("old.png"));
    EXPECT_EQ(tree().size(), 4u) << "no temporary file stays";
}

TEST_F(Run, AReportThatDoesNotReachStandardOutputFails)
{
    link({"--bare", "--start", "32768"}, "stripes", "stripes");
    // Some 200 KB of peeks, past a file-size limit on standard output.
    const outcome o = exec(RUN_PATH, {"--rom", rom, "--peek", "0:65536", "stripes.sna"}, 4096);
    EXPECT_EQ(o.err, "tavrik-run: standard output: File too large\n");
    EXPECT_EQ(o.status, 1);
}

TEST_F(Run, HelpAndVersion)
{
    outcome o = tavrikrun({"--help"});
    EXPECT_EQ(o.out.rfind("Usage: tavrik-run [OPTIONS] SNAPSHOT\n", 0), 0u);
    EXPECT_EQ(o.status, 0);
    // Asked for, the help is shown whatever else the command line holds.
    const std::string help = o.out;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--keys", "shift", "--help"},
          {"-n", "x", "-h", "a.sna", "b.sna"},
          {"--png", "", "--peek", "70000", "-th"}}) {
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

} // namespace
