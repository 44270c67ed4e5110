// tavrik-template as a user runs it: booted, starting and bare templates, read back and run.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "maketemplate.h"
#include "romfile.h"
#include "snapread.h"
#include "sysvars.h"

namespace {

const std::string rom = OPENSE_ROM;

// What a --start template keeps of the RAM with the test ROM: its start-up
// code and the registers it saves, up to RAMTOP. Users are told these.
constexpr unsigned keptfirst = 65282, keptlast = 65367;
// With a stack of its own, the start-up code is 6 bytes longer and its call's
// return address goes there.
constexpr unsigned stackkeptfirst = keptfirst - 6 + 2;

// The positions of the words in text, in their order: each found after the one before.
bool inorder(const std::string &text, const std::vector<std::string> &words)
{
    std::size_t at = 0;
    for (const std::string &w : words) {
        at = text.find(w, at);
        if (at == std::string::npos)
            return false;
        at += w.size();
    }
    return true;
}

// What f yields when run by the user nobody, in a process of its own: a
// test run by root sees what a user's file modes keep from a user, since
// root reads a file of any mode.
std::string asnobody(const std::function<std::string()> &f)
{
    constexpr uid_t nobody = 65534;
    int fds[2];
    if (pipe(fds) != 0)
        return "(no pipe)";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const bool isnobody =
            setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
        const std::string s = isnobody ? f() : "(cannot become nobody)";
        _exit(write(fds[1], s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string s;
    char buf[256];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0)
        return "(the process as nobody failed)";
    return s;
}

// A ROM that sets up as BASIC does, SP at 65280, interrupt mode 1 and IY at
// the system variables, and waits with interrupts off for as many frames as
// frames says before it turns them on and loops; its interrupt routine turns
// them on again and returns. Its wait touches no RAM, so that no access is
// contended: a turn of the inner loop takes 26 T-states, and 2687 turns
// with the outer loop's 31 are a frame of 69888 and 5 more. frames 0 waits
// 65536 frames, longer than any boot.
bytes lateei(unsigned frames)
{
    unsigned char code[] = {
        0x31, 0x00, 0xff,             // ld sp,65280
        0xed, 0x56,                   // im 1
        0xfd, 0x21, 0x3a, 0x5c,       // ld iy,0x5c3a
        0x11, 0,    0,                // ld de,frames
        0x01, 0x7f, 0x0a,             // frame: ld bc,2687
        0x0b, 0x78, 0xb1, 0x20, 0xfb, // turn: dec bc; ld a,b; or c; jr nz,turn
        0x1b, 0x7a, 0xb3, 0x20, 0xf3, // dec de; ld a,d; or e; jr nz,frame
        0xfb, 0x18, 0xfe,             // ei; jr $
    };
    code[10] = static_cast<unsigned char>(frames);
    code[11] = static_cast<unsigned char>(frames >> 8);
    bytes r(romlen, '\0');
    r.replace(0, sizeof code, reinterpret_cast<const char *>(code), sizeof code);
    r.replace(0x38, 2, "\xfb\xc9", 2); // the interrupt: ei; ret
    return r;
}

// Runs zx for n frames; calls each(zx) before every step.
void runframes(spectrum &zx, unsigned long n, const std::function<void(spectrum &)> &each = {})
{
    for (const unsigned long end = zx.frames() + n; zx.frames() < end; zx.step())
        if (each)
            each(zx);
}

class Template : public Folder {
  protected:
    outcome make(const std::vector<std::string> &args)
    {
        return exec(TEMPLATE_PATH, args);
    }

    // Makes a template with args, links the program there at 32768 and
    // starts the snapshot on the machine with the test ROM.
    void linkandstart(const std::vector<std::string> &args, const fs::path &program)
    {
        const outcome t = make(args);
        ASSERT_EQ(t.status, 0) << t.err;
        fs::copy_file(program, work / "prog.bin", fs::copy_options::overwrite_existing);
        ASSERT_EQ(run({"prog.bin", "32768"}).status, 0);
        snapread r = readsnap(get("prog.sna"), "prog.sna");
        ASSERT_TRUE(r.snap);
        ASSERT_TRUE(zx);
        startsnap(r.snap.get(), testrom(), zx);
    }

    // Runs the command with standard output going to the file out (as a
    // shell's "command >out" does).
    outcome makeinto(const std::vector<std::string> &args, const std::string &out)
    {
        std::string line = "exec \"$0\" \"$@\" >" + out;
        std::vector<std::string> words = {"-c", line, TEMPLATE_PATH};
        words.insert(words.end(), args.begin(), args.end());
        return exec("sh", words);
    }

    spectrum zx;
};

TEST_F(Template, BootedIsBasicWaitingAtItsStartUpScreen)
{
    outcome o = make({"--rom", rom});
    EXPECT_EQ(o.out, "image.sna: booted from " + rom + "\n");
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.status, 0);

    snapread r = readsnap(get("image.sna"), "image.sna");
    ASSERT_TRUE(r.snap);
    libspectrum_snap *s = r.snap.get();
    ASSERT_TRUE(zx);
    startsnap(s, testrom(), zx);
    EXPECT_EQ(r.type, LIBSPECTRUM_ID_SNAPSHOT_SNA);
    EXPECT_EQ(libspectrum_snap_machine(s), LIBSPECTRUM_MACHINE_48);
    EXPECT_EQ(libspectrum_snap_im(s), 1);
    EXPECT_EQ(libspectrum_snap_iff1(s), 1);
    EXPECT_EQ(libspectrum_snap_iff2(s), 1);
    // The header's interrupt byte, 19: IFF2 in bit 2, where most loaders
    // take both flip-flops from, and IFF1 in bit 0, where some take it from.
    EXPECT_EQ(get("image.sna")[19], '\x05');
    EXPECT_EQ(libspectrum_snap_iy(s), sysvarsiy);
    // Where BASIC waits, with the system variables as it sets them and its
    // machine stack at the top of RAM: the frames counted since power-on,
    // the stack below RAMTOP and where the program counter waits in the ROM.
    EXPECT_EQ(libspectrum_snap_pc(s), 5632);
    EXPECT_EQ(libspectrum_snap_sp(s), 65354);
    EXPECT_EQ(zx.mem[svframes] | zx.peek16(svframes + 1) << 8, 136u);
    EXPECT_EQ(zx.peek16(svchars), 0x3c00u) << "the ROM's font, 256 bytes before its space";
    EXPECT_EQ(zx.peek16(svramtop), keptlast);
    EXPECT_LE(libspectrum_snap_sp(s), zx.peek16(sverrsp));
    EXPECT_LT(zx.peek16(sverrsp), zx.peek16(svramtop));
    EXPECT_EQ(libspectrum_snap_out_ula(s) & 7, 7) << "a white border";

    // Booting is the same every time.
    fs::rename(work / "image.sna", work / "first.sna");
    ASSERT_EQ(make({"--rom", rom}).status, 0);
    EXPECT_EQ(get("image.sna"), get("first.sna"));
}

TEST_F(Template, BootsARomThatTurnsInterruptsOnAFewFramesLate)
{
    put("late.rom", lateei(bootframes + 5));
    const outcome o = make({"--rom", "late.rom"});
    EXPECT_EQ(o.out, "image.sna: booted from late.rom\n");
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.status, 0);
    snapread r = readsnap(get("image.sna"), "image.sna");
    ASSERT_TRUE(r.snap);
    EXPECT_EQ(libspectrum_snap_iff1(r.snap.get()), 1);
    EXPECT_EQ(libspectrum_snap_im(r.snap.get()), 1);
}

TEST_F(Template, StartedHelloPrintsItsLineThroughTheRom)
{
    linkandstart({"--rom", rom, "--start", "32768"}, Z80_BUILD_DIR "/hello.bin");
    runframes(zx, 50);

    // The line, at the top of the screen, in the ROM's own font.
    const std::string line = "Hello from tavrik!";
    const unsigned font = zx.peek16(svchars);
    for (unsigned col = 0; col < 32; ++col) {
        const unsigned char c = col < line.size() ? static_cast<unsigned char>(line[col]) : ' ';
        for (unsigned y = 0; y < 8; ++y)
            ASSERT_EQ(zx.mem[16384 + y * 256 + col], zx.mem[font + c * 8 + y])
                << "column " << col << ", pixel row " << y;
    }
}

TEST_F(Template, AProgramThatReturnsLeavesBasicAsItWas)
{
    // The machine that the --start template saved, as a plain booted template has it.
    ASSERT_EQ(make({"--rom", rom, "basic.sna"}).status, 0);
    snapread basic = readsnap(get("basic.sna"), "basic.sna");
    ASSERT_TRUE(basic.snap);
    spectrum before;
    ASSERT_TRUE(before);
    startsnap(basic.snap.get(), testrom(), before);
    const z80regs want = before.regs();

    // On BASIC's stack, and on one of its own below an interrupt table at
    // 0xfe00, as a game keeps it, and just below what the template keeps.
    const struct {
        std::vector<std::string> stack;
        unsigned sp; // SP as the program starts, its return address pushed; 0: BASIC's
    } stacks[] = {{{}, 0},
                  {{"--stack", "65024"}, 65022},
                  {{"-S", std::to_string(stackkeptfirst)}, stackkeptfirst - 2}};
    for (const auto &st : stacks) {
        SCOPED_TRACE(st.sp);
        std::vector<std::string> args = {"--force", "--rom", rom, "--start", "32768"};
        args.insert(args.end(), st.stack.begin(), st.stack.end());
        linkandstart(args, Z80_BUILD_DIR "/returns.bin");
        bool reset = false, back = false;
        unsigned entry = 0; // SP as the program starts
        z80regs got = {};
        runframes(zx, 1, [&](spectrum &m) {
            const z80regs r = m.regs();
            reset = reset || r.pc == 0;
            if (!entry && r.pc == 32768)
                entry = r.sp;
            if (!back && r.pc == want.pc && r.sp == want.sp) {
                back = true;
                got = r;
            }
        });
        ASSERT_TRUE(back) << "BASIC is not resumed where it was";
        if (st.sp)
            EXPECT_EQ(entry, st.sp);
        else
            EXPECT_LT(entry, want.sp);
        // Every register the program changed is as BASIC had it.
        const struct {
            const char *name;
            unsigned z80regs::*reg;
        } pairs[] = {{"AF", &z80regs::af},   {"BC", &z80regs::bc},   {"DE", &z80regs::de},
                     {"HL", &z80regs::hl},   {"AF'", &z80regs::af_}, {"BC'", &z80regs::bc_},
                     {"DE'", &z80regs::de_}, {"HL'", &z80regs::hl_}, {"IX", &z80regs::ix},
                     {"IY", &z80regs::iy}};
        for (const auto &p : pairs)
            EXPECT_EQ(got.*p.reg, want.*p.reg) << p.name;
        EXPECT_EQ(got.i, want.i);
        EXPECT_EQ(got.im, 1u);
        EXPECT_TRUE(got.iff1);

        // BASIC goes on: its frame counter counts, and the start-up screen stays
        // as it was, but for the program's mark.
        const unsigned counted = zx.peek16(svframes);
        runframes(zx, 100, [&](spectrum &m) { reset = reset || m.regs().pc == 0; });
        EXPECT_FALSE(reset) << "the machine restarted";
        EXPECT_EQ(zx.peek16(svframes) - counted, 100u);
        for (unsigned a = 16384; a < 23296; ++a)
            ASSERT_EQ(zx.mem[a], a < 16384 + 32 ? 0xaa : before.mem[a]) << "screen byte " << a;
    }
}

TEST_F(Template, BareIsTheBundledExampleTemplate)
{
    outcome o = make({"--bare", "--start", "32768"});
    EXPECT_EQ(o.out,
              "image.sna: bare, starts the program at 32768, its address at 32766 and 32767\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(get("image.sna"), get(EXAMPLE_SOURCE_DIR "/image.sna"));

    const struct {
        std::vector<std::string> args;
        unsigned pc, sp; // as libspectrum gives them, the program counter popped
    } cases[] = {
        {{"--start", "16386"}, 16386, 16386},
        {{"--start", "65535"}, 65535, 65535},
        {{"--start", "032768"}, 32768, 32768}, // decimal, leading zeros and all
        {{"--start", "0x8000", "--stack", "0XFF00"}, 32768, 65280},
        {{"-s", "0x4002"}, 16386, 16386},
        // A program whose entry lies above its first byte keeps the stack below it.
        {{"--start", "33953", "--stack", "32896"}, 33953, 32896},
        {{"-s", "33953", "-S", "65536"}, 33953, 0},       // the top of RAM
        {{"-s", "33953", "--stack=16386"}, 33953, 16386}, // the lowest
        {{"-s", "32768", "-S", "32771"}, 32768, 32771},   // just above the start's byte
        {{"-s", "32768", "-S", "32768"}, 32768, 32768},   // the start's own, as by default
        {{"-s32768", "-S40000"}, 32768, 40000},           // values joined to their letters
        {{"-bf", "-s", "32768"}, 32768, 32768},           // flags given twice, as once
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        std::vector<std::string> args = {"--force", "--bare"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(make(args).status, 0);
        snapread r = readsnap(get("image.sna"), "image.sna");
        ASSERT_TRUE(r.snap);
        EXPECT_EQ(libspectrum_snap_pc(r.snap.get()), c.pc);
        EXPECT_EQ(libspectrum_snap_sp(r.snap.get()), c.sp);
        EXPECT_EQ(libspectrum_snap_iff1(r.snap.get()), 0);
        EXPECT_EQ(get("image.sna")[19], '\0') << "interrupts off in every bit";
        EXPECT_EQ(libspectrum_snap_out_ula(r.snap.get()) & 7, 7);
    }
}

TEST_F(Template, ReplacesAFileOnlyWithForceAndLeavesNothingElse)
{
    const bytes saved = pattern(snalen, 11); // a template the user saved from an emulator
    put("image.sna", saved);
    outcome o = make({"--rom", rom});
    EXPECT_EQ(o.err, "tavrik-template: image.sna: it exists; --force replaces it\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(get("image.sna"), saved);

    ASSERT_EQ(make({"--rom", rom, "fresh.sna"}).status, 0);
    o = make({"--rom", rom, "--force"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(get("image.sna"), get("fresh.sna"));

    // Into a folder of its own, with the mode any new file gets, made new
    // and replacing one; under a umask that leaves the group its writes too.
    fs::create_directory(work / "sub");
    for (const mode_t mask : {mode_t{022}, mode_t{002}}) {
        fs::remove(work / "sub/t.sna");
        const mode_t was = umask(mask);
        for (const char *how : {"made new", "replacing it"}) {
            SCOPED_TRACE(how);
            ASSERT_EQ(make({"-f", "--bare", "-s", "40000", "sub/t.sna"}).status, 0);
            struct stat st;
            ASSERT_EQ(stat((work / "sub/t.sna").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
        }
        umask(was);
    }
    const bytes bare = get("sub/t.sna");

    // A symbolic link is replaced itself, and its target left alone; a
    // dangling one exists too, and is replaced with --force only.
    put("target.sna", saved);
    fs::create_symlink("target.sna", work / "link.sna");
    fs::create_symlink("nowhere.sna", work / "dangling.sna");
    o = make({"--bare", "-s", "40000", "dangling.sna"});
    EXPECT_EQ(o.err, "tavrik-template: dangling.sna: it exists; --force replaces it\n");
    EXPECT_EQ(o.status, 1);
    for (const char *name : {"link.sna", "dangling.sna"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(make({"-f", "--bare", "-s", "40000", name}).status, 0);
        EXPECT_FALSE(fs::is_symlink(work / name));
        EXPECT_EQ(get(name), bare);
    }
    EXPECT_EQ(get("target.sna"), saved);

    // A name as long as the file system takes, made new and replaced.
    const std::string longname(250, 'n');
    for (const char *how : {"made new", "replacing it"}) {
        SCOPED_TRACE(how);
        o = make({"-f", "--bare", "-s", "40000", longname});
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 0);
    }
    EXPECT_EQ(get(longname), bare);

    // A report that does not reach standard output fails the run, and the
    // template is undone: a new one removed, one that --force replaced put
    // back (the tree below).
    put("old.sna", "a template the user keeps");
    for (const auto &args : {std::vector<std::string>{"--bare", "-s", "40000", "new.sna"},
                             std::vector<std::string>{"-f", "--bare", "-s", "40000", "old.sna"}}) {
        SCOPED_TRACE(args.back());
        o = makeinto(args, "/dev/full");
        EXPECT_EQ(o.err, "tavrik-template: standard output: No space left on device\n");
        EXPECT_EQ(o.status, 1);
    }

    // A file-size limit below a template's size fails the write, reported,
    // and leaves neither the file nor a temporary one (the tree below).
    o = exec(TEMPLATE_PATH, {"--bare", "-s", "40000", "limited.sna"}, 1000);
    EXPECT_EQ(o.err, "tavrik-template: limited.sna: File too large\n");
    EXPECT_EQ(o.status, 1);

    std::map<std::string, bytes> want = {{"image.sna", get("fresh.sna")},
                                         {"fresh.sna", get("fresh.sna")},
                                         {"sub", "(folder)"},
                                         {"sub/t.sna", bare},
                                         {"target.sna", saved},
                                         {"link.sna", bare},
                                         {"dangling.sna", bare},
                                         {longname, bare},
                                         {"old.sna", "a template the user keeps"}};
    EXPECT_EQ(tree(), want) << "no temporary file stays";
}

// A refusal: the command line, and what standard error starts with.
struct refusal {
    std::vector<std::string> args;
    std::string err;
    bool rootonly = false; // only root may make the device it writes to
};

const std::string hint = "\nTry 'tavrik-template --help' for more information.\n";
const std::string startneeds =
    "tavrik-template: --start needs an address from 16384 to 65535, not: ";

std::string kept(const char *addr)
{
    return std::string("tavrik-template: --start ") + addr +
           ": lands on the RAM this template keeps for its start-up code and BASIC's "
           "machine stack, " +
           std::to_string(keptfirst) + " to " + std::to_string(keptlast) +
           "; take a lower address, or one above RAMTOP\n";
}

std::string stackkept(unsigned stack)
{
    return "tavrik-template: --stack " + std::to_string(stack) +
           ": puts the program's stack on the RAM this template keeps, " +
           std::to_string(stackkeptfirst) + " to " + std::to_string(keptlast) +
           ", or above it, from where it grows down onto it; take " +
           std::to_string(stackkeptfirst) + " or less\n";
}

const refusal refusals[] = {
    {{"--rom", "none.rom"}, "tavrik-template: none.rom: No such file or directory\n"},
    {{"--rom", "short.rom"},
     "tavrik-template: short.rom: a 48K ROM is 16384 bytes, and this file has 100\n"},
    {{"--rom", "long.rom"},
     "tavrik-template: long.rom: a 48K ROM is 16384 bytes, and this file has "
     "16385\n"},
    {{"--rom", "dir.rom"}, "tavrik-template: dir.rom: it is a folder, not a file\n"},
    {{"--rom", "../nodes/fifo"},
     "tavrik-template: ../nodes/fifo: it is a named pipe, not a file\n"},
    {{"--rom", "blank.rom"},
     "tavrik-template: blank.rom: BASIC does not start from it as "
     "from a 48K Spectrum's ROM\n"},
    {{"--rom", "notbasic.rom"},
     "tavrik-template: notbasic.rom: BASIC does not start from it as "
     "from a 48K Spectrum's ROM\n"},
    {{"--rom", "never.rom"},
     "tavrik-template: never.rom: BASIC does not start from it as from a 48K Spectrum's ROM\n"},
    // The RAM a --start template keeps, at its edges (one past them is taken).
    {{"--rom", rom, "--start", "65300"}, kept("65300")},
    {{"--rom", rom, "--start", std::to_string(keptfirst)}, kept("65282")},
    {{"--rom", rom, "--start", std::to_string(keptlast)}, kept("65367")},
    {{"--rom", rom, "--start", "16383"}, startneeds + "16383" + hint},
    {{"--start", "65536"}, startneeds + "65536" + hint},
    {{"--start", "065536"}, startneeds + "065536" + hint},
    {{"--start", "0x3FFF"}, startneeds + "0x3FFF" + hint},
    {{"--bare", "--start", "16385"},
     "tavrik-template: --start needs an address from 16386 to 65535, not: 16385" + hint},
    // An address is digits alone: no sign, no space, nothing after.
    {{"--start", "+32768"}, startneeds + "+32768" + hint},
    {{"--start", "-0"}, startneeds + "-0" + hint},
    {{"--start", " 32768"}, startneeds + " 32768" + hint},
    {{"--start", "32768 "}, startneeds + "32768 " + hint},
    {{"--start", "32768xyz"}, startneeds + "32768xyz" + hint},
    {{"--start", "0x"}, startneeds + "0x" + hint},
    {{"--start", "0x80g0"}, startneeds + "0x80g0" + hint},
    {{"--start", "99999999999999999999"}, startneeds + "99999999999999999999" + hint},
    {{"-b", "-s", "32768", "-S", "0x1000O"},
     "tavrik-template: -S needs an address from 16386 to 65536, not: 0x1000O" + hint},
    // An option with a value is given once.
    {{"--start", "32768", "-s", "40000"},
     "tavrik-template: --start may be given once only: 32768, then 40000" + hint},
    {{"-b", "-s", "32768", "-S", "40000", "--stack=40000"},
     "tavrik-template: --stack may be given once only: 40000, then 40000" + hint},
    {{"--rom", rom, "--rom", "none.rom"},
     "tavrik-template: --rom may be given once only: " + rom + ", then none.rom" + hint},
    {{"--bare"}, "tavrik-template: --bare needs --start ADDR" + hint},
    {{"--bare", "--start", "32768", "--rom", rom},
     "tavrik-template: --bare boots no ROM, so it takes no --rom" + hint},
    {{"--stack", "40000"},
     "tavrik-template: --stack needs --start ADDR: it is the stack the program starts with" + hint},
    {{"--rom", rom, "-S", "40000"},
     "tavrik-template: -S needs --start ADDR: it is the stack the program starts with" + hint},
    {{"-b", "-s", "32768", "--stack", "16385"},
     "tavrik-template: --stack needs an address from 16386 to 65536, not: 16385" + hint},
    {{"-b", "-s", "32768", "--stack=65537"},
     "tavrik-template: --stack needs an address from 16386 to 65536, not: 65537" + hint},
    // The program counter pushed on the start address, which the link overwrites.
    {{"-b", "-s", "32768", "--stack", "32769"},
     "tavrik-template: --stack 32769: would push the program's address at 32767 and 32768, on "
     "its start at 32768; take 32768 or less, below the program, or one at least 2 above its "
     "last byte" +
         hint},
    {{"-b", "-s", "65535", "-S", "65536"},
     "tavrik-template: -S 65536: would push the program's address at 65534 and 65535, on its "
     "start at 65535; take 65535 or less, below the program" +
         hint},
    {{"-b", "-s", "32768", "-S", "32770"},
     "tavrik-template: -S 32770: would push the program's address at 32768 and 32769, on its "
     "start at 32768; take 32768 or less, below the program, or one at least 2 above its last "
     "byte" +
         hint},
    // The stack the hint offers, its pushes above the program's last byte, can
    // exist only for a start up to 65533.
    {{"-b", "-s", "65533", "-S", "65535"},
     "tavrik-template: -S 65535: would push the program's address at 65533 and 65534, on its "
     "start at 65533; take 65533 or less, below the program, or one at least 2 above its last "
     "byte" +
         hint},
    {{"-b", "-s", "65534", "-S", "65536"},
     "tavrik-template: -S 65536: would push the program's address at 65534 and 65535, on its "
     "start at 65534; take 65534 or less, below the program" +
         hint},
    {{"--start"}, "tavrik-template: --start needs a value" + hint},
    {{"--fast"}, "tavrik-template: unknown option: --fast" + hint},
    {{"-xb"}, "tavrik-template: unknown option: -x" + hint},
    {{"--bare=1", "-s", "32768"}, "tavrik-template: --bare takes no value" + hint},
    {{"--force=yes"}, "tavrik-template: --force takes no value" + hint},
    {{"--help=1"}, "tavrik-template: --help takes no value" + hint},
    {{"a.sna", "b.sna"}, "tavrik-template: one FILE at most; this is one more: b.sna" + hint},
    // Of two refusals, the one told: an unknown option at once, else the first
    // empty value on the line, else the first of the checks in their order
    // (FILE, --start, --stack); of the FILEs, the first one too many.
    {{"a.sna", "b.sna", "c.sna"},
     "tavrik-template: one FILE at most; this is one more: b.sna" + hint},
    {{"--fast", "--slow"}, "tavrik-template: unknown option: --fast" + hint},
    {{"-S", "", "--fast"}, "tavrik-template: unknown option: --fast" + hint},
    {{"-S", "", "--rom", ""}, "tavrik-template: -S needs a value, not an empty one" + hint},
    {{"-b", "-s", "1", "-r", ""}, "tavrik-template: -r needs a value, not an empty one" + hint},
    {{"-b", "-S", "1", "-s", "1"},
     "tavrik-template: -s needs an address from 16386 to 65535, not: 1" + hint},
    // Empty names, refused before any boot.
    {{""},
     "tavrik-template: FILE needs a name, not an empty one; without FILE the template is "
     "image.sna" +
         hint},
    {{"--rom", ""}, "tavrik-template: --rom needs a value, not an empty one" + hint},
    {{"-r", "", "x.sna"}, "tavrik-template: -r needs a value, not an empty one" + hint},
    {{"--start="}, "tavrik-template: --start needs a value, not an empty one" + hint},
    {{"-b", "-s", "32768", "-S", ""}, "tavrik-template: -S needs a value, not an empty one" + hint},
    // FILE where no file may stand, with --force too.
    {{"dir.rom"}, "tavrik-template: dir.rom: it is a folder, not a file\n"},
    {{"dir.rom/"}, "tavrik-template: dir.rom/: it is a folder, not a file\n"},
    {{"-f", "dir.rom"}, "tavrik-template: dir.rom: it is a folder, not a file\n"},
    {{"-fb", "-s", "32768", "dir.rom/"}, "tavrik-template: dir.rom/: it is a folder, not a file\n"},
    {{"-b", "-s", "32768", "../nodes/fifo"},
     "tavrik-template: ../nodes/fifo: it is a named pipe, not a file\n"},
    {{"-fb", "-s", "32768", "../nodes/fifo"},
     "tavrik-template: ../nodes/fifo: it is a named pipe, not a file\n"},
    {{"-b", "-s", "32768", "absent/"},
     "tavrik-template: absent/: a file's name does not end in /\n"},
    // An existing file is weighed once the ROM is known, for the ROM is
    // never replaced: a ROM that cannot be read is told first.
    {{"--rom", "none.rom", "existing.sna"},
     "tavrik-template: none.rom: No such file or directory\n"},
    // A booted template's own stack, its return address pushed on the
    // start address, or on the RAM it keeps, at its edges.
    {{"--rom", rom, "-s", "32768", "-S", "32769"},
     "tavrik-template: -S 32769: would push the return address at 32767 and 32768, on its "
     "start at 32768; take 32768 or less, below the program, or one at least 2 above its last "
     "byte" +
         hint},
    {{"--rom", rom, "-s", "32768", "--stack", std::to_string(stackkeptfirst + 1)},
     stackkept(stackkeptfirst + 1)},
    {{"--rom", rom, "-s", "32768", "--stack", std::to_string(keptlast + 3)},
     stackkept(keptlast + 3)},
    {{"--rom", rom, "-s", "32768", "--stack", "65536"}, stackkept(65536)},
    // Nor a link to what is no file, even with --force: nor to standard
    // output when that is a file, as here.
    {{"-fb", "-s", "32768", "so.sna"},
     "tavrik-template: so.sna: it is a symbolic link to /proc/self/fd/1, standard output, not a "
     "file; - writes to standard output\n"},
    {{"-fb", "-s", "32768", "tonull.sna"},
     "tavrik-template: tonull.sna: it is a symbolic link to /dev/null, a device, not a file; "
     "- writes to standard output\n"},
    // In a folder that is not there: told before the ROM is looked at.
    {{"--rom", "none.rom", "absent/t.sna"},
     "tavrik-template: absent/t.sna: No such file or directory\n"},
    // FILE that is the ROM to boot, with --force too: as the search finds
    // it, and by another spelling of the one --rom names through a link.
    {{"-f", "48.rom"},
     "tavrik-template: 48.rom: it is the ROM to boot; give the template "
     "another name\n"},
    {{"48.rom"},
     "tavrik-template: 48.rom: it is the ROM to boot; give the template another name\n"},
    {{"-f", "--rom", "link.rom", "./48.rom"},
     "tavrik-template: ./48.rom: it is the ROM to boot; give the template another name\n"},
    // Where only root may make a device: one that takes whatever is written.
    {{"-fb", "-s", "32768", "../nodes/nul"},
     "tavrik-template: ../nodes/nul: it is a device, not a file\n",
     true},
    {{"--rom", "../nodes/nul"},
     "tavrik-template: ../nodes/nul: it is a device, not a file\n",
     true},
};

// Each refusal in a folder of the same files, with a named pipe and a
// device beside it; none is changed, none left.
class Refuses : public Template, public ::testing::WithParamInterface<std::size_t> {
  protected:
    void SetUp() override
    {
        Template::SetUp();
        const fs::path nodes = root / "nodes";
        fs::create_directory(nodes);
        ASSERT_EQ(mkfifo((nodes / "fifo").c_str(), 0666), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(mknod((nodes / "nul").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        put("short.rom", bytes(100, '\x01'));
        put("long.rom", bytes(romlen + 1, '\x01'));
        put("blank.rom", bytes(romlen, '\0'));
        // A ROM that takes the frame interrupt in mode 1 as BASIC does, but is
        // no BASIC: IY never points at the system variables.
        bytes notbasic(romlen, '\0');
        notbasic.replace(0, 8, "\x31\x00\xff\xed\x56\xfb\x18\xfe",
                         8);                      // ld sp,65280; im 1; ei; jr $
        notbasic.replace(0x38, 2, "\xfb\xc9", 2); // the interrupt: ei; ret
        put("notbasic.rom", notbasic);
        // One that is BASIC but for the interrupts, which it turns on too late.
        put("never.rom", lateei(0));
        fs::create_directory(work / "dir.rom");
        put("existing.sna", "a template the user keeps");
        fs::create_symlink("/dev/null", work / "tonull.sna");
        fs::create_symlink("/proc/self/fd/1", work / "so.sna");
        put("48.rom", get(rom));
        fs::create_symlink("48.rom", work / "link.rom");
    }
};

TEST_P(Refuses, AndWritesNothing)
{
    const refusal &c = refusals[GetParam()];
    if (c.rootonly && geteuid() != 0)
        GTEST_SKIP() << "only root makes the device";
    SCOPED_TRACE(typed(c.args));
    const auto before = tree();
    const outcome o = make(c.args);
    EXPECT_EQ(o.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(tree(), before);
    struct stat st;
    ASSERT_EQ(lstat((root / "nodes/fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the named pipe is kept";
    if (geteuid() == 0) {
        ASSERT_EQ(lstat((root / "nodes/nul").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Template, Refuses, ::testing::Range(std::size_t{0}, std::size(refusals)),
                         [](const ::testing::TestParamInfo<std::size_t> &i) {
                             return casename(i.index, refusals[i.param].args);
                         });

TEST_F(Template, RefusesARomThatChangesWhileItIsRead)
{
    // strace stops the command once it has opened the ROM, whose size it
    // has checked; the ROM changes then, and the command goes on to read it.
    const struct {
        const char *what;
        std::function<void(const fs::path &)> change;
    } changes[] = {
        {"grows",
         [](const fs::path &p) { std::ofstream(p, std::ios::binary | std::ios::app) << 'x'; }},
        {"shrinks", [](const fs::path &p) { fs::resize_file(p, romlen - 1); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        put("48.rom", get(rom));
        // Named as strace finds it in a call: whole, no link in it.
        const fs::path romfile = fs::canonical(work / "48.rom"), log = root / "strace.log";
        fs::remove(log);
        std::atomic<bool> ended{false};
        outcome o = {};
        // A sanitizer build's leak check cannot run under strace, and is left out.
        std::thread traced([&] {
            o = exec(STRACE,
                     {"-f", "-qq", "-o", log.string(), "-P", romfile.string(), "-e", "trace=openat",
                      "-e", "inject=openat:signal=SIGSTOP:when=1", "-E",
                      "LSAN_OPTIONS=detect_leaks=0", TEMPLATE_PATH, "--rom", romfile.string()});
            ended = true;
        });
        // Its line "PID --- stopped by SIGSTOP ---" stands in the log once
        // the command is stopped, until it is continued.
        long pid = 0;
        while (!pid && !ended) {
            const bytes l = get(log);
            const std::size_t at = l.find(" --- stopped by SIGSTOP ---");
            const std::size_t line = at == std::string::npos ? at : l.rfind('\n', at);
            if (at == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else
                pid = std::atol(l.c_str() + (line == std::string::npos ? 0 : line + 1));
        }
        if (pid) {
            c.change(romfile);
            kill(static_cast<pid_t>(pid), SIGCONT);
        }
        traced.join();
        ASSERT_NE(pid, 0) << "strace did not stop the command: " << o.err << get(log);
        EXPECT_EQ(o.err, "tavrik-template: " + romfile.string() +
                             ": the file changed while it was read\n");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.status, 1);
        EXPECT_FALSE(fs::exists(work / "image.sna"));
    }
}

TEST_F(Template, StartedProgramHasInterruptsOnWhateverTheLoaderLeft)
{
    linkandstart({"--rom", rom, "--start", "32768"}, Z80_BUILD_DIR "/halts.bin");
    // A loader that takes the interrupt state from another bit of the
    // header, and leaves interrupts off.
    z80regs r = zx.regs();
    r.iff1 = r.iff2 = false;
    zx.setregs(r);
    runframes(zx, 10);
    for (unsigned a = 16384; a < 16384 + 32; ++a)
        ASSERT_EQ(zx.mem[a], 0x55) << "the program still waits in its HALTs, at " << a;
}

TEST_F(Template, StartsAProgramRightOutsideWhatItKeeps)
{
    ASSERT_EQ(make({"--rom", rom, "basic.sna"}).status, 0);
    const bytes basic = get("basic.sna");
    const std::string range = std::to_string(keptfirst) + " to " + std::to_string(keptlast);
    const std::string stackrange =
        std::to_string(stackkeptfirst) + " to " + std::to_string(keptlast);
    // Just below, just above (in the user-defined graphics) and at the top;
    // and with a stack of its own, just outside what it keeps.
    const struct {
        unsigned addr;
        std::vector<std::string> stack;
        std::string tail; // of the report
        unsigned first;   // of what it keeps
    } cases[] = {
        {keptfirst - 1, {}, range, keptfirst},
        {keptlast + 1, {}, range, keptfirst},
        {65535, {}, range, keptfirst},
        {32768,
         {"-S", std::to_string(stackkeptfirst)},
         "32768 with its stack below " + std::to_string(stackkeptfirst) + ", keeps " + stackrange,
         stackkeptfirst},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.addr);
        std::vector<std::string> args = {"--force", "--rom", rom, "--start",
                                         std::to_string(c.addr)};
        args.insert(args.end(), c.stack.begin(), c.stack.end());
        const outcome o = make(args);
        const std::string tail =
            c.stack.empty() ? std::to_string(c.addr) + ", keeps " + c.tail : c.tail;
        EXPECT_EQ(o.out,
                  "image.sna: booted from " + rom + ", starts the program at " + tail + "\n");
        ASSERT_EQ(o.status, 0) << o.err;
        // Outside what it keeps the RAM is the booted machine's, for the program to take.
        const bytes t = get("image.sna");
        for (std::size_t a = 16384; a < 65536; ++a) {
            if (a < c.first || a > keptlast) {
                ASSERT_EQ(t[headlen + a - 16384], basic[headlen + a - 16384]) << "at " << a;
            }
        }
        // The start-up code calls the program there.
        snapread r = readsnap(t, "image.sna");
        ASSERT_TRUE(r.snap);
        startsnap(r.snap.get(), testrom(), zx);
        bool reached = false;
        runframes(zx, 1, [&](spectrum &m) { reached = reached || m.regs().pc == c.addr; });
        EXPECT_TRUE(reached);
    }
}

TEST_F(Template, WritesToStandardOutputAndAnyName)
{
    // -, the template on standard output and the report beside it.
    outcome o = make({"--bare", "-s", "32768", "-"});
    EXPECT_EQ(o.out, get(EXAMPLE_SOURCE_DIR "/image.sna"));
    EXPECT_EQ(o.err, "standard output: bare, starts the program at 32768, its address at 32766 "
                     "and 32767\n");
    EXPECT_EQ(o.status, 0);
    // Not to a terminal, nor to a full disk.
    terminal term;
    ASSERT_GE(term.fd, 0);
    o = makeinto({"--bare", "-s", "32768", "-"}, "&" + std::to_string(term.fd));
    EXPECT_EQ(o.err, "tavrik-template: standard output is a terminal: send the template to a file "
                     "or a pipe\nTry 'tavrik-template --help' for more information.\n");
    EXPECT_EQ(o.status, 1);
    // Only - minds a terminal: a named FILE is written, and the report goes
    // to the terminal, which ends its line with CR LF.
    o = makeinto({"--bare", "-s", "32768", "term.sna"}, "&" + std::to_string(term.fd));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(get("term.sna"), get(EXAMPLE_SOURCE_DIR "/image.sna"));
    const std::string report =
        "term.sna: bare, starts the program at 32768, its address at 32766 and 32767\r\n";
    EXPECT_EQ(term.shown(report.size()), report);
    o = makeinto({"--bare", "-s", "32768", "-"}, "/dev/full");
    EXPECT_EQ(o.err, "tavrik-template: standard output: No space left on device\n");
    EXPECT_EQ(o.status, 1);

    // After --, a name that starts with -.
    o = make({"--bare", "-s", "32768", "--", "-odd.sna"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(get("-odd.sna"), get(EXAMPLE_SOURCE_DIR "/image.sna"));

    // A symbolic link that leads to the ROM is replaced itself; the ROM stays.
    put("48.rom", get(rom));
    fs::create_symlink("48.rom", work / "rom.sna");
    o = make({"--force", "--rom", "48.rom", "rom.sna"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(fs::is_symlink(work / "rom.sna"));
    EXPECT_EQ(get("48.rom"), get(rom));
    EXPECT_EQ(get("rom.sna").size(), snalen);
    EXPECT_EQ(tree().size(), 4u);

    // Not a descriptor's name, which stands for what the descriptor has
    // open (here a file the shell made), with --force neither.
    for (const char *force : {"", "-f"}) {
        SCOPED_TRACE(force);
        o = exec("sh",
                 {"-c", "\"$0\" $1 --bare -s 32768 /dev/fd/3 3>fd3.sna", TEMPLATE_PATH, force});
        EXPECT_EQ(o.err, "tavrik-template: /dev/fd/3: it is a descriptor's name, not a file; - "
                         "writes to standard output\n");
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(get("fd3.sna"), "");
    }
}

TEST_F(Template, HelpAndVersion)
{
    outcome o = make({"--help"});
    EXPECT_EQ(o.out.rfind("Usage: tavrik-template [--rom FILE] [--start ADDR [--stack ADDR]] "
                          "[--force]\n"
                          "                       [FILE]\n"
                          "   or: tavrik-template --bare --start ADDR [--stack ADDR] [--force] "
                          "[FILE]\n",
                          0),
              0u);
    EXPECT_EQ(longline(o.out), "") << "a line of the help is over 79 columns";
    EXPECT_NE(o.out.find("same ROM"), std::string::npos);
    EXPECT_EQ(o.status, 0);
    const std::string help = o.out;
    // Asked for, the help is shown whatever else the command line holds.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--bare", "--help"},
                                                 {"-fbh"},
                                                 {"-s", "1", "-h", "a", "b"},
                                                 {"--rom", "", "--help"}}) {
        o = make(args);
        EXPECT_EQ(o.out, help) << args[0];
        EXPECT_EQ(o.status, 0);
    }
    // Help that does not reach standard output fails the run: on a full
    // disk, and on a terminal that is gone, whose writes fail as each line
    // ends, before the last flush (the shell's ">&FD" hands it on).
    terminal gone;
    ASSERT_GE(gone.fd, 0);
    gone.hangup();
    const struct {
        std::string out, why;
    } lost[] = {{"/dev/full", "No space left on device"},
                {"&" + std::to_string(gone.fd), "Input/output error"}};
    for (const auto &l : lost) {
        o = makeinto({"--help"}, l.out);
        EXPECT_EQ(o.err, "tavrik-template: standard output: " + l.why + "\n") << l.out;
        EXPECT_EQ(o.status, 1);
    }

    // Where the ROM is looked for, as the help, the message without one and
    // the manual give it: Fuse's names and folders in Fuse's order.
    std::vector<std::string> search(std::begin(romnames), std::end(romnames));
    for (const char *dir : romdirs)
        search.push_back(std::string(dir) == "." ? "the current folder" : dir);
    std::ifstream f(MANUAL_PATH);
    const std::string manual{std::istreambuf_iterator<char>(f), {}};
    const auto words = [](const std::string &text) { // its words one space apart
        std::string w;
        for (const char c : text)
            if (!std::isspace(static_cast<unsigned char>(c)))
                w += c;
            else if (!w.empty() && w.back() != ' ')
                w += ' ';
        return w;
    };
    for (const std::string &text : {help, norom(), manual})
        EXPECT_TRUE(inorder(words(text), search)) << text;
    // And the range a --start template keeps with the test ROM, as a run prints it.
    const std::string range = std::to_string(keptfirst) + " to " + std::to_string(keptlast);
    for (const std::string &text : {help, manual})
        EXPECT_NE(words(text).find(range), std::string::npos) << text;
    EXPECT_NE(words(help).find("roms folder beside its own program"), std::string::npos);
    EXPECT_NE(words(manual).find("roms folder beside its own program"), std::string::npos);

    o = make({"--version"});
    EXPECT_EQ(o.out, "tavrik-template 1.0.0\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(tree().empty());
}

TEST_F(Template, TakesTheRomFuseWouldUse)
{
    // Fuse's folders in its order, the one in the home folder only when there is one.
    const std::string local = "/usr/local/share/spectrum-roms", share = "/usr/share/spectrum-roms";
    EXPECT_EQ(romfolders("/h"), (std::vector<std::string>{".", "/h/.spectrum-roms", local, share}));
    EXPECT_EQ(romfolders(nullptr), (std::vector<std::string>{".", local, share}));
    EXPECT_EQ(romfolders(""), (std::vector<std::string>{".", local, share}));

    // The search, in folders of the test's own that stand for those.
    std::vector<std::string> dirs;
    for (const char *d : {"here", "home", "local", "share"})
        dirs.push_back((root / d).string());
    enum kind { file, folder, dangling, unreadable };
    struct have {
        std::size_t dir;
        const char *name;
        kind what;
    };
    // Root reads a file of any mode: run by root, the search runs as nobody,
    // for whom an unreadable file is one, as for any user.
    const bool asroot = geteuid() == 0;
    if (asroot)
        fs::permissions(root, fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    const struct {
        std::vector<have> roms;
        int dir; // where the ROM taken is, -1: none
        const char *name;
    } cases[] = {
        {{}, -1, ""},
        {{{3, "opense.rom", file}}, 3, "opense.rom"},
        {{{3, "48.rom", file}, {0, "opense.rom", file}}, 3, "48.rom"},
        {{{0, "48.rom", file}, {1, "48.rom", file}}, 0, "48.rom"},
        {{{1, "48.rom", file}, {2, "48.rom", file}}, 1, "48.rom"},
        {{{1, "48.rom", folder}, {2, "48.rom", file}}, 2, "48.rom"},
        {{{0, "48.rom", dangling}, {3, "opense.rom", file}}, 3, "opense.rom"},
        {{{0, "48.rom", unreadable}, {2, "48.rom", file}}, 2, "48.rom"},
    };
    for (const auto &c : cases) {
        for (const std::string &d : dirs) {
            fs::remove_all(d);
            fs::create_directories(d);
        }
        std::string trace;
        for (const have &h : c.roms) {
            const fs::path p = fs::path(dirs[h.dir]) / h.name;
            trace += p.string() + " (" + std::to_string(h.what) + ") ";
            if (h.what == folder)
                fs::create_directory(p);
            else if (h.what == dangling)
                fs::create_symlink("gone.rom", p);
            else
                std::ofstream(p) << "ROM";
            if (h.what == unreadable)
                fs::permissions(p, fs::perms::none);
        }
        const auto search = [&] { return findrom(dirs); };
        EXPECT_EQ(asroot ? asnobody(search) : search(),
                  c.dir < 0 ? "" : dirs[static_cast<std::size_t>(c.dir)] + "/" + c.name)
            << trace;
    }

    // Both commands search from the user's home folder, with no --rom: the
    // test ROM for tavrik-template to boot, and one of HALTs that
    // tavrik-run shows in a peek.
    const bytes basic(reinterpret_cast<const char *>(testrom()), romlen), halts(romlen, '\x76');
    const struct {
        const char *home;
        const bytes &rom;
        std::string program;
        std::vector<std::string> args;
        std::string out;
    } commands[] = {
        {"for-template",
         basic,
         TEMPLATE_PATH,
         {"t.sna"},
         "t.sna: booted from HOME/.spectrum-roms/48.rom\n"},
        {"for-run", halts, RUN_PATH, {"-n", "0", "--peek", "0", "t.sna"}, "0: 118\n"},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.home);
        const fs::path home = root / c.home;
        fs::create_directories(home / ".spectrum-roms");
        std::ofstream(home / ".spectrum-roms/48.rom", std::ios::binary) << c.rom;
        std::vector<std::string> args = {"HOME=" + home.string(), c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const outcome o = exec("env", args);
        std::string out = c.out;
        if (out.find("HOME") != std::string::npos)
            out.replace(out.find("HOME"), 4, home.string());
        EXPECT_EQ(o.out, out);
        EXPECT_EQ(o.status, 0) << o.err;
    }

    // The command takes a 48.rom in the current folder first.
    put("48.rom", basic);
    const outcome o = make({"--force", "t.sna"});
    EXPECT_EQ(o.out, "t.sna: booted from ./48.rom\n");
    EXPECT_EQ(o.status, 0) << o.err;
}

} // namespace
