// --coverage and --listing of tavrik-run and tavrik-test as a user runs them: the same figures
// from both, the bad listings refused with no file left, the file an output like the others.
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs both command-line programs over one small Z80 program and compares exit status, standard
// error and the coverage files they write. The fixture fills a folder anew with the program, its
// symbols, its listing and a cases file, and the tests then vary the options or add damaged
// inputs. Two wrappers put the ROM option in front of the arguments, and results come back as text
// to be searched or compared. The expected figures, source lines and addresses are tied to that
// one program and its listing, so they have to change together with it.
const std::string rom = OPENSE_ROM;

// tests/z80/covered.asm linked at 32768 into a bare template, its list (as
// z80asm writes it) and source beside it, its symbols, and a cases file
// that calls count and start.
class Covering : public Folder {
  protected:
    // The base class goes first because the steps after it write into work. No file named
    // covered.sna is copied in, though the tests name it: it comes from the template and run
    // steps, which need the .bin and .sym in place. A failed ASSERT here keeps the test body from
    // running at all.
    void SetUp() override
    {
        Folder::SetUp();
        const outcome t = exec(TEMPLATE_PATH, {"--bare", "--start", "32768"});
        ASSERT_EQ(t.status, 0) << t.err;
        for (const char *ext : {".bin", ".sym"})
            fs::copy_file(fs::path(Z80_BUILD_DIR) / (std::string("covered") + ext),
                          work / (std::string("covered") + ext));
        ASSERT_EQ(run({"covered.bin", "32768"}).status, 0);
        // The listing is a stored fixture while the .bin and .sym come from the build. A change to
        // covered.asm that moves a line or an address therefore needs this listing made again, and
        // the figures in the tests with it.
        fs::copy_file(FIXTURE_DIR "/coverage/covered.lst", work / "covered.lst");
        fs::copy_file(Z80_SOURCE_DIR "/covered.asm", work / "covered.asm");
        // The names are relative to the folder of the test. C = 2 agrees with the tracefile's
        // DA:14,2 in the first test: the line that counts a small value runs twice.
        put("covered.toml", text("snapshot = \"covered.sna\"\n"
                                 "symbols = \"covered.sym\"\n"
                                 "listing = \"covered.lst\"\n"
                                 "[[test]]\n"
                                 "name = \"count counts the small values\"\n"
                                 "call = \"count\"\n"
                                 "expect = { C = 2 }\n"
                                 "[[test]]\n"
                                 "name = \"start has tick run 3 times\"\n"
                                 "call = \"start\"\n"
                                 "peek = [{ at = \"ticks\", bytes = [3] }]\n"));
    }

    static bytes text(const std::string &s)
    {
        return {s.begin(), s.end()};
    }

    // Gives the file as a string so that tests can use find and substr. The iterator pair copies
    // the whole content, newlines included, so two reads compare byte for byte.
    std::string read(const std::string &name)
    {
        const bytes b = get(name);
        return {b.begin(), b.end()};
    }

    // The ROM goes in front, so the caller's arguments keep their order and a snapshot given last
    // stays last. args is a copy, and the caller's vector is untouched.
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

TEST_F(Covering, BothCommandsCountTheSameRun)
{
    // One test of count, and tavrik-run's call of it: the same tracefile.
    put("count.toml", text("snapshot = \"covered.sna\"\n"
                           "[[test]]\n"
                           "name = \"count\"\n"
                           "call = \"count\"\n"));
    // count.toml names neither symbols nor listing, so both come from the command line here.
    // covered.toml names them itself and needs no such options.
    const outcome t = tavriktest({"--coverage", "test.info", "--symbols", "covered.sym",
                                  "--listing", "covered.lst", "count.toml"});
    ASSERT_EQ(t.status, 0) << t.err;
    const outcome r = tavrikrun({"--call", "count", "--symbols", "covered.sym", "--listing",
                                 "covered.lst", "--coverage", "run.info", "covered.sna"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With the coverage going to a file, tavrik-run prints nothing on standard output.
    EXPECT_EQ(r.out, "");
    const std::string info = read("test.info");
    EXPECT_EQ(info, read("run.info"));
    for (const char *line : {"SF:covered.asm\n", "FNDA:1,count\n", "FNDA:0,start\n",
                             "BRDA:13,0,0,3\n", "DA:14,2\n", "LH:10\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
    // To standard output, the same; as .xml, Cobertura's.
    EXPECT_EQ(tavrikrun({"--call", "count", "--symbols", "covered.sym", "--listing", "covered.lst",
                         "--coverage", "-", "covered.sna"})
                  .out,
              info);
    // Running both tests of covered.toml raises the lines hit from the 10 of count alone to 29 of
    // 31.
    ASSERT_EQ(tavriktest({"--coverage", "all.xml", "covered.toml"}).status, 0);
    const std::string xml = read("all.xml");
    EXPECT_EQ(xml.substr(0, 22), "<?xml version=\"1.0\"?>\n");
    EXPECT_NE(xml.find("lines-covered=\"29\" lines-valid=\"31\""), std::string::npos) << xml;
    // The listing of the cases file and the same on the command line are one.
    ASSERT_EQ(
        tavriktest({"--coverage", "twice.info", "--listing", "covered.lst", "covered.toml"}).status,
        0);
    // Naming one listing twice must neither double the lines found nor be taken for a clash of two
    // programs: the figures equal those of the XML above.
    EXPECT_NE(read("twice.info").find("LF:31\nLH:29\n"), std::string::npos);
}

TEST_F(Covering, ABadListingIsRefusedAndNoFileLeft)
{
    const std::string list = read("covered.lst");
    // Edits a copy of the good listing, at the first match. The from text must occur in it
    // exactly, tabs and spaces included, since replace throws when find gives npos.
    const auto changed = [&](const std::string &from, const std::string &to) {
        std::string s = list;
        s.replace(s.find(from), from.size(), to);
        return text(s);
    };
    put("rom.lst", changed("8000 06 05", "0000 06 05"));
    put("other.lst", changed("8002 0e 00\t\t        ld c,0 ", "8002 0e 00\t\t        ld c,0 \n"
                                                              "8004\t\t\t "));
    put("none.lst", text("covered: equ $8000\n"));
    fs::copy_file(FIXTURE_DIR "/coverage/nolines.coff", work / "nolines.coff");
    // The order of the listings matters: the message blames the later one and cites the earlier.
    const struct {
        std::vector<std::string> listings;
        std::string message;
    } refused[] = {
        {{"rom.lst"},
         "rom.lst:9: covered.asm:8 is at 0x0000, in the ROM; a listing covers a "
         "program in RAM, 16384 to 65535"},
        {{"covered.lst", "other.lst"},
         "other.lst:12: it ties 0x8004 to covered.asm:11, and "
         "covered.lst:11 to covered.asm:10: two listings of two "
         "programs at one address"},
        {{"none.lst"},
         "none.lst: not a listing of z80asm's list file (--list), SDCC's debug "
         "file (--debug) or a COFF program of GNU as (-g)"},
        {{"nolines.coff"},
         "nolines.coff: it has no line numbers: assemble its sources with z80-unknown-coff-as -g"},
    };
    for (const auto &r : refused) {
        // The call is by address, 32768, because no symbols are given. Both commands aim at
        // out.info, so one check at the end of the pass covers both.
        std::vector<std::string> run = {"--call", "32768", "--coverage", "out.info"},
                                 test = {"--coverage", "out.info"};
        std::string cases = "snapshot = \"covered.sna\"\nlisting = [";
        for (const std::string &l : r.listings) {
            run.insert(run.end(), {"--listing", l});
            cases += "\"" + l + "\", ";
        }
        run.push_back("covered.sna");
        put("bad.toml", text(cases + "]\n[[test]]\nname = \"count\"\ncall = 32768\n"));
        test.push_back("bad.toml");
        const outcome o = tavrikrun(run);
        EXPECT_EQ(o.status, 1) << r.message;
        EXPECT_EQ(o.err, "tavrik-run: --listing: " + r.message + "\n");
        const outcome t = tavriktest(test);
        EXPECT_EQ(t.status, 2) << r.message;
        // The column of the last listing in the list, each before it "NAME", .
        const std::size_t at = 12 + (r.listings.size() - 1) * (r.listings[0].size() + 4);
        EXPECT_EQ(t.err, "tavrik-test: bad.toml:2:" + std::to_string(at) +
                             ": listing: " + r.message + "\n");
        EXPECT_FALSE(fs::exists(work / "out.info")) << r.message;
    }
    // A file that cannot be used spoils the coverage of the others.
    put("broken.toml", text("[[test]]\n"));
    // covered.toml passes by itself with status 0, so the 2 and the absent file are due to
    // broken.toml.
    const outcome t = tavriktest({"--coverage", "out.info", "covered.toml", "broken.toml"});
    EXPECT_EQ(t.status, 2);
    EXPECT_FALSE(fs::exists(work / "out.info"));
}

TEST_F(Covering, TheFileIsAnOutputLikeTheOthers)
{
    const std::vector<std::string> covered = {"--call", "32768", "--listing", "covered.lst",
                                              "covered.sna"};
    // Puts the options under test before a command that is otherwise complete, so a refusal comes
    // from those options alone.
    const auto withrun = [&](std::vector<std::string> before) {
        before.insert(before.end(), covered.begin(), covered.end());
        return before;
    };
    // test picks the command: true for tavrik-test, false for tavrik-run. Messages are compared
    // whole, including the hint to --help that ends the errors of usage.
    const struct {
        bool test;
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {false, withrun({"--coverage", "covered.toml"}),
         "tavrik-run: covered.toml: it exists; --force replaces it\n"},
        {false, withrun({"--force", "--coverage", "covered.lst"}),
         "tavrik-run: covered.lst: it is a listing; give the file another name\n"},
        {false, withrun({"--force", "--coverage", "covered.sna"}),
         "tavrik-run: covered.sna: it is the snapshot to run; give the file another name\n"},
        {false, withrun({"--coverage", "-", "--text"}),
         "tavrik-run: standard output takes either the report of --text, --peek, --regs and "
         "--tstates or a file, not both\nTry 'tavrik-run --help' for more information.\n"},
        {false, withrun({"--coverage", "x", "--trace", "x"}),
         "tavrik-run: --trace and --coverage name one file: x\nTry 'tavrik-run --help' for more "
         "information.\n"},
        {false,
         {"--listing", "covered.lst", "covered.sna"},
         "tavrik-run: --listing is for --coverage and --profile: the program's lines they "
         "count\nTry 'tavrik-run --help' for more information.\n"},
        {false,
         {"--coverage", "x.info", "covered.sna"},
         "tavrik-run: --coverage covers the program's lines (--listing) or its routines "
         "(--symbols): give either\nTry 'tavrik-run --help' for more information.\n"},
        {true,
         {"--coverage", "-", "covered.toml"},
         "tavrik-test: --coverage takes a file, not -: standard output carries the TAP\nTry "
         "'tavrik-test --help' for more information.\n"},
        {true,
         {"--coverage", "covered.toml", "covered.toml"},
         "tavrik-test: covered.toml: it is a cases file to run; give the coverage another name\n"},
        {true,
         {"--coverage", "covered.lst", "covered.toml"},
         "tavrik-test: covered.lst: it is a listing; give the coverage another name\n"},
        {true,
         {"--coverage", "covered.asm", "covered.toml"},
         "tavrik-test: covered.asm: it exists and is no coverage file; give the coverage another "
         "name\n"},
        // A tracefile begins TN: or SF:, not with a T or an S alone.
        {true,
         {"--coverage", "notes.txt", "covered.toml"},
         "tavrik-test: notes.txt: it exists and is no coverage file; give the coverage another "
         "name\n"},
        {true,
         {"--listing", "covered.lst", "covered.toml"},
         "tavrik-test: --listing is for --coverage and --profile: the program's lines they "
         "count\nTry 'tavrik-test --help' for more information.\n"},
    };
    // Its lines begin with T and S, a near miss for the tracefile check. It must exist before the
    // tree is taken below, or the comparison would fail.
    put("notes.txt", text("The notes\nSo far\n"));
    // Taken once for the whole loop: a refused command may not create, alter or remove anything,
    // even when --force was given.
    const auto before = tree();
    for (const auto &r : refused) {
        const outcome o = r.test ? tavriktest(r.args) : tavrikrun(r.args);
        EXPECT_EQ(o.status, r.test ? 2 : 1) << typed(r.args);
        EXPECT_EQ(o.err, r.message) << typed(r.args);
        EXPECT_EQ(tree(), before) << typed(r.args);
    }
    // An earlier run's tracefile is replaced: by tavrik-run with --force,
    // by tavrik-test as its reports are.
    put("old.info", text("TN:\nSF:old.asm\nend_of_record\n"));
    ASSERT_EQ(tavrikrun(withrun({"--force", "--coverage", "old.info"})).status, 0);
    EXPECT_NE(read("old.info").find("SF:covered.asm"), std::string::npos);
    // Both openings of a tracefile are tried, with and without TN:. The old text is put back on
    // each pass because the run before has replaced it, so finding covered.asm proves a new write.
    for (const char *old : {"TN:\nSF:old.asm\nend_of_record\n", "SF:old.asm\nend_of_record\n"}) {
        put("old.info", text(old));
        ASSERT_EQ(tavriktest({"--coverage", "old.info", "covered.toml"}).status, 0) << old;
        EXPECT_NE(read("old.info").find("SF:covered.asm"), std::string::npos);
    }
}

} // namespace
