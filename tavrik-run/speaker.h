// The Spectrum's speaker as a WAV file: 44100 Hz, 16-bit, mono PCM, written as the run goes.
#ifndef TAVRIK_SPEAKER_H
#define TAVRIK_SPEAKER_H

#include <cstddef>
#include <cstdio>
#include <numeric>

#include "result.h"
#include "spectrum.h"

// The sound is what the ULA's port 0xFE sets: EAR (bit 4) drives the
// speaker, and MIC (bit 3) is heard too, much more quietly, as on the real
// machine. Each sample is the exact mean level over the time it spans: a
// tone's pitch is exact to the T-state, and no write to the port is ever
// lost, however short.
//
// Levels: 0 with EAR and MIC low, so that a program that never sounds
// gives silence, all zeros; EAR high adds earlevel and MIC high miclevel.
// A tape playing into the EAR input is heard too, as Fuse mixes its
// loading noise: its level high adds tapelevel, Fuse's AMPL_TAPE to its
// AMPL_BEEPER (2 to 50) of earlevel.
//
// A run of T T-states gives T * 44100 / 3500000 samples, rounded down: a
// last part-sample is left out. A WAV file's sizes are 32-bit, so it holds
// at most longest T-states of sound (13 hours 31 minutes, about 2.4 million
// frames): a run past that writes nothing more and end() refuses it.
class speaker : public portlistener {
  public:
    static constexpr unsigned long long clockhz = 3500000; // the Spectrum's T-states a second
    static constexpr unsigned long long rate = 44100;      // samples a second
    static constexpr unsigned earlevel = 24576;
    static constexpr unsigned miclevel = 3072;
    static constexpr unsigned tapelevel = earlevel * 2 / 50;

    // The samples a WAV file's 32-bit sizes can count: its RIFF chunk's
    // size is the largest, 36 bytes of header and then 2 bytes a sample.
    // The sums count time in units in which a T-state (1/3500000 s) and a
    // sample (1/44100 s) are both whole.
    static constexpr unsigned long long maxsamples = (0xffffffffull - 36) / 2;
    static constexpr unsigned long long tstateunits = rate / std::gcd(clockhz, rate);
    static constexpr unsigned long long sampleunits = clockhz / std::gcd(clockhz, rate);
    static constexpr unsigned long long longest =
        ((maxsamples + 1) * sampleunits - 1) / tstateunits;

    // Starts the sound at the current position of out, a seekable stream
    // open for writing: the WAV header, its sizes 0 until end() fills them
    // in, written and flushed. The level is ula's, the ULA's last write as
    // the run begins (a snapshot's, as Fuse loads it). Fails, naming
    // nothing, with the system's reason when out cannot seek (a pipe) or
    // the header cannot be written.
    result begin(std::FILE *out, unsigned ula);

    // The ULA's port written with value at clock, T-states since the run's
    // start: at most one call a T-state, in order. Costs nothing when the
    // level stays.
    void ula(unsigned long long clock, unsigned value)
    {
        const unsigned to = levelof(value);
        if (to != fromula) {
            fromula = to;
            change(clock, fromula + fromtape);
        }
    }

    // The tape's level at clock, the same T-states: its changes, in order
    // among the port's writes.
    void tape(unsigned long long clock, bool high)
    {
        fromtape = high ? tapelevel : 0;
        change(clock, fromula + fromtape);
    }

    // As the machine's ports are heard: each write to the ULA's (an even port).
    void out(unsigned port, unsigned value, unsigned, unsigned long long clock) override
    {
        if ((port & 1) == 0)
            ula(clock, value);
    }
    unsigned in(unsigned, unsigned value, unsigned, unsigned long long) override
    {
        return value;
    }
    unsigned long long steady(unsigned) const override
    {
        return never; // it changes no read
    }

    // Writes the samples up to clock, the run's end, and the header's sizes,
    // and flushes the stream, which the caller closes. Fails, naming
    // nothing, when a write failed, here or before, or the run was longer
    // than a WAV file holds: the file is then no whole WAV, for the caller
    // to remove.
    result end(unsigned long long clock);

    // False once a write has failed or the run has grown longer than a WAV
    // file holds: nothing more is written, and a run may stop at once.
    bool ok() const
    {
        return err == 0 && !toolong;
    }

  private:
    static constexpr unsigned levelof(unsigned value)
    {
        return (value & 0x10u ? earlevel : 0) + (value & 0x08u ? miclevel : 0);
    }
    void change(unsigned long long clock, unsigned to);
    void advance(unsigned long long clock);
    void fill(unsigned long long n, unsigned value);
    void put(unsigned value);
    void flushblock();
    void fail();

    static constexpr std::size_t blocklen = 16384; // bytes of samples written at a time

    std::FILE *file = nullptr;
    long start = 0;                     // where the header stands in file
    unsigned level = 0;                 // the level now, since at
    unsigned fromula = 0, fromtape = 0; // its parts: the port's bits, the tape's
    unsigned long long at = 0;          // units of time from the run's start summed so far
    unsigned long long samples = 0;     // samples complete, written or in block
    unsigned long long sum = 0;         // level x units in the sample under way
    int err = 0;                        // errno of the first failed write
    bool toolong = false;
    std::size_t used = 0; // bytes of block in use
    unsigned char block[blocklen];
};

#endif
