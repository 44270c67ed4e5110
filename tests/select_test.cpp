// tavrik-test running part of its files: --filter, FILE:N and --list, and the reports that agree.
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs tavrik-test on small cases files and checks its standard output, standard error and exit
// status. The fixture first makes a snapshot and five.toml, and the tests then vary the command
// line or add files of their own. Three of the tests walk a table, one run to a row; the one on
// reports hands its results to xmllint and prove.
const std::string rom = OPENSE_ROM;

// Five tests of a RET poked at 0x9000 in a bare template, the last failing.
const std::string five = R"(snapshot = "image.sna"

[[test]]
name = "adds one"
call = 0x9000
poke = [{ at = 0x9000, bytes = [0xC9] }]

[[test]]
name = "adds two"
call = 0x9000
poke = [{ at = 0x9000, bytes = [0xC9] }]

[[test]]
name = "subtracts one"
call = 0x9000
poke = [{ at = 0x9000, bytes = [0xC9] }]

[[test]]
name = "loads A"
call = 0x9000
poke = [{ at = 0x9000, bytes = [0xC9] }]

[[test]]
name = "fails on purpose"
call = 0x9000
poke = [{ at = 0x9000, bytes = [0xC9] }]
expect = { A = 1 }
)";

class Select : public Folder {
  protected:
    void SetUp() override
    {
        Folder::SetUp();
        // five.toml names image.sna as its snapshot, so the template has to be made before a test
        // can run from it.
        const outcome t = exec(TEMPLATE_PATH, {"--bare", "--start", "32768"});
        // A failure here leaves SetUp at once, and googletest then skips the test's body, which
        // would have no snapshot to use.
        ASSERT_EQ(t.status, 0) << t.err;
        put("five.toml", five);
    }

    outcome tavriktest(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", rom});
        return exec(TEST_PATH, args);
    }
};

// What runs, or is listed, of a file of five: the plan counts it, the
// numbers are TAP's in turn, the sum and the status are of what ran.
TEST_F(Select, ThePlanTheSumAndTheStatusAreOfWhatRuns)
{
    const std::string tap = "TAP version 13\n";
    // Text without a star is looked for anywhere in a name: "adds" finds tests 1 and 2, but not
    // "loads A". The glob "*o*e" finds 1, 3 and 5, as neither "adds two" nor "loads A" ends in an
    // e. Operands run in the order given, so five.toml:5 before five.toml:1 is numbered 1. The
    // filter narrows FILE:N too: five.toml:4 adds nothing to "adds".
    const struct {
        std::vector<std::string> args;
        std::string out;
        // 0 is for a list or a run that passed, 1 for a failed test, 2 for a choice that cannot be
        // met, such as test 6 of five. The long number must fail too, not wrap round to a test
        // that exists.
        int status;
    } cases[] = {
        {{"--list", "five.toml"},
         "five.toml:1 adds one\nfive.toml:2 adds two\nfive.toml:3 subtracts one\nfive.toml:4 "
         "loads A\nfive.toml:5 fails on purpose\n",
         0},
        {{"--list", "--filter", "one", "five.toml"},
         "five.toml:1 adds one\nfive.toml:3 subtracts one\n",
         0},
        {{"--list", "five.toml:4"}, "five.toml:4 loads A\n", 0},
        {{"--filter", "adds", "five.toml"},
         tap + "1..2\nok 1 - adds one\nok 2 - adds two\n# 2 passed, 0 failed\n",
         0},
        // A glob matches the whole name.
        {{"--filter", "s*one", "five.toml"},
         tap + "1..1\nok 1 - subtracts one\n# 1 passed, 0 failed\n",
         0},
        {{"--filter", "*o*e", "five.toml"},
         tap + "1..3\nok 1 - adds one\nok 2 - subtracts one\nnot ok 3 - fails on purpose\n",
         1},
        {{"five.toml:3"}, tap + "1..1\nok 1 - subtracts one\n# 1 passed, 0 failed\n", 0},
        {{"five.toml:5", "five.toml:1"}, tap + "1..2\nnot ok 1 - fails on purpose\n", 1},
        {{"--filter", "adds", "five.toml", "five.toml:4"},
         tap + "1..2\nok 1 - adds one\nok 2 - adds two\n# 2 passed, 0 failed\n",
         0},
        {{"five.toml:6"},
         tap + "1..1\nnot ok 1 - five.toml\n  ---\n  message: \"five.toml: it has 5 tests, and no "
               "test 6\"\n  ...\n# 0 passed, 1 failed (1 of them a file that cannot be used)\n",
         2},
        {{"five.toml:099999999999999999999"},
         tap + "1..1\nnot ok 1 - five.toml\n  ---\n  message: \"five.toml: it has 5 tests, and no "
               "test 099999999999999999999\"\n",
         2},
        {{"--filter", "adds", "five.toml:3"}, "", 2},
        {{"five.toml:0"}, "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(typed(c.args));
        const outcome o = tavriktest(c.args);
        // Only as much output as the row spells out is compared, which leaves open what follows a
        // failed test's line. A row with an empty text checks the status alone.
        EXPECT_EQ(o.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(o.status, c.status) << o.err;
    }
}

// The refusals: nothing chosen, a test 0, a run's files beside a list; and
// a list needs no ROM.
TEST_F(Select, WhatCannotBeChosenIsRefused)
{
    // The hint to try --help follows a command line wrong in itself, not a filter that finds no
    // test. That message says "holds" for plain text and "matches" for a glob.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--filter", "adds", "five.toml:3"},
         "tavrik-test: --filter: no test's name holds 'adds'\n"},
        {{"--filter", "a*z", "five.toml"}, "tavrik-test: --filter: no test's name matches 'a*z'\n"},
        {{"five.toml:0"},
         "tavrik-test: five.toml:0: tests are numbered from 1, as TAP numbers them\nTry "
         "'tavrik-test --help' for more information.\n"},
        {{"--filter", "", "five.toml"},
         "tavrik-test: --filter needs the text of a test's name\nTry 'tavrik-test --help' for "
         "more information.\n"},
        {{"--list", "--junit", "report.xml", "five.toml"},
         "tavrik-test: --list runs no test, and writes nothing for --junit\nTry 'tavrik-test "
         "--help' for more information.\n"},
        {{"--list", "--out", "pictures", "five.toml"},
         "tavrik-test: --list runs no test, and writes nothing for --out\nTry 'tavrik-test "
         "--help' for more information.\n"},
        {{"--list", "--coverage", "five.info", "five.toml"},
         "tavrik-test: --list runs no test, and writes nothing for --coverage\nTry 'tavrik-test "
         "--help' for more information.\n"},
        {{"--list", "--profile", "five.out", "five.toml"},
         "tavrik-test: --list runs no test, and writes nothing for --profile\nTry 'tavrik-test "
         "--help' for more information.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(typed(c.args));
        // Taken before each run, so that a report, picture or other file left by a refused run
        // shows as a difference.
        const auto before = tree();
        const outcome o = tavriktest(c.args);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(tree() == before) << "a file changed or was left";
    }
    // Calls exec itself, because tavriktest would put the real ROM in front.
    const outcome listed = exec(TEST_PATH, {"--rom", "gone.rom", "--list", "five.toml:2"});
    EXPECT_EQ(listed.out, "five.toml:2 adds two\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
}

// The JUnit report holds what ran, and no file none of whose tests did;
// prove reads a run in part as any other.
TEST_F(Select, TheReportsAgreeWithWhatRuns)
{
    put("other.toml", "snapshot = \"image.sna\"\n[[test]]\nname = \"other\"\ncall = 0x9000\n"
                      "poke = [{ at = 0x9000, bytes = [0xC9] }]\n");
    // The filter applies to both operands: "fails on purpose" and "other" each have an o, so one
    // test of each file runs. The first fails, hence status 1 and the report's one failure.
    const outcome o =
        tavriktest({"--junit", "report.xml", "--filter", "o", "five.toml:5", "other.toml"});
    EXPECT_EQ(o.status, 1) << o.err;
    const outcome x = exec(XMLLINT, {"--xpath",
                                     "concat(count(//testsuite), ' ', /testsuites/@tests, ' ', "
                                     "/testsuites/@failures, ' ', //testsuite[2]/@name)",
                                     "report.xml"});
    EXPECT_EQ(x.out, "2 2 1 other.toml\n") << x.err;

    put("tavrik-test.sh", "#!/bin/sh\nexec '" + std::string(TEST_PATH) + "' --rom '" + rom +
                              "' --filter adds \"$@\"\n");
    fs::permissions(work / "tavrik-test.sh", fs::perms::owner_exec, fs::perm_options::add);
    const outcome p = exec(PROVE, {"--exec", "./tavrik-test.sh", "five.toml"});
    EXPECT_EQ(p.status, 0) << p.out;
    // The two are "adds one" and "adds two"; the comma after the 2 keeps a count such as 20 from
    // matching.
    EXPECT_NE(p.out.find("Files=1, Tests=2, "), std::string::npos) << p.out;
}

// An operand that names a file whole is that file, colon and all, even a
// link that leads nowhere; else its last ":N" is a test's number.
TEST_F(Select, AFileNamedWithAColonIsThatFile)
{
    put("odd.toml:2", five);
    // The link exists but its target does not: a check that followed it would take the :1 for a
    // test's number and name gone.toml in the error.
    fs::create_symlink("nowhere.toml", work / "gone.toml:1");
    // odd.toml:2 exists, so it lists all five; odd.toml:2:4 does not, so it splits at its last
    // colon into that file and test 4. In ":1" no name is left before the colon, and the whole
    // stands as a file's name.
    const struct {
        std::string arg;
        std::string out, err;
    } cases[] = {
        {"odd.toml:2",
         "odd.toml:2:1 adds one\nodd.toml:2:2 adds two\nodd.toml:2:3 subtracts "
         "one\nodd.toml:2:4 loads A\nodd.toml:2:5 fails on purpose\n",
         ""},
        {"odd.toml:2:4", "odd.toml:2:4 loads A\n", ""},
        {"gone.toml:1", "", "tavrik-test: gone.toml:1: No such file or directory\n"},
        {"missing.toml:1", "", "tavrik-test: missing.toml: No such file or directory\n"},
        {":1", "", "tavrik-test: :1: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        const outcome o = tavriktest({"--list", c.arg});
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.status, c.err.empty() ? 0 : 2);
    }
}

} // namespace
