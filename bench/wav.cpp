// What the speaker's WAV costs: the module alone on sounds of each kind, and the machine playing a
// tone with and without it, each as a ratio to the Spectrum's own speed. bench/wav builds and runs
// it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "speaker.h"
#include "spectrum.h"

namespace {

constexpr double realhz = speaker::clockhz; // T-states a second on a Spectrum
constexpr double framehz = realhz / frametstates;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The best of runs timings of f, in seconds: the least disturbed by the rest of the system.
template <class F> double best(int runs, F f)
{
    double t = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = now();
        f();
        t = std::min(t, now() - t0);
    }
    return t;
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench/wav: %s\n", what.c_str());
    std::exit(1);
}

// The sound of a run of tstates T-states that toggles EAR every n (none for 0), into the file name.
void sound(const std::string &name, unsigned long long tstates, unsigned long long n)
{
    std::FILE *f = std::fopen(name.c_str(), "wb");
    speaker s;
    std::string why;
    if (!f || !s.begin(f, &why))
        fail(name + ": " + why);
    unsigned value = 0;
    for (unsigned long long t = 0; n && t < tstates; t += n)
        s.ula(t, value ^= 0x10);
    if (!s.end(tstates, &why) || std::fclose(f) != 0)
        fail(name + ": " + why);
}

void tellerspeaker(void *s, unsigned long long clock, unsigned value)
{
    static_cast<speaker *>(s)->ula(clock, value);
}

// A blank machine running a tone from 0x8000 with interrupts off: EAR
// toggled every 32 + 13 x delay T-states, for frames frames, with its
// speaker heard into the file name unless name is empty.
void play(const std::string &name, unsigned long frames, unsigned delay)
{
    // di; xor a; l: xor 0x10; out (0xfe),a; ld b,delay; d: djnz d; jr l
    const unsigned char code[] = {0xf3, 0xaf, 0xee, 0x10,
                                  0xd3, 0xfe, 0x06, static_cast<unsigned char>(delay),
                                  0x10, 0xfe, 0x18, 0xf6};
    spectrum zx;
    if (!zx)
        fail("no memory for the Z80");
    zx.poweron(nullptr);
    std::copy(code, code + sizeof code, zx.mem + 0x8000);
    z80regs r = zx.regs();
    r.pc = 0x8000;
    zx.setregs(r);
    speaker s;
    std::FILE *f = nullptr;
    std::string why;
    if (!name.empty()) {
        f = std::fopen(name.c_str(), "wb");
        if (!f || !s.begin(f, &why))
            fail(name + ": " + why);
        zx.listen(tellerspeaker, &s);
    }
    zx.runframes(frames);
    if (f && (!s.end(zx.clock(), &why) || std::fclose(f) != 0))
        fail(name + ": " + why);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: wav FOLDER RUNS (bench/wav runs it)");
    const std::string wav = std::string(argv[1]) + "/bench.wav";
    const int runs = std::max(1, std::atoi(argv[2]));

    std::printf("| Measure | speed | ratio to a Spectrum's | target | |\n|---|---|---|---|---|\n");
    bool missed = false;

    // The module alone, 10 minutes of sound.
    const unsigned long long tstates = 600 * speaker::clockhz;
    const struct {
        const char *what;
        unsigned long long n;
    } sounds[] = {{"silence", 0},
                  {"a tone, EAR toggled every 1000 T-states", 1000},
                  {"EAR toggled every 11 T-states, the fastest loop of OUTs", 11}};
    for (const auto &k : sounds) {
        const double t = best(runs, [&] { sound(wav, tstates, k.n); });
        const double samples = static_cast<double>(tstates * speaker::rate / speaker::clockhz);
        std::printf("| the speaker alone, 10 minutes of %s | %.3g samples/s, %.3g T-states/s | "
                    "%.0f | | |\n",
                    k.what, samples / t, static_cast<double>(tstates) / t,
                    static_cast<double>(tstates) / t / realhz);
    }

    // The machine with and without it: tavrik-run's --wav, as frames a second.
    const unsigned long frames = 25000; // 500 s of the Spectrum's time
    for (unsigned delay : {1u, 40u}) {
        const double with = best(runs, [&] { play(wav, frames, delay); });
        const double without = best(runs, [&] { play("", frames, delay); });
        const double fps = frames / with, ratio = fps / framehz;
        const bool met = ratio >= 50;
        missed = missed || !met;
        std::printf("| the machine playing EAR toggled every %u T-states, heard into a WAV "
                    "(unheard: %.0f frames/s; the WAV's share: %.1f%%) | %.0f frames/s | %.0f | "
                    ">= 50 | %s |\n",
                    32 + 13 * delay, frames / without, 100 * (with - without) / with, fps, ratio,
                    met ? "met" : "MISSED");
    }
    return missed ? 1 : 0;
}
