// tavrik-test's stubs, counts of calls and confined writes, each key's cases passing and failing.
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string rom = OPENSE_ROM;

// The head of a cases file of stubbed.asm (tests/z80) in a bare template:
// its interrupts off, its stack below 32768, nothing scanning the keys.
const std::string head = "snapshot = \"stubbed.sna\"\nsymbols = \"stubbed.sym\"\n";

class Routines : public Folder {
  protected:
    void SetUp() override
    {
        Folder::SetUp();
        const outcome t = exec(TEMPLATE_PATH, {"--bare", "--start", "32768"});
        ASSERT_EQ(t.status, 0) << t.err;
        for (const char *ext : {".bin", ".sym"})
            fs::copy_file(fs::path(Z80_BUILD_DIR) / (std::string("stubbed") + ext),
                          work / (std::string("stubbed") + ext));
        ASSERT_EQ(run({"stubbed.bin", "32768"}).status, 0);
    }

    outcome tavriktest(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--rom", rom});
        return exec(TEST_PATH, args);
    }

    // The first line of the YAML block of the one test of the file given its
    // test's keys: "" when it passes.
    std::string message(const std::string &test)
    {
        put("cases.toml", head + "[[test]]\nname = \"one\"\n" + test + "\n");
        const outcome o = tavriktest({"cases.toml"});
        EXPECT_EQ(o.err, "");
        const std::string at = "  message: \"";
        const std::size_t from = o.out.find(at);
        EXPECT_EQ(o.status, from == std::string::npos ? 0 : 1) << o.out;
        if (from == std::string::npos)
            return "";
        const std::size_t begin = from + at.size();
        return o.out.substr(begin, o.out.find("\"\n", begin) - begin);
    }
};

// Each key in a test that passes and in one that fails, worked by hand:
// WAIT-KEY, a ROM routine that a bare template never returns from, stubbed
// and counted; a buffer of 8 bytes filled with 9.
TEST_F(Routines, EachKeyPassesAndFailsWithItsMessage)
{
    const std::string keys =
        "call = \"twokeys\"\nstub = [{ at = \"waitkey\", set = { A = 13 } }]\n";
    const std::string stars = "call = \"stars\"\nset = { B = 3 }\n";
    const struct {
        std::string test;
        const char *message; // "" for one that passes
    } cases[] = {
        // A stub returns at once, its registers set, in a RET's 10 T-states:
        // twokeys's own 70 and two.
        {keys + "peek = [{ at = \"keys\", bytes = [13, 13] }]\ntstates = { exact = 90 }", ""},
        {"call = \"twokeys\"\nframes = 2",
         "the routine did not return: the stop was not reached in 2 frames"},
        {stars + "stub = [{ at = \"putstar\", set = { A = 0x2B, F = 0x01 } }]\n"
                 "expect = { A = 0x2B, F = 0x01 }\npeek = [{ at = \"putstar\", bytes = [0x3E] }]",
         ""},
        // A count is of the instructions begun there, by a call or a jump,
        // stubbed or not; a number or a name, whichever the file writes.
        {keys + "calls = { waitkey = 2 }", ""},
        {keys + "calls = { waitkey = 1 }", "waitkey (0x15D4) was reached 2 times, expected 1"},
        {stars + "calls = { putstar = 3, stars = 3, 0x801B = 0 }", ""},
        {stars + "calls = { 0x8013 = 2 }", "0x8013 (putstar) was reached 3 times, expected 2"},
        {stars + "calls = { fill = 1 }", "fill (0x801B) was not reached, expected 1"},
        {"call = \"stars\"\nset = { B = 1 }\ncalls = { putstar = 2 }",
         "putstar (0x8013) was reached once, expected 2"},
        {stars + "calls = { stars = 1 }", "stars (0x800D) was reached 3 times, expected 1"},
        // The interrupt taken at spun runs none of its instructions: spun is
        // reached once the interrupt's routine, reached once, returns there.
        // A HALT is reached once, however long it waits.
        {"call = \"spin\"\ncalls = { spun = 1, 0x38 = 1 }", ""},
        {"call = \"waitframe\"\ncalls = { \"waitframe+1\" = 1 }", ""},
        // A run of frames is counted whole, not its last frame alone: a CALL
        // and a JR every 46 T-states, the stack where nothing waits.
        {"frames = 2\nset = { PC = \"ticks\", SP = 0xFF00 }\ncalls = { putstar = 3039 }", ""},
        // The 9th write of fillpast is one past the buffer: 7 + 12 + 10 for
        // the routine's start, 26 each for 8 bytes, 7 for the write.
        {"call = \"fill\"\nset = { A = 7 }\nwrites = [{ from = \"buffer\", to = \"buffer+7\" }]",
         ""},
        {"call = \"fillpast\"\nset = { A = 7 }\nwrites = [{ from = \"buffer\", to = \"buffer+7\" "
         "}]",
         "0x07 (7) written to 0x8046 (after), outside the RAM the test may write, by the "
         "instruction at 0x8020 (fillnext), at T-state 244: the run stopped there"},
        // The RAM whole may be written, and an address counted is any of 64K.
        {"call = \"fill\"\nwrites = [{ from = 16384, to = 65535 }]\ncalls = { 65535 = 0 }", ""},
        {keys + "writes = [{ from = \"keys\" }, { from = \"keys+1\" }, { stack = true }]", ""},
        {keys + "writes = [{ from = \"keys\" }, { stack = true }]",
         "0x0D (13) written to 0x803D (keys+1), outside the RAM the test may write, by the "
         "instruction at 0x8009 (twokeys+9), at T-state 80: the run stopped there"},
        // A push is a write, of the high byte first; the stack is the bytes
        // below the SP the routine started with, the return address not one.
        {"call = \"deepfill\"\nwrites = [{ from = \"buffer\", to = \"buffer+7\" }, { stack = "
         "true }]",
         ""},
        {"call = \"deepfill\"\nwrites = [{ from = \"buffer\", to = \"buffer+7\" }]",
         "0x80 (128) written to 0x7FFD (waitkey+27177), outside the RAM the test may write, by "
         "the instruction at 0x8029 (deepfill), at T-state 14: the run stopped there"},
        {"call = \"fillpast\"\nwrites = [{ stack = true }]",
         "0x00 (0) written to 0x803E (buffer), outside the RAM the test may write, by the "
         "instruction at 0x8020 (fillnext), at T-state 36: the run stopped there"},
        // The return address is none of the stack's bytes; with SP 0, the
        // stack runs down from the top of memory.
        {"call = 0x9000\npoke = [{ at = 0x9000, bytes = [0x32, 0xFE, 0x7F, 0xC9] }]\n"
         "writes = [{ stack = true }]",
         "0x00 (0) written to 0x7FFE (waitkey+27178), outside the RAM the test may write, by "
         "the instruction at 0x9000 (after+4026), at T-state 13: the run stopped there"},
        {"set = { PC = \"deepfill\", SP = 0 }\nuntil = \"fill\"\nwrites = [{ stack = true }]", ""},
        // The interrupt's acknowledge pushes PC 10 T-states after INT, a frame
        // less the 32 T-states of INT on from the call's start.
        {"call = \"waitframe\"\nwrites = []",
         "0x80 (128) written to 0x7FFD (waitkey+27177), outside the RAM the test may write, by "
         "the frame interrupt, taken at 0x802E (waitframe+1), at T-state 69866: the run stopped "
         "there"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        EXPECT_EQ(message(c.test), c.message);
    }
}

// A write caught is the test's one failure, whatever else it checks: the
// run stands after the instruction that wrote, and the report lists the
// RAM the test may write, the stack as deep as the run has taken it, or
// none of it when the run has pushed nothing.
TEST_F(Routines, AWriteCaughtIsTheOneFailure)
{
    put("cases.toml", head + "[[test]]\nname = \"deep\"\ncall = \"deepfill\"\nset = { B = 1 }\n"
                             "writes = [{ stack = true }, { from = \"keys\", to = \"keys+1\" }]\n"
                             "expect = { A = 1 }\ncalls = { fill = 2 }\n");
    const outcome o = tavriktest({"cases.toml"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("  failures:\n"
                         "    - check: \"writes\"\n"
                         "      message: \"0x00 (0) written to 0x803E (buffer), outside the RAM "
                         "the test may write, by the instruction at 0x8020 (fillnext), at T-state "
                         "41: the run stopped there\"\n"
                         "      expected:\n"
                         "        - \"0x803C (keys) to 0x803D (keys+1)\"\n"
                         "        - \"the stack, 0x7FFC (waitkey+27176) to 0x7FFD "
                         "(waitkey+27177)\"\n"
                         "      found:\n"
                         "        - \"0x803E (buffer)\"\n"
                         "  registers: \"PC=8021 SP=7FFC "),
              std::string::npos)
        << o.out;
    // Caught before the routine pushes anything: its stack is no byte yet.
    put("cases.toml", head + "[[test]]\nname = \"past\"\ncall = \"fillpast\"\n"
                             "writes = [{ stack = true }]\n");
    const outcome past = tavriktest({"cases.toml"});
    EXPECT_NE(past.out.find("      expected:\n"
                            "        - \"the stack below 0x7FFE, not used\"\n"
                            "      found:\n"
                            "        - \"0x803E (buffer)\"\n"),
              std::string::npos)
        << past.out;
}

// A stub's RET is none of the program's instructions: the coverage counts
// the routine stubbed as never run, its caller as run; the profile has the
// stub called twice, its RETs 10 T-states each.
TEST_F(Routines, AStubIsProfiledButNotCovered)
{
    put("cases.toml", head + "[[test]]\nname = \"stars\"\ncall = \"stars\"\nset = { B = 2 }\n"
                             "stub = [{ at = \"putstar\" }]\n");
    const outcome o =
        tavriktest({"--coverage", "cases.info", "--profile", "cases.out", "cases.toml"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    const std::string info = get("cases.info");
    EXPECT_NE(info.find("\nFNDA:0,putstar\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nFNDA:2,stars\n"), std::string::npos) << info;
    const std::string profile = get("cases.out");
    EXPECT_NE(profile.find("cfn=(3) putstar\ncalls=2 0x8013 0\n0x800D 0 20 2\n"), std::string::npos)
        << profile;
    EXPECT_NE(profile.find("fn=(3)\n0x8013 0 20 2\n"), std::string::npos) << profile;
}

// Each new key is refused with its line and column when its shape is wrong.
TEST_F(Routines, AKeyOfTheWrongShapeIsRefused)
{
    const struct {
        std::string key, message;
    } cases[] = {
        {"stub = { at = 1 }",
         "cases.toml:6:8: stub is a list, as [{ at = \"wait_key\", set = { A = 13 } }]"},
        {"stub = [{ set = { A = 1 } }]", "cases.toml:6:9: a stub needs at, the routine's address"},
        {"stub = [{ at = 1, sets = {} }]",
         "cases.toml:6:19: unknown key 'sets' in a stub (its keys: at, set)"},
        {"stub = [{ at = \"putstar\" }, { at = 0x8013 }]",
         "cases.toml:6:36: a second stub at 0x8013"},
        {"stub = [{ at = 1, set = { A = 1, SP = 2 } }]",
         "cases.toml:6:39: stub set: a stub returns as RET does, by the stack it finds: it sets "
         "neither SP nor PC"},
        {"stub = [{ at = 1, set = { pc = 2 } }]",
         "cases.toml:6:32: stub set: a stub returns as RET does, by the stack it finds: it sets "
         "neither SP nor PC"},
        {"stub = [{ at = 1, set = { A = 256 } }]",
         "cases.toml:6:27: stub set: A takes 0 to 255, not: 256"},
        {"calls = [\"putstar\"]", "cases.toml:6:9: calls is a table, as { key = value }"},
        {"calls = { putstars = 1 }", "cases.toml:6:11: calls: no symbol putstars in stubbed.sym"},
        {"calls = { 0x10000 = 1 }",
         "cases.toml:6:11: calls: 0x10000 is an address, a number from 0 to 65535 or a name"},
        {"calls = { putstar = 1, 32787 = 2 }",
         "cases.toml:6:24: calls: 32787 is 0x8013, which putstar names already"},
        {"calls = { putstar = -1 }",
         "cases.toml:6:21: calls putstar takes a whole number, 0 or more"},
        {"writes = { from = 1 }",
         "cases.toml:6:10: writes is a list, as [{ from = \"buffer\", to = \"buffer+7\" }, { "
         "stack = true }]"},
        {"writes = [{ to = \"buffer\" }]",
         "cases.toml:6:11: an entry of writes is { from = ..., to = ... }, or { from = ... } for "
         "one byte, or { stack = true }"},
        {"writes = [{ stack = true, from = \"buffer\" }]",
         "cases.toml:6:11: an entry of writes is { from = ..., to = ... }, or { from = ... } for "
         "one byte, or { stack = true }"},
        {"writes = [{ stack = 1 }]", "cases.toml:6:21: stack is true or false"},
        {"writes = [{ from = 16383, to = 16384 }]",
         "cases.toml:6:20: writes names RAM, 16384 to 65535: the ROM cannot be written"},
        {"writes = [{ from = \"buffer\", to = \"keys+1\" }]",
         "cases.toml:6:35: writes to is below its from, 0x803E"},
        {"writes = [{ from = \"buffer\", size = 8 }]",
         "cases.toml:6:30: unknown key 'size' in writes (its keys: from, to, stack)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        put("cases.toml", head + "[[test]]\nname = \"one\"\ncall = \"stars\"\n" + c.key + "\n");
        const outcome o = tavriktest({"cases.toml"});
        EXPECT_EQ(o.err, "tavrik-test: " + c.message + "\n");
        EXPECT_EQ(o.status, 2);
    }
}

} // namespace
