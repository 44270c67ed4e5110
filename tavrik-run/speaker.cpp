// The level summed exactly over each sample's span, the samples written a block at a time.
#include "speaker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The WAV file's header: a RIFF chunk of type WAVE that holds a format
// chunk and then the data chunk of the samples, every number low byte first.
// The two sizes are 0 until the sound's end, when they are known.
constexpr char header[] = "RIFF"
                          "\0\0\0\0" // 4: the RIFF chunk's size, the file's length less 8
                          "WAVE"
                          "fmt "
                          "\x10\0\0\0"   // the format chunk's size, 16
                          "\1\0"         // the encoding, PCM
                          "\1\0"         // 22: channels, 1
                          "\x44\xac\0\0" // 24: samples a second, 44100
                          "\x88\x58\1\0" // 28: bytes a second, 88200
                          "\2\0"         // 32: bytes a sample, all channels
                          "\x10\0"       // 34: bits a sample, 16 (signed)
                          "data"
                          "\0\0\0\0"; // 40: the data chunk's size, the samples' bytes
constexpr long riffsizeat = 4, datasizeat = 40;
constexpr unsigned long long headlen = sizeof header - 1; // less the string's end

constexpr unsigned char byteof(unsigned long long v, unsigned i)
{
    return static_cast<unsigned char>(v >> 8 * i & 0xffu);
}

// The number of len bytes at offset at of the header.
constexpr unsigned long long field(unsigned at, unsigned len)
{
    return len ? static_cast<unsigned char>(header[at]) + (field(at + 1, len - 1) << 8) : 0;
}

constexpr unsigned long long samplebytes = field(32, 2);
static_assert(headlen == 44 && field(22, 2) == 1 && field(24, 4) == speaker::rate &&
                  field(28, 4) == speaker::rate * samplebytes && samplebytes == 2 &&
                  field(34, 2) == 16,
              "the header says 16-bit mono samples at the speaker's rate");
static_assert(headlen - 8 + speaker::maxsamples * samplebytes <= 0xffffffffu,
              "the RIFF chunk's size counts every sample");

// Writes the size v at offset at of the header that stands at start in f.
bool putsize(std::FILE *f, long start, long at, unsigned long long v)
{
    const unsigned char b[4] = {byteof(v, 0), byteof(v, 1), byteof(v, 2), byteof(v, 3)};
    return std::fseek(f, start + at, SEEK_SET) == 0 && std::fwrite(b, 1, sizeof b, f) == sizeof b;
}

} // namespace

result speaker::begin(std::FILE *out, unsigned ula)
{
    *this = speaker();
    level = levelof(ula);
    errno = 0;
    start = std::ftell(out);
    if (start < 0 || std::fwrite(header, 1, headlen, out) != headlen || std::fflush(out) != 0)
        return result::failed(std::strerror(errno ? errno : EIO));
    file = out;
    return {};
}

void speaker::change(unsigned long long clock, unsigned to)
{
    advance(clock);
    level = to;
}

// Sums the level up to clock, putting out each sample it completes: the
// first at the mean of its span, each after it whole at the level itself.
void speaker::advance(unsigned long long clock)
{
    if (!file || !ok())
        return;
    if (clock > longest) { // which keeps clock x tstateunits from overflowing, too
        toolong = true;
        return;
    }
    const unsigned long long to = clock * tstateunits;
    if (to <= at)
        return;
    const unsigned long long end = (samples + 1) * sampleunits;
    if (to < end) {
        sum += level * (to - at);
        at = to;
        return;
    }
    sum += level * (end - at);
    put(static_cast<unsigned>((sum + sampleunits / 2) / sampleunits));
    const unsigned long long done = to / sampleunits;
    fill(done - samples - 1, level);
    samples = done;
    at = to;
    sum = level * (to - done * sampleunits);
}

void speaker::put(unsigned value)
{
    block[used++] = byteof(value, 0);
    block[used++] = byteof(value, 1);
    if (used == blocklen)
        flushblock();
}

void speaker::fill(unsigned long long n, unsigned value)
{
    const unsigned char lo = byteof(value, 0), hi = byteof(value, 1);
    while (n && ok()) {
        const std::size_t k =
            static_cast<std::size_t>(std::min<unsigned long long>(n, (blocklen - used) / 2));
        for (unsigned char *p = block + used, *e = p + 2 * k; p != e; p += 2) {
            p[0] = lo;
            p[1] = hi;
        }
        used += 2 * k;
        n -= k;
        if (used == blocklen)
            flushblock();
    }
}

void speaker::flushblock()
{
    errno = 0;
    if (used && std::fwrite(block, 1, used, file) != used)
        fail();
    used = 0;
}

void speaker::fail()
{
    err = errno ? errno : EIO;
}

result speaker::end(unsigned long long clock)
{
    if (!file)
        return result::failed("the sound was not begun");
    advance(clock);
    if (ok())
        flushblock();
    std::FILE *f = file;
    file = nullptr;
    if (toolong) {
        const unsigned long long minutes = longest / clockhz / 60;
        return result::failed(
            "the run is longer than a WAV file holds: " + std::to_string(minutes / 60) + " hours " +
            std::to_string(minutes % 60) + " minutes (" + std::to_string(longest) + " T-states)");
    }
    const unsigned long long data = samples * samplebytes;
    errno = 0;
    if (err == 0 && !(putsize(f, start, riffsizeat, headlen - 8 + data) &&
                      putsize(f, start, datasizeat, data) && std::fseek(f, 0, SEEK_END) == 0 &&
                      std::fflush(f) == 0))
        fail();
    if (err == 0)
        return {};
    return result::failed(std::strerror(err));
}
