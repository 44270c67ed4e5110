// The snapshot formats: .z80 and .szx that libspectrum writes, run alike by tavrik-run and
// tavrik-test; other machines and files refused; a save at any stop going on as its original.
#include <libspectrum.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

#include "emulated.h"
#include "snapread.h"
#include "snapshotfile.h"

namespace {

const std::string rom = OPENSE_ROM;

// libspectrum's count of a snapshot's T-states, from the interrupt, and
// where it stands in the machine's frame, which begins 224 before it.
TEST(Tstates, LibspectrumsCountIsTheMachinesFrame)
{
    const struct {
        long tstate; // the machine's
        bool due;    // its interrupt held and not yet taken, IFF1 set
        unsigned long count;
    } saved[] = {
        {0, false, 69664},  {223, false, 69887}, {224, false, 0},       {224, true, 69888},
        {255, true, 69919}, {256, false, 32},    {69887, false, 69663}, {30000, false, 29776},
    };
    for (const auto &s : saved)
        EXPECT_EQ(emulatedtstates(s.tstate, s.due), s.count) << s.tstate << (s.due ? " due" : "");

    const struct {
        unsigned long count;
        bool iff1;
        long tstate;
        bool answered;
    } read[] = {
        // Past the interrupt, which Fuse offered: taken, or refused with IFF1 off.
        {0, true, 224, true},
        {0, false, 224, false},
        {31, true, 255, true},
        {69663, true, 69887, true},
        // Before the machine's next interrupt.
        {69664, true, 0, false},
        {69887, true, 223, false},
        // A frame's end whose interrupt waits, as Fuse saves one at a frame's end.
        {69888, true, 224, false},
        {69919, true, 255, false},
        {139551, true, 69887, false},
    };
    for (const auto &r : read) {
        long t = -1;
        bool answered = !r.answered;
        EXPECT_TRUE(machinetstate(r.count, r.iff1, &t, &answered)) << r.count;
        EXPECT_EQ(t, r.tstate) << r.count;
        EXPECT_EQ(answered, r.answered) << r.count;
    }
    long t;
    bool answered;
    const result past = machinetstate(139552, false, &t, &answered);
    EXPECT_FALSE(past);
    EXPECT_EQ(past.why(), "its T-state is 139552, past the end of its frame and of the next (a "
                          "frame is 69888)");
}

// A machine started from a .z80 or .szx takes its interrupt as the one it
// holds would have: at once where it is due, after the next instruction
// where an EI waits, never where it was taken; a halted Z80 answers past
// its HALT, as Fuse's does.
TEST(Tstates, TheInterruptComesAsItStood)
{
    const struct {
        const char *what;
        long tstate;
        bool answered, afterei, halted, iff1;
        int before;      // the instructions before the interrupt; -1: none comes
        unsigned pushed; // the return address it pushes
    } cases[] = {
        {"due", 230, false, false, false, true, 0, 0x8000},
        {"due after an EI", 230, false, true, false, true, 1, 0x8001},
        {"due, halted", 230, false, false, true, true, 0, 0x8001},
        {"taken", 230, true, false, false, true, -1, 0},
        {"interrupts off", 230, false, false, false, false, -1, 0},
        {"before INT", 100, false, false, false, true, 31, 0x801f},
        {"past INT", 300, false, false, false, true, -1, 0},
    };
    static spectrum zx;
    ASSERT_TRUE(zx);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        snapshot s;
        s.format = snapformat::szx;
        s.held.ram.fill(0); // NOPs from 32768 on
        s.held.ram[0x8000 - imgaddr] = c.halted ? 0x76 : 0x00;
        s.held.regs = {};
        s.held.regs.pc = 0x8000;
        s.held.regs.sp = 0xc000;
        s.held.regs.im = 1;
        s.held.regs.iff1 = s.held.regs.iff2 = c.iff1;
        s.held.tstate = c.tstate;
        s.held.answered = c.answered;
        s.held.afterei = c.afterei;
        s.held.halted = c.halted;
        startsnapshot(s, testrom(), zx);
        EXPECT_EQ(zx.tstate(), c.tstate);
        int before = 0;
        while (zx.tstate() < intat + intlen + 1 && !zx.step().interrupt)
            ++before;
        if (c.before < 0) {
            EXPECT_EQ(zx.interrupts(), 0u);
            continue;
        }
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(zx.regs().pc, 0x38u);
        EXPECT_EQ(zx.peek16(zx.regs().sp), c.pushed);
    }
}

// What each format keeps of the machine, written and read back: a .szx
// all of it, a .z80 the border alone of the ULA's last write, no EI's wait
// and no HALT (the Z80 runs its HALT again), and never an interrupt due.
TEST(Held, WhatEachFormatKeeps)
{
    heldmachine m;
    for (std::size_t i = 0; i < m.ram.size(); ++i)
        m.ram[i] = static_cast<unsigned char>(i * 7 + i / 251);
    m.regs = {0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789a, 0x89ab, 0x9abc,
              0xabcd, 0xbcde, 0x8000, 0x3f,   0xa5,   2,      true,   false};
    m.ram[0x8000 - imgaddr] = 0x76; // the HALT that PC stands at
    m.ula = 0x1d;
    m.issue2 = true;
    const struct {
        snapformat format;
        long tstate;
        bool answered, afterei, halted;
    } cases[] = {
        {snapformat::szx, 100, false, true, true},     {snapformat::szx, 230, false, true, false},
        {snapformat::szx, 230, false, false, true},    {snapformat::szx, 240, true, false, true},
        {snapformat::szx, 69887, false, false, false}, {snapformat::z80, 100, false, true, true},
        {snapformat::z80, 240, true, false, true},     {snapformat::z80, 0, false, false, false},
    };
    for (const auto &c : cases) {
        const bool szx = c.format == snapformat::szx;
        SCOPED_TRACE(std::string(szx ? ".szx" : ".z80") + " at " + std::to_string(c.tstate));
        m.tstate = c.tstate;
        m.answered = c.answered;
        m.afterei = c.afterei;
        m.halted = c.halted;
        std::vector<unsigned char> file;
        ASSERT_TRUE(writeemulated(m, c.format, &file));
        snapshot s;
        const result r = reademulated(file, szx ? "held.szx" : "held.z80", &s);
        ASSERT_TRUE(r) << r.message();
        const heldmachine &h = s.held;
        EXPECT_EQ(s.format, c.format);
        EXPECT_TRUE(h.ram == m.ram);
        const z80regs &a = h.regs, &b = m.regs;
        EXPECT_EQ(std::vector<unsigned>({a.af, a.bc, a.de, a.hl, a.af_, a.bc_, a.de_, a.hl_, a.ix,
                                         a.iy, a.sp, a.pc, a.i, a.r, a.im}),
                  std::vector<unsigned>({b.af, b.bc, b.de, b.hl, b.af_, b.bc_, b.de_, b.hl_, b.ix,
                                         b.iy, b.sp, b.pc, b.i, b.r, b.im}));
        EXPECT_EQ(a.iff1, b.iff1);
        EXPECT_EQ(a.iff2, b.iff2);
        EXPECT_EQ(h.tstate, c.tstate);
        if (c.tstate >= intat && c.tstate < intat + intlen) { // else INT is not held: no matter
            EXPECT_EQ(h.answered, c.answered);
        }
        EXPECT_EQ(h.afterei, szx && c.afterei);
        EXPECT_EQ(h.halted, szx && c.halted);
        EXPECT_EQ(h.ula, szx ? 0x1du : 0x05u);
        EXPECT_TRUE(h.issue2);
    }
    m.tstate = 230;
    m.answered = false;
    std::vector<unsigned char> file;
    EXPECT_FALSE(writeemulated(m, snapformat::z80, &file)) << "the interrupt due";
}

class Snapshots : public Folder {
  protected:
    outcome tavrikrun(const std::vector<std::string> &args)
    {
        std::vector<std::string> all = {"--rom", rom};
        all.insert(all.end(), args.begin(), args.end());
        return exec(RUN_PATH, all);
    }

    // A run that must succeed: its standard output.
    std::string shows(const std::vector<std::string> &args)
    {
        const outcome o = tavrikrun(args);
        EXPECT_EQ(o.err, "") << typed(args);
        EXPECT_EQ(o.status, 0) << typed(args);
        return o.out;
    }

    // The code linked at 32768 in a bare template that starts it there, as sna.
    void link(const bytes &code, const std::string &sna)
    {
        const outcome t = exec(TEMPLATE_PATH, {"--force", "--bare", "--start", "32768"});
        ASSERT_EQ(t.status, 0) << t.err;
        put(sna + ".bin", code);
        ASSERT_EQ(run({sna + ".bin", "32768"}).status, 0);
        fs::remove(work / (sna + ".bin"));
        fs::remove(work / "image.sna");
    }

    // The tests' assembled program name, and its symbol file beside it.
    void linkprogram(const std::string &name)
    {
        link(get(fs::path(Z80_BUILD_DIR) / (name + ".bin")), name);
        fs::copy_file(fs::path(Z80_BUILD_DIR) / (name + ".sym"), work / (name + ".sym"),
                      fs::copy_options::overwrite_existing);
    }

    // All that a run of frames frames from sna leaves: the RAM and the
    // registers, as --peek and --regs show them, the T-states it ran, and
    // its picture (end.png).
    struct ended {
        std::string machine;
        unsigned long long tstates;
        bytes png;
        bool operator==(const ended &e) const
        {
            return machine == e.machine && tstates == e.tstates && png == e.png;
        }
    };
    ended after(const std::string &sna, unsigned long frames)
    {
        fs::remove(work / "end.png");
        const std::string out = shows({"-n", std::to_string(frames), "--peek", "16384:49152",
                                       "--regs", "--tstates", "--png", "end.png", sna});
        const std::size_t t = out.find("T-states: ");
        if (t == std::string::npos)
            return {out, 0, {}};
        return {out.substr(0, t), std::stoull(out.substr(t + 10)), get("end.png")};
    }
};

// The registers of an ended run, to show where two differ.
std::string regsof(const std::string &machine)
{
    const std::size_t at = machine.find("PC=");
    return at == std::string::npos ? machine : machine.substr(at);
}

// The machine from libspectrum's snapshot s written as the format type, compressed or not.
bytes written(libspectrum_snap *s, libspectrum_id_t type, bool compressed)
{
    libspectrum_byte *out = nullptr;
    std::size_t len = 0;
    int flags = 0;
    EXPECT_EQ(libspectrum_snap_write(&out, &len, &flags, s, type, nullptr,
                                     compressed ? 0 : LIBSPECTRUM_FLAG_SNAPSHOT_NO_COMPRESSION),
              LIBSPECTRUM_ERROR_NONE);
    const bytes b(reinterpret_cast<const char *>(out), len);
    libspectrum_free(out);
    return b;
}

// The .z80's run-length code: four or more of a byte, and two or more of
// 0xED, as ED ED n b; a byte after a single ED is never the start of a run.
bytes z80packed(const bytes &raw)
{
    bytes out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 255)
            ++n;
        const bool ed = raw[i] == '\xed';
        if (n >= 5 || (ed && n >= 2)) {
            out += bytes("\xed\xed", 2) + static_cast<char>(n) + raw[i];
            i += n;
        } else {
            out += raw[i];
            if (ed && i + 1 < raw.size()) // the byte after a single ED stands alone
                out += raw[++i];
            ++i;
        }
    }
    return out;
}

// The version 3 .z80 v (libspectrum's) as version 2: its extra header 23
// bytes long, without the T-state and what follows it.
bytes asversion2(bytes v)
{
    v[30] = 23;
    v.erase(32 + 23, 54 - 23);
    return v;
}

// And as version 1: the 30-byte header with the program counter in it and
// the RAM from 16384 on, packed (with bit 5 of byte 12 set, and ended with
// 00 ED ED 00) or not.
bytes asversion1(const bytes &v, const bytes &ram, bool packed)
{
    bytes h = v.substr(0, 30);
    h[6] = v[32];
    h[7] = v[33];
    if (packed)
        h[12] = static_cast<char>(h[12] | 0x20);
    return h + (packed ? z80packed(ram) + bytes("\0\xed\xed\0", 4) : ram);
}

// One machine, where a loader starts a SNA and libspectrum a .z80 of
// version 1 or 2, which keep no T-state (its count 69664), written by libspectrum in every .z80
// version, packed and not, and as .szx: tavrik-run runs each alike, its registers, RAM, T-states
// and picture the same after some frames, the files told apart by their content (one .szx named
// .z80, a .z80 named .bin); and tavrik-test finds the same in each.
TEST_F(Snapshots, EveryFormatOfOneMachineRunsAlike)
{
    linkprogram("seeded");
    snapread r = readsnap(get("seeded.sna"), "seeded.sna");
    ASSERT_TRUE(r.snap);
    libspectrum_snap *s = r.snap.get();
    ASSERT_EQ(libspectrum_snap_tstates(s), frametstates - intat);
    const bytes ram = ram48(s);
    const bytes v3 = written(s, LIBSPECTRUM_ID_SNAPSHOT_Z80, false);
    const bytes v3packed = written(s, LIBSPECTRUM_ID_SNAPSHOT_Z80, true);
    ASSERT_LT(v3packed.size(), v3.size());
    const std::pair<std::string, bytes> files[] = {
        {"v3.z80", v3},
        {"v3packed.z80", v3packed},
        {"v2.z80", asversion2(v3)},
        {"v2packed.z80", asversion2(v3packed)},
        {"v1.z80", asversion1(v3, ram, false)},
        {"v1packed.z80", asversion1(v3, ram, true)},
        {"v3packed.bin", v3packed},
        {"plain.szx", written(s, LIBSPECTRUM_ID_SNAPSHOT_SZX, false)},
        {"packed.szx", written(s, LIBSPECTRUM_ID_SNAPSHOT_SZX, true)},
        {"packed.z80", written(s, LIBSPECTRUM_ID_SNAPSHOT_SZX, true)},
    };
    for (const auto &[name, b] : files)
        put(name, b);

    const unsigned long frames = 30;
    const ended first = after("v3.z80", frames);
    // Started at a frame's start, the last run past its end by a HALT's
    // fetch at most.
    EXPECT_GE(first.tstates, frames * frametstates);
    EXPECT_LT(first.tstates, frames * frametstates + 4);
    put("seeded.png", first.png);
    std::string cases;
    for (const auto &[name, b] : files) {
        SCOPED_TRACE(name);
        const ended e = after(name, frames);
        EXPECT_TRUE(e == first) << regsof(e.machine) << "\n" << regsof(first.machine);
        cases += "[[test]]\nname = \"" + name + "\"\nsnapshot = \"" + name +
                 "\"\nframes = " + std::to_string(frames) +
                 "\ntstates = { exact = " + std::to_string(first.tstates) +
                 " }\npng = \"seeded.png\"\n";
    }
    put("cases.toml", cases);
    const outcome t = exec(TEST_PATH, {"--rom", rom, "cases.toml"});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
    EXPECT_EQ(t.out.find("not ok"), std::string::npos) << t.out;
}

// A .z80 or .szx starts at the T-state it holds, and -n N ends at the Nth
// frame's end counted from the frame it starts in.
TEST_F(Snapshots, ARunStartsAtTheSnapshotsTState)
{
    link(bytes("\x18\xfe", 2), "loop"); // jr $: 12 T-states a turn, interrupts off
    snapread r = readsnap(get("loop.sna"), "loop.sna");
    ASSERT_TRUE(r.snap);
    for (const unsigned long count : {0ul, 30000ul, 69663ul, 69664ul, 69700ul}) {
        SCOPED_TRACE(count);
        libspectrum_snap_set_tstates(r.snap.get(), static_cast<libspectrum_dword>(count));
        put("at.szx", written(r.snap.get(), LIBSPECTRUM_ID_SNAPSHOT_SZX, true));
        long at = 0;
        bool answered;
        ASSERT_TRUE(machinetstate(count, false, &at, &answered));
        // The loop's turns run past the frame's end by what is left of 12.
        const long ran = frametstates - at, past = (12 - ran % 12) % 12;
        EXPECT_EQ(shows({"-n", "1", "--tstates", "at.szx"}),
                  "T-states: " + std::to_string(ran + past) +
                      ", instructions: " + std::to_string((ran + past) / 12) + ", interrupts: 0\n");
    }
}

// The EAR input as a snapshot leaves it: a .szx keeps the ULA's last
// write whole, its EAR bit fed back, and tavrik-run saves it so; a .z80
// keeps the border alone, and can say the board is an issue 2, which feeds
// MIC back too. The program
// reads the ULA's port into 40000, then writes MIC alone and reads again
// into 40001.
TEST_F(Snapshots, TheEarInputIsAsTheSnapshotLeftIt)
{
    link(bytes("\xdb\xfe\x32\x40\x9c\x3e\x08\xd3\xfe\xdb\xfe\x32\x41\x9c\x18\xfe", 16), "ear");
    snapread r = readsnap(get("ear.sna"), "ear.sna");
    ASSERT_TRUE(r.snap);
    const struct {
        libspectrum_id_t type;
        unsigned ula;
        bool issue2;
        const char *peeks;
    } cases[] = {
        {LIBSPECTRUM_ID_SNAPSHOT_SZX, 0x10, false, "40000: 255 191\n"},
        {LIBSPECTRUM_ID_SNAPSHOT_SZX, 0x07, false, "40000: 191 191\n"},
        {LIBSPECTRUM_ID_SNAPSHOT_Z80, 0x10, false, "40000: 191 191\n"},
        {LIBSPECTRUM_ID_SNAPSHOT_Z80, 0x10, true, "40000: 191 255\n"},
        // The board counts from the next write, as in Fuse.
        {LIBSPECTRUM_ID_SNAPSHOT_SZX, 0x08, true, "40000: 191 255\n"},
    };
    for (const auto &c : cases) {
        const std::string name = c.type == LIBSPECTRUM_ID_SNAPSHOT_SZX ? "ear.szx" : "ear.z80";
        SCOPED_TRACE(name + " " + std::to_string(c.ula) + (c.issue2 ? " issue 2" : ""));
        libspectrum_snap_set_out_ula(r.snap.get(), static_cast<libspectrum_byte>(c.ula));
        libspectrum_snap_set_issue2(r.snap.get(), c.issue2);
        put(name, written(r.snap.get(), c.type, true));
        EXPECT_EQ(shows({"-n", "1", "--peek", "40000:2", name}), c.peeks);
    }
    // Saved after writing EAR, before reading it: a .szx keeps it.
    link(bytes("\x3e\x10\xd3\xfe\xdb\xfe\x32\x40\x9c\x18\xf9", 11), "earsaved");
    for (const char *save : {"earsaved.szx", "earsaved.z80"}) {
        shows({"--until-pc", "32772", "--save", save, "earsaved.sna"});
        EXPECT_EQ(shows({"-n", "1", "--peek", "40000", save}),
                  save == std::string("earsaved.szx") ? "40000: 255\n" : "40000: 191\n");
    }

    // And a SNA after a .z80 of an issue 2, in one run of tavrik-test: an issue 3.
    put("cases.toml", "[[test]]\nname = \"2\"\nsnapshot = \"ear.z80\"\nframes = 1\n"
                      "peek = [{ at = 40000, bytes = [191, 255] }]\n"
                      "[[test]]\nname = \"3\"\nsnapshot = \"ear.sna\"\nframes = 1\n"
                      "peek = [{ at = 40000, bytes = [191, 191] }]\n");
    const outcome t = exec(TEST_PATH, {"--rom", rom, "cases.toml"});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
}

// The speaker as a snapshot leaves it, as Fuse loads it: a .szx saved
// after EAR was written high sounds high from its first sample, and a
// write of EAR high again is no change of the speaker's; a .z80, which
// keeps the border alone, and a SNA start with it low. The program writes
// EAR high and waits; the routine poked at 0x9000 writes it high, then low.
TEST_F(Snapshots, TheSpeakerIsAsTheSnapshotLeftIt)
{
    link(bytes("\x3e\x10\xd3\xfe\x18\xfe", 6), "speaker");
    for (const char *save : {"speaker.szx", "speaker.z80"})
        shows({"--until-pc", "32772", "--save", save, "speaker.sna"});
    shows({"-n", "1", "--wav", "high.wav", "speaker.szx"});
    const bytes wav = get("high.wav");
    ASSERT_GT(wav.size(), 44u);
    std::string high;
    for (std::size_t at = 44; at < wav.size(); at += 2)
        high += std::string("\x00\x60", 2); // 24576, EAR's level
    EXPECT_TRUE(wav.compare(44, std::string::npos, high) == 0) << "a sample is not EAR's level";

    std::string file;
    for (const auto &[snapshot, edges] :
         {std::pair{"speaker.szx", 1}, {"speaker.z80", 2}, {"speaker.sna", 2}})
        file += std::string("[[test]]\nname = \"") + snapshot + "\"\nsnapshot = \"" + snapshot +
                "\"\ncall = 0x9000\npoke = [{ at = 0x9000, bytes = [0x3E, 0x10, 0xD3, 0xFE, "
                "0xAF, 0xD3, 0xFE, 0xC9] }]\nspeaker = { edges = " +
                std::to_string(edges) + " }\n";
    put("cases.toml", file);
    const outcome t = exec(TEST_PATH, {"--rom", rom, "cases.toml"});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
}

// What a run cannot take: another machine, named; a tape or a compressed
// file, said; a file libspectrum cannot read, with its reason; a file
// that is no file. tavrik-run fails with status 1, writing nothing; in
// tavrik-test the cases file that names it is not ok, status 2.
TEST_F(Snapshots, WhatIsNoSnapshotOfA48KIsRefused)
{
    linkprogram("seeded");
    snapread r = readsnap(get("seeded.sna"), "seeded.sna");
    ASSERT_TRUE(r.snap);
    libspectrum_snap *s = r.snap.get();
    const bytes z80 = written(s, LIBSPECTRUM_ID_SNAPSHOT_Z80, true);
    const bytes szx = written(s, LIBSPECTRUM_ID_SNAPSHOT_SZX, true);
    libspectrum_snap_set_machine(s, LIBSPECTRUM_MACHINE_128);
    for (int page = 0; page < 8; ++page)
        if (!libspectrum_snap_pages(s, page)) {
            libspectrum_byte *p = libspectrum_new0(libspectrum_byte, 16384);
            libspectrum_snap_set_pages(s, page, p);
        }
    put("128.z80", written(s, LIBSPECTRUM_ID_SNAPSHOT_Z80, true));
    put("128.szx", written(s, LIBSPECTRUM_ID_SNAPSHOT_SZX, true));
    // A 128K SNA holds the pages not at 16384 to 65535 after the 48K's:
    // five where page 0 is at 49152, six where page 5 is there again.
    const bytes sna128 = written(s, LIBSPECTRUM_ID_SNAPSHOT_SNA, true);
    libspectrum_snap_set_out_128_memoryport(s, 5);
    const bytes sna128twice = written(s, LIBSPECTRUM_ID_SNAPSHOT_SNA, true);
    libspectrum_snap_set_out_128_memoryport(s, 0);
    ASSERT_EQ(sna128.size(), 131103u);
    ASSERT_EQ(sna128twice.size(), 147487u);
    put("128.sna", sna128);
    put("128twice.sna", sna128twice);
    put("128less.sna", sna128.substr(0, sna128.size() - 1));
    libspectrum_snap_set_machine(s, LIBSPECTRUM_MACHINE_PLUS3);
    put("plus3.szx", written(s, LIBSPECTRUM_ID_SNAPSHOT_SZX, true));
    put("cut.z80", z80.substr(0, z80.size() / 2));
    put("cut.szx", szx.substr(0, szx.size() - 100));
    put("zeros.z80", bytes(1000, '\0'));
    put("empty.z80", "");
    put("short.z80", z80.substr(0, 86)); // a version 3 header, and no more
    // Its first block, the RAM at 32768 (page 4): none at 16384 (page 8).
    put("pages.z80", z80.substr(0, 86 + 3 + static_cast<unsigned char>(z80[86]) +
                                       static_cast<unsigned char>(z80[87]) * 256u));
    ASSERT_EQ(z80[88], 4);
    {
        std::FILE *f = std::fopen((work / "large.szx").c_str(), "wb");
        ASSERT_TRUE(f);
        EXPECT_EQ(std::fseek(f, 4 * 1024 * 1024, SEEK_SET), 0);
        EXPECT_EQ(std::fputc(0, f), 0);
        EXPECT_EQ(std::fclose(f), 0);
    }
    put("im3.z80", z80.substr(0, 29) + static_cast<char>(z80[29] | 3) + z80.substr(30));
    put("game.tap", bytes("\x13\x00\x00\x03hello     \x00\x01\x00\x80\x00\x80\x00", 21));
    put("packed.szx.gz", bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00",
                               20));
    fs::create_directory(work / "folder.szx");
    ASSERT_EQ(mkfifo((root / "fifo.z80").c_str(), 0600), 0); // beside the folder tree() reads

    const struct {
        const char *file;
        std::string why;
    } cases[] = {
        {"128.z80", "a 128K snapshot: PROG runs the 48K Spectrum"},
        {"128.szx", "a 128K snapshot: PROG runs the 48K Spectrum"},
        {"plus3.szx", "a +3 snapshot: PROG runs the 48K Spectrum"},
        // libspectrum takes a 128K SNA for a Pentagon's, as its length alone says.
        {"128.sna", "a Pentagon 128K snapshot: PROG runs the 48K Spectrum"},
        {"128twice.sna", "a Pentagon 128K snapshot: PROG runs the 48K Spectrum"},
        {"128less.sna", "a 48K SNA snapshot is 49179 bytes, and this file has 131102"},
        {"cut.z80", "libspectrum cannot read it: read_v2_block: not enough data in buffer"},
        {"cut.szx", "libspectrum cannot read it: szx_read_chunk: chunk length goes beyond end of "
                    "file"},
        {"zeros.z80", "libspectrum cannot read it: libspectrum_read_z80_header: unknown header "
                      "length 0"},
        {"empty.z80", "it is too short for a .z80: its header is 30 bytes, 87 from version 2 "
                      "on, and this file has 0"},
        {"short.z80", "it is too short for a .z80: its header is 30 bytes, 87 from version 2 "
                      "on, and this file has 86"},
        {"pages.z80", "it holds no RAM at 16384 to 32767"},
        {"large.szx", "it is larger than 4 MiB, which no snapshot is"},
        {"im3.z80", "its interrupt mode is 3; an emulator takes 0, 1 or 2"},
        {"game.tap", "it is a tape, not a snapshot; PROG takes .sna, .z80 and .szx snapshots"},
        {"packed.szx.gz", "it is compressed: uncompress it first; PROG takes .sna, .z80 and .szx "
                          "snapshots"},
        {"folder.szx", "it is a folder, not a file"},
        {"../fifo.z80", "it is a named pipe, not a file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto said = [&](const std::string &prog) {
            std::string why = c.why;
            for (std::size_t at; (at = why.find("PROG")) != std::string::npos;)
                why.replace(at, 4, prog);
            return why;
        };
        const auto before = tree();
        const outcome o = tavrikrun({"--save", "s.szx", "--png", "s.png", c.file});
        EXPECT_EQ(o.err, "tavrik-run: " + std::string(c.file) + ": " + said("tavrik-run") + "\n");
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(tree() == before);

        put("cases.toml",
            "snapshot = \"" + std::string(c.file) + "\"\n[[test]]\nname = \"runs\"\nframes = 1\n");
        const outcome t = exec(TEST_PATH, {"--rom", rom, "cases.toml"});
        EXPECT_EQ(t.err, "tavrik-test: cases.toml:1:12: snapshot: " + std::string(c.file) + ": " +
                             said("tavrik-test") + "\n");
        EXPECT_EQ(t.status, 2);
        EXPECT_NE(t.out.find("not ok 1 - cases.toml"), std::string::npos) << t.out;
        fs::remove(work / "cases.toml");
    }
}

// --save writes the format its name ends in, in any case; a name of no
// snapshot format is refused before the run, a machine that a .z80 cannot
// hold when it is saved, each leaving no file.
TEST_F(Snapshots, TheNameSaysTheFormat)
{
    linkprogram("seeded");
    shows({"-n", "3", "--save", "a.SZX", "seeded.sna"});
    shows({"-n", "3", "--save", "a.Z80", "seeded.sna"});
    shows({"-n", "3", "--save", "a.Sna", "seeded.sna"});
    EXPECT_EQ(get("a.SZX").substr(0, 4), "ZXST");
    EXPECT_EQ(get("a.Z80").substr(6, 2), bytes(2, '\0')) << "a version 2 or 3 .z80";
    EXPECT_EQ(get("a.Z80")[30], 54) << "version 3";
    EXPECT_EQ(get("a.Sna").size(), snalen);

    // An EI, 55 NOPs, then a loop: PC reaches 32824 at T-state 224 of the
    // first frame, as the ULA raises INT, which the Z80 takes next.
    link(bytes("\xfb") + bytes(55, '\0') + bytes("\x3c\xd3\xfe\x18\xfb", 5), "due");
    const std::string hint = "\nTry 'tavrik-run --help' for more information.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--save", "a.bin", "seeded.sna"},
         "tavrik-run: --save: a.bin: its name says no snapshot format: it ends in .sna, .z80 or "
         ".szx, or is - for a SNA on standard output" +
             hint},
        {{"--save", "snapshot", "seeded.sna"},
         "tavrik-run: --save: snapshot: its name says no snapshot format: it ends in .sna, .z80 "
         "or .szx, or is - for a SNA on standard output" +
             hint},
        {{"--save", "a.z80.bak", "seeded.sna"},
         "tavrik-run: --save: a.z80.bak: its name says no snapshot format: it ends in .sna, .z80 "
         "or .szx, or is - for a SNA on standard output" +
             hint},
        {{"--until-pc", "32824", "--save", "due.z80", "--png", "due.png", "due.sna"},
         "tavrik-run: due.z80: the frame's interrupt is due as the machine stands, which a .z80 "
         "cannot hold; a .szx can\n"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(typed(c.args));
        const auto before = tree();
        const outcome o = tavrikrun(c.args);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(tree() == before);
    }
    shows({"--until-pc", "32824", "--save", "due.szx", "due.sna"});
}

// A .szx or .z80 that tavrik-run saves at any stop goes on as the machine
// it holds would have: run m frames more, it is the original run k + m
// (k the frames the original had ended at the stop), its registers, RAM
// and picture, and its T-states those the original ran past the save. The
// stops:
//  - beamborder (the border every 27 T-states, interrupts off) at frame
//    50's end, 0 to 22 T-states into the next, which a SNA cannot hold:
//    its save differs;
//  - the same at a stop within the next frame, before the interrupt;
//  - seeded (every HALT's wait shows) at frame 20's end, and at a stop
//    later in the next frame;
//  - a stop as the ULA raises INT, the interrupt due (a .szx alone), and
//    one where an EI has just let it be due after the next instruction,
//    which reads FRAMES before the interrupt counts it: held as it stood
//    before the EI, which runs again;
//  - a stop in the interrupt's routine, INT still held;
//  - retake's first routine, interrupted again while INT is held: a stop
//    just after its EI, the interrupt due again after the next instruction
//    (held as it stood before the EI), and one as it is due (a .szx alone).
TEST_F(Snapshots, ASaveAtAnyStopGoesOnAsTheOriginal)
{
    linkprogram("beamborder");
    linkprogram("seeded");
    linkprogram("retake");
    link(bytes("\xfb") + bytes(55, '\0') + bytes("\x3c\xd3\xfe\x18\xfb", 5), "due");
    link(bytes(55, '\0') + bytes("\xfb\x3a\x78\x5c\x32\x40\x9c\x3c\xd3\xfe\x18\xfb", 12),
         "afterei");
    const struct {
        const char *program;
        std::vector<std::vector<std::string>> runs; // each from the last one's save
        unsigned long ended;                        // frames the original ended at the save
        std::vector<unsigned long> more;            // frames run on from the save
        bool z80;                                   // a .z80 holds it too
        unsigned back; // T-states the file stands before the stop: its EI's
    } cases[] = {
        {"beamborder", {{"-n", "50"}}, 50, {1, 2, 10}, true, 0},
        {"beamborder", {{"-n", "50"}, {"--until-pc", "32769"}}, 50, {1, 3}, true, 0},
        {"seeded", {{"-n", "20"}}, 20, {1, 10, 40}, true, 0},
        {"seeded",
         {{"-n", "20"}, {"--symbols", "seeded.sym", "--until-pc", "cell"}},
         20,
         {1, 25},
         true,
         0},
        {"due", {{"--until-pc", "32824"}}, 0, {1, 5}, false, 0},
        {"afterei", {{"--until-pc", "32824"}}, 0, {1, 5}, true, 4},
        {"due", {{"--until-pc", "0x38"}}, 0, {1, 5}, true, 0},
        {"retake", {{"--symbols", "retake.sym", "--until-pc", "count8+1"}}, 0, {1, 8}, true, 4},
        {"retake", {{"--symbols", "retake.sym", "--until-pc", "count8+3"}}, 0, {1, 8}, false, 0},
    };
    for (const auto &c : cases) {
        for (const char *format : {".szx", ".z80"}) {
            if (!c.z80 && format == std::string(".z80"))
                continue;
            std::string from = std::string(c.program) + ".sna", saved;
            unsigned long long ran = 0; // T-states the original ran to the save
            for (std::size_t i = 0; i < c.runs.size(); ++i) {
                saved = "saved" + std::to_string(i) + format;
                std::vector<std::string> args = c.runs[i];
                args.insert(args.end(), {"--tstates", "-f", "--save", saved, from});
                const std::string out = shows(args);
                ran += std::stoull(out.substr(out.find(' ') + 1));
                from = saved;
            }
            SCOPED_TRACE(std::string(c.program) + " saved as " + typed(c.runs.back()) + format);
            for (const unsigned long m : c.more) {
                SCOPED_TRACE("run " + std::to_string(m) + " frames on");
                const ended original = after(std::string(c.program) + ".sna", c.ended + m);
                ended goneon = after(saved, m);
                goneon.tstates += ran - c.back;
                EXPECT_TRUE(goneon == original) << regsof(goneon.machine) << goneon.tstates << "\n"
                                                << regsof(original.machine) << original.tstates;
            }
        }
    }
    // The SNA of the first, which keeps no T-state, does not.
    shows({"-n", "50", "-f", "--save", "saved.sna", "beamborder.sna"});
    EXPECT_FALSE(after("saved.sna", 1).png == after("beamborder.sna", 51).png);
}

} // namespace
