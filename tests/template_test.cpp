// tavrik-template as a user runs it: booted, starting and bare templates, read by libspectrum and
// run on the machine.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "romfile.h"
#include "snapread.h"

namespace {

const std::string rom = OPENSE_ROM;
constexpr unsigned ramtop = 23730, chars = 23606, errsp = 23613, frames = 23672;

unsigned peek16(const bytes &ram, unsigned addr)
{
    const auto byte = [&](unsigned a) {
        return unsigned{static_cast<unsigned char>(ram[a - 16384])};
    };
    return byte(addr) | byte(addr + 1) << 8;
}

unsigned peek16(const spectrum &zx, unsigned addr)
{
    return zx.mem[addr] | unsigned{zx.mem[addr + 1]} << 8;
}

// Runs zx for n frames; calls each(zx) before every step.
void runframes(spectrum &zx, unsigned long n, const std::function<void(spectrum &)> &each = {})
{
    for (const unsigned long end = zx.frames + n; zx.frames < end; zx.step())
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
    const bytes ram = ram48(s);
    EXPECT_EQ(r.type, LIBSPECTRUM_ID_SNAPSHOT_SNA);
    EXPECT_EQ(libspectrum_snap_machine(s), LIBSPECTRUM_MACHINE_48);
    EXPECT_EQ(libspectrum_snap_im(s), 1);
    EXPECT_EQ(libspectrum_snap_iff1(s), 1);
    EXPECT_EQ(libspectrum_snap_iff2(s), 1);
    EXPECT_EQ(libspectrum_snap_iy(s), 0x5c3a);
    EXPECT_LT(libspectrum_snap_pc(s), 16384) << "BASIC is in the ROM";
    // The system variables as BASIC sets them, and its machine stack at the top of RAM.
    const unsigned sp = libspectrum_snap_sp(s);
    EXPECT_EQ(peek16(ram, chars), 0x3c00u) << "the ROM's font, 256 bytes before its space";
    EXPECT_EQ(peek16(ram, ramtop), 65367u);
    EXPECT_GE(sp, 60000u);
    EXPECT_LE(sp, peek16(ram, errsp));
    EXPECT_LT(peek16(ram, errsp), peek16(ram, ramtop));
    EXPECT_EQ(libspectrum_snap_out_ula(s) & 7, 7) << "a white border";

    // Booting is the same every time.
    fs::rename(work / "image.sna", work / "first.sna");
    ASSERT_EQ(make({"--rom", rom}).status, 0);
    EXPECT_EQ(get("image.sna"), get("first.sna"));
}

TEST_F(Template, StartedHelloPrintsItsLineThroughTheRom)
{
    linkandstart({"--rom", rom, "--start", "32768"}, Z80_BUILD_DIR "/hello.bin");
    runframes(zx, 50);

    // The line, at the top of the screen, in the ROM's own font.
    const std::string line = "Hello from tavrik!";
    const unsigned font = peek16(zx, chars);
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

    linkandstart({"--rom", rom, "--start", "32768"}, Z80_BUILD_DIR "/returns.bin");
    bool reset = false, back = false;
    z80regs got = {};
    runframes(zx, 1, [&](spectrum &m) {
        const z80regs r = m.regs();
        reset = reset || r.pc == 0;
        if (!back && r.pc == want.pc && r.sp == want.sp) {
            back = true;
            got = r;
        }
    });
    ASSERT_TRUE(back) << "BASIC is not resumed where it was";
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
    const unsigned counted = peek16(zx, frames);
    runframes(zx, 100, [&](spectrum &m) { reset = reset || m.regs().pc == 0; });
    EXPECT_FALSE(reset) << "the machine restarted";
    EXPECT_EQ(peek16(zx, frames) - counted, 100u);
    for (unsigned a = 16384; a < 23296; ++a)
        ASSERT_EQ(zx.mem[a], a < 16384 + 32 ? 0xaa : before.mem[a]) << "screen byte " << a;
}

TEST_F(Template, BareIsTheBundledExampleTemplate)
{
    outcome o = make({"--bare", "--start", "32768"});
    EXPECT_EQ(o.out,
              "image.sna: bare, starts the program at 32768, its address at 32766 and 32767\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(get("image.sna"), get(EXAMPLE_SOURCE_DIR "/image.sna"));

    for (unsigned addr : {16386u, 65535u}) {
        SCOPED_TRACE(addr);
        ASSERT_EQ(make({"--force", "--bare", "--start", std::to_string(addr)}).status, 0);
        snapread r = readsnap(get("image.sna"), "image.sna");
        ASSERT_TRUE(r.snap);
        EXPECT_EQ(libspectrum_snap_pc(r.snap.get()), addr);
        EXPECT_EQ(libspectrum_snap_sp(r.snap.get()), addr);
        EXPECT_EQ(libspectrum_snap_iff1(r.snap.get()), 0);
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

    // Into a folder of its own, with the mode a new file gets.
    fs::create_directory(work / "sub");
    ASSERT_EQ(make({"-f", "--bare", "-s", "40000", "sub/t.sna"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat((work / "sub/t.sna").c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    std::map<std::string, bytes> want = {{"image.sna", get("fresh.sna")},
                                         {"fresh.sna", get("fresh.sna")},
                                         {"sub", "(folder)"},
                                         {"sub/t.sna", get("sub/t.sna")}};
    EXPECT_EQ(tree(), want) << "no temporary file stays";
}

TEST_F(Template, RefusesWhatItCannotDoAndWritesNothing)
{
    const std::string hint = "\nTry 'tavrik-template --help' for more information.\n";
    const std::string usedram = "tavrik-template: --start 65300: lands on the RAM this template "
                                "keeps for its start-up code and BASIC's machine stack, ";
    const struct {
        std::vector<std::string> args;
        std::string err; // what standard error starts with
    } cases[] = {
        {{"--rom", "none.rom"}, "tavrik-template: none.rom: No such file or directory\n"},
        {{"--rom", "short.rom"},
         "tavrik-template: short.rom: a 48K ROM is 16384 bytes, and this file has 100\n"},
        {{"--rom", "long.rom"},
         "tavrik-template: long.rom: a 48K ROM is 16384 bytes, and this file is longer\n"},
        {{"--rom", "dir.rom"}, "tavrik-template: dir.rom: Is a directory\n"},
        {{"--rom", "blank.rom"},
         "tavrik-template: blank.rom: BASIC does not start from it as "
         "from a 48K Spectrum's ROM\n"},
        {{"--rom", rom, "--start", "65300"}, usedram},
        {{"--rom", rom, "--start", "16383"},
         "tavrik-template: --start needs a decimal address "
         "from 16384 to 65535, not: 16383" +
             hint},
        {{"--start", "65536"},
         "tavrik-template: --start needs a decimal address from 16384 to "
         "65535, not: 65536" +
             hint},
        {{"--start", "0x8000"},
         "tavrik-template: --start needs a decimal address from 16384 to "
         "65535, not: 0x8000" +
             hint},
        {{"--bare", "--start", "16385"},
         "tavrik-template: --start needs a decimal address from "
         "16386 to 65535, not: 16385" +
             hint},
        {{"--bare"}, "tavrik-template: --bare needs --start ADDR" + hint},
        {{"--bare", "--start", "32768", "--rom", rom},
         "tavrik-template: --bare boots no ROM, so it takes no --rom" + hint},
        {{"--start"}, "tavrik-template: this option needs a value: --start" + hint},
        {{"--fast"}, "tavrik-template: unknown option: --fast" + hint},
        {{"a.sna", "b.sna"}, "tavrik-template: one FILE at most; this is one more: b.sna" + hint},
    };
    put("short.rom", bytes(100, '\x01'));
    put("long.rom", bytes(romlen + 1, '\x01'));
    put("blank.rom", bytes(romlen, '\0'));
    fs::create_directory(work / "dir.rom");
    const auto before = tree();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        outcome o = make(c.args);
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(Template, HelpAndVersion)
{
    outcome o = make({"--help"});
    EXPECT_EQ(o.out.rfind("Usage: tavrik-template [--rom FILE] [--start ADDR] [--bare] [--force] "
                          "[FILE]\n",
                          0),
              0u);
    EXPECT_NE(o.out.find("same ROM"), std::string::npos);
    EXPECT_EQ(o.status, 0);
    o = make({"--version"});
    EXPECT_EQ(o.out, "tavrik-template 1.0.0\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(tree().empty());
}

TEST_F(Template, TakesTheRomFuseWouldUse)
{
    const fs::path home = root / "home", mine = home / ".spectrum-roms";
    const std::string system = "/usr/share/spectrum-roms/opense.rom";
    const struct {
        std::vector<const char *> have; // the ROMs in the home folder's .spectrum-roms
        std::string want;
    } cases[] = {
        {{}, system},
        {{"opense.rom"}, (mine / "opense.rom").string()},
        {{"48.rom"}, (mine / "48.rom").string()},
        {{"48.rom", "opense.rom"}, (mine / "48.rom").string()},
    };
    for (const auto &c : cases) {
        fs::remove_all(home);
        fs::create_directories(mine);
        for (const char *name : c.have)
            std::ofstream(mine / name) << "ROM";
        EXPECT_EQ(findrom(home.c_str()), c.want) << c.have.size();
    }
    EXPECT_EQ(findrom(nullptr), system);
}

} // namespace
