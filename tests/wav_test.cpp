// The speaker's WAV: its samples, pitch, level and length, its header as sox reads it, failures.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "speaker.h"

namespace {

constexpr unsigned ear = 0x10, mic = 0x08; // the ULA's bits for the speaker and the tape out
constexpr unsigned long long second = 3500000;

// What a program does to the ULA's port in a run: each write as the machine reports it.
using play = std::function<void(speaker &)>;

// The writes of a program that toggles EAR every n T-states from clock 0 up
// to before end, with a border colour that changes beside it.
play tone(unsigned long long n, unsigned long long end)
{
    return [=](speaker &s) {
        unsigned value = 0;
        for (unsigned long long t = 0; t < end; t += n) {
            value ^= ear;
            s.ula(t, value | static_cast<unsigned>(t / n % 8));
        }
    };
}

struct ulawrite {
    unsigned long long clock;
    unsigned value;
};

play writes(const std::vector<ulawrite> &w)
{
    return [=](speaker &s) {
        for (const ulawrite &x : w)
            s.ula(x.clock, x.value);
    };
}

unsigned long long le(const bytes &b, std::size_t at, unsigned len)
{
    unsigned long long v = 0;
    for (unsigned i = len; i-- > 0;)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The samples of the WAV file b, after checking that its header says 16-bit
// mono PCM at 44100 Hz and that both its sizes agree with its length.
std::vector<int> samplesof(const bytes &b)
{
    std::vector<int> s;
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44)
        return s;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8) << "the RIFF chunk's size";
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(b, 16, 4), 16u) << "the format chunk's size";
    EXPECT_EQ(le(b, 20, 2), 1u) << "PCM";
    EXPECT_EQ(le(b, 22, 2), 1u) << "channels";
    EXPECT_EQ(le(b, 24, 4), 44100u) << "samples a second";
    EXPECT_EQ(le(b, 28, 4), 88200u) << "bytes a second";
    EXPECT_EQ(le(b, 32, 2), 2u) << "bytes a sample";
    EXPECT_EQ(le(b, 34, 2), 16u) << "bits a sample";
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44) << "the data chunk's size";
    for (std::size_t at = 44; at + 1 < b.size(); at += 2)
        s.push_back(static_cast<int>(le(b, at, 2) ^ 0x8000) - 0x8000);
    return s;
}

// Sounds p on f, the run ending at end: "" when it went well, else the
// reason given. *okafter tells whether the speaker was still ok() after p.
std::string sound(std::FILE *f, const play &p, unsigned long long end, bool *okafter = nullptr)
{
    speaker s;
    if (const result r = s.begin(f, 0); !r)
        return r.why().empty() ? "begin failed with no reason" : r.message();
    p(s);
    if (okafter)
        *okafter = s.ok();
    if (const result r = s.end(end); !r)
        return r.why().empty() ? "end failed with no reason" : r.message();
    return "";
}

class Wav : public Folder {
  protected:
    // The samples of p, the run ending at end, written to sound.wav.
    std::vector<int> record(const play &p, unsigned long long end)
    {
        std::FILE *f = std::fopen((work / "sound.wav").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        EXPECT_EQ(sound(f, p, end), "");
        const bytes b = get("sound.wav"); // as end() left it, flushed
        EXPECT_EQ(std::fclose(f), 0);
        return samplesof(b);
    }

    // What sox prints to its standard output for the arguments args; its
    // standard error as well, where stat prints.
    std::string sox(const std::vector<std::string> &args)
    {
        const outcome o = exec(SOX, args);
        EXPECT_EQ(o.status, 0) << o.err;
        return o.out + o.err;
    }

    // The figure after the name, a line of what sox's stat says of sound.wav.
    double stat(const std::string &name)
    {
        const std::string s = sox({"sound.wav", "-n", "stat"});
        const std::size_t at = s.find(name + ":");
        EXPECT_NE(at, std::string::npos) << s;
        return at == std::string::npos ? -1 : std::stod(s.substr(at + name.size() + 1));
    }
};

// A tone's pitch over the whole file, from the level's rising edges across
// half EAR's: every half-period of these spans more than a sample, so each
// period shows one edge.
TEST_F(Wav, ToneHasThePitchOfItsToggles)
{
    const unsigned long long end = 4 * second;
    for (unsigned n : {100u, 1000u, 4000u, 12345u}) {
        SCOPED_TRACE("a toggle every " + std::to_string(n) + " T-states");
        const std::vector<int> s = record(tone(n, end), end);
        ASSERT_EQ(s.size(), 4 * 44100u);
        unsigned long long edges = 0;
        for (std::size_t i = 1; i < s.size(); ++i)
            edges += s[i - 1] <= int{speaker::earlevel / 2} && s[i] > int{speaker::earlevel / 2};
        const double hz = static_cast<double>(edges) / 4, want = 3500000.0 / (2.0 * n);
        EXPECT_NEAR(hz, want, want * 0.005);
        EXPECT_NEAR(stat("Maximum amplitude"), 0.75, 1e-4) << "EAR high is 24576 of 32768";
    }
}

// No write, or writes that leave EAR and MIC low (the border, and the bits
// above MIC and EAR that no device reads), give silence as long as the run.
TEST_F(Wav, SilentRunIsZerosAsLongAsItsTstates)
{
    const struct {
        unsigned long long tstates;
        std::size_t samples;                 // tstates x 44100 / 3500000, rounded down
    } lengths[] = {{0, 0},          {79, 0}, // 79 T-states are 0.99 samples
                   {80, 1},         {35000, 441},
                   {second, 44100}, {50 * 69888, 44029}}; // 50 frames: 44029.44
    for (const auto &len : lengths) {
        std::vector<ulawrite> border;
        for (unsigned long long t = 0; t <= len.tstates; t += 997)
            border.push_back({t, static_cast<unsigned>(t % 8) | 0xe0});
        for (const play &p : {writes({}), writes(border)}) {
            SCOPED_TRACE(std::to_string(len.tstates) + " T-states");
            const std::vector<int> s = record(p, len.tstates);
            EXPECT_EQ(s.size(), len.samples);
            EXPECT_EQ(sox({"--i", "-s", "sound.wav"}), std::to_string(len.samples) + "\n");
            EXPECT_EQ(std::count(s.begin(), s.end(), 0), static_cast<long>(s.size()));
        }
    }
    EXPECT_EQ(stat("Maximum amplitude"), 0) << "50 frames of border changes";
}

// Each sample is the mean level over its span: in units where a T-state is
// 63 and a sample 5000 (1/3500000 s and 1/44100 s), EAR's level x the units
// high / 5000, rounded. The run ends at T-state 1000, 12.6 samples.
TEST_F(Wav, SampleIsTheMeanLevelOverItsSpan)
{
    const struct {
        const char *what;
        std::vector<ulawrite> writes;
        std::vector<int> samples; // the rest are 0
    } cases[] = {
        {"EAR for 40 T-states from clock 0: 2520 units, 50.4% of a sample",
         {{0, ear}, {40, 0}},
         {12386}},
        {"MIC alone for the same span, far quieter", {{0, mic}, {40, 0}}, {1548}},
        {"two pulses of 10 T-states in a sample", {{10, ear}, {20, 0}, {30, ear}, {40, 0}}, {6193}},
        {"EAR rewritten high with other borders, as one write",
         {{0, ear}, {10, ear | 3}, {20, ear | 7}, {40, 7}},
         {12386}},
        {"EAR from T-state 60 to 100, across the first samples' boundary",
         {{60, ear}, {100, 0}},
         {5997, 6390}},
        {"EAR from T-state 60 to 400: whole samples between",
         {{60, ear}, {400, 0}},
         {5997, 24576, 24576, 24576, 24576, 983}},
        {"EAR from the last T-state of sample 0 (23 units) to 17 units into sample 2",
         {{79, ear}, {159, 0}},
         {113, 24576, 84}},
        {"MIC alone for 400 T-states", {{0, mic}, {400, 0}}, {3072, 3072, 3072, 3072, 3072, 123}},
        {"EAR and MIC together for 400 T-states",
         {{0, ear | mic}, {400, 0}},
         {27648, 27648, 27648, 27648, 27648, 1106}},
        {"EAR from the last T-state of sample 11 to the run's end, then after it",
         {{952, ear}, {999, 0}, {1000, ear}},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 118}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> want = c.samples;
        want.resize(12);
        EXPECT_EQ(record(writes(c.writes), 1000), want);
    }
}

// Toggles far faster than the samples, from the fastest loop of OUTs (11
// T-states apart) for 4 s, more than a million: each sample is near half
// EAR's level, and the length is still the run's.
TEST_F(Wav, FastTogglesAverageToHalfTheLevel)
{
    const std::vector<int> s = record(tone(11, 4 * second), 4 * second);
    ASSERT_EQ(s.size(), 4 * 44100u);
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_GE(*lo, 0.4 * speaker::earlevel);
    EXPECT_LE(*hi, 0.6 * speaker::earlevel);
}

// sox, the field's own tool, reads the file as written: its header, and its samples as raw
// 16-bit words.
TEST_F(Wav, SoxReadsTheFile)
{
    const unsigned long long end = second + 12345;
    const std::vector<int> s = record(tone(4000, end), end);
    ASSERT_EQ(s.size(), 44255u); // 3512345 x 44100 / 3500000 = 44255.55
    EXPECT_EQ(sox({"--i", "-r", "sound.wav"}), "44100\n");
    EXPECT_EQ(sox({"--i", "-c", "sound.wav"}), "1\n");
    EXPECT_EQ(sox({"--i", "-b", "sound.wav"}), "16\n");
    EXPECT_EQ(sox({"--i", "-e", "sound.wav"}), "Signed Integer PCM\n");
    EXPECT_EQ(sox({"--i", "-s", "sound.wav"}), "44255\n");
    sox({"sound.wav", "-t", "raw", "-e", "signed", "-b", "16", "-L", "sound.raw"});
    EXPECT_EQ(get("sound.raw"), get("sound.wav").substr(44));
}

// A write that fails, at any point, is told with the system's reason, never taken for success; a
// stream that cannot seek back to the header is refused at once.
TEST_F(Wav, WriteFailureIsReported)
{
    // A full disk shows at once, as the header is flushed, before a run's work.
    std::FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(sound(
                  full, [](speaker &) { ADD_FAILURE() << "begun on a full disk"; }, second),
              std::strerror(ENOSPC));
    std::fclose(full);

    std::FILE *pipe = popen("cat >/dev/null", "w");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(sound(pipe, tone(1000, second), second), std::strerror(ESPIPE));
    pclose(pipe);

    // A file-size limit of 64 KiB, met by the 88 KiB of a second's sound as a write that fails,
    // not as the signal that would end the test.
    rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto signalwas = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = {65536, was.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::FILE *f = std::fopen((work / "sound.wav").c_str(), "wb");
    bool okafter = true;
    const std::string why = f ? sound(f, tone(1000, second), second, &okafter) : "not opened";
    const bool closed = f && std::fclose(f) == 0;
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, signalwas);
    EXPECT_EQ(why, std::strerror(EFBIG));
    EXPECT_FALSE(okafter) << "the run may stop as soon as a write fails";
    EXPECT_TRUE(closed);
}

// A WAV file's sizes are 32-bit: the longest run they hold is written
// whole; one T-state more is refused, having written nothing but the header.
TEST_F(Wav, RunLongerThanAWavHoldsIsRefused)
{
    // 2147483629 samples, 4294967258 bytes: the RIFF chunk 36 bytes more, just under 4 GiB.
    ASSERT_EQ(speaker::longest, 170435208730u);
    std::FILE *null = std::fopen("/dev/null", "wb");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(sound(null, writes({{speaker::longest, ear}}), speaker::longest), "");
    std::fclose(null);

    const std::string toolong = "the run is longer than a WAV file holds: 13 hours 31 minutes "
                                "(170435208730 T-states)";
    const struct {
        play p;
        bool okafter; // whether the speaker was still ok() before end()
    } runs[] = {{writes({}), true}, {writes({{0, ear}, {speaker::longest + 1, 0}}), false}};
    for (const auto &r : runs) {
        std::FILE *f = std::fopen((work / "sound.wav").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        bool okafter = !r.okafter;
        EXPECT_EQ(sound(f, r.p, speaker::longest + 1, &okafter), toolong);
        EXPECT_EQ(okafter, r.okafter);
        EXPECT_EQ(std::fclose(f), 0);
        EXPECT_EQ(fs::file_size(work / "sound.wav"), 44u);
    }
}

} // namespace
