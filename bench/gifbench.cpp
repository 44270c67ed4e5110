// Times gifmovie, tavrik-run's GIF: pictures added a second that change whole, in part or not
// at all, as a ratio to the 500 a second of a run at ten times a Spectrum's speed.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gifmovie.h"
#include "screen.h"

namespace {

constexpr double target = 500; // pictures a second: 50 frames a second, ten times over

unsigned seed = 12345;
unsigned char randombyte()
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(seed >> 23);
}

// A memory whose screen is busy: a random bitmap in its first bitmaplen bytes
// (2048 to a third of the screen), in cells of every colour, some bright.
std::vector<unsigned char> busyscreen(unsigned bitmaplen)
{
    std::vector<unsigned char> mem(65536, 0);
    for (unsigned i = 0; i < bitmaplen; ++i)
        mem[bitmapaddr + i] = randombyte();
    for (unsigned i = 0; i < attrlen; ++i)
        mem[attraddr + i] = static_cast<unsigned char>(randombyte() & 0x7f);
    return mem;
}

using picture = std::vector<unsigned char>;

struct measure {
    const char *name;
    std::vector<picture> pictures; // added in turn, round and round
    unsigned long images;
};

bool run(const measure &m, const std::string &folder)
{
    const std::string name = folder + "/" + m.name + ".gif";
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f) {
        std::perror(name.c_str());
        return false;
    }
    const auto movie = std::make_unique<gifmovie>(); // 150 KiB, off the stack
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    bool ok = movie->begin(f, &why);
    for (unsigned long i = 0; ok && i < m.images; ++i)
        ok = movie->add(m.pictures[i % m.pictures.size()].data(), 2, &why);
    ok = ok && movie->end(&why);
    const auto stop = std::chrono::steady_clock::now();
    const long size = std::ftell(f);
    if (std::fclose(f) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "bench/gif: %s: %s\n", name.c_str(), why.c_str());
        return false;
    }
    const double s = std::chrono::duration<double>(stop - start).count();
    const double rate = static_cast<double>(m.images) / s;
    std::printf("%-22s %8lu %12.0f %10.1f %9.3f %12ld\n", m.name, m.images, rate, rate / target,
                1000 / rate, size);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gifbench FOLDER SCALE\n");
        return 2;
    }
    const std::string folder = argv[1];
    const unsigned long scale = std::stoul(argv[2]);

    std::vector<unsigned char> mem = busyscreen(4096);
    measure border = {"border-each-image", {}, 200 * scale};
    for (unsigned c = 0; c < 8; ++c) {
        picture p(picturepixels);
        picturecolours(mem.data(), c, false, p.data());
        border.pictures.push_back(p);
    }
    // As busy as a Spectrum's picture can be: a new random bitmap and colours
    // over the whole screen, and a new border, every image.
    measure busy = {"whole-screen-random", {}, 100 * scale};
    for (unsigned k = 0; k < 16; ++k) {
        std::vector<unsigned char> other = busyscreen(6144);
        picture p(picturepixels);
        picturecolours(other.data(), k, false, p.data());
        busy.pictures.push_back(p);
    }
    measure cell = {"one-cell-each-image", {}, 1000 * scale};
    for (unsigned k = 0; k < 8; ++k) {
        mem[attraddr + 300] = static_cast<unsigned char>(k << 3 | (7 - k));
        picture p(picturepixels);
        picturecolours(mem.data(), 1, false, p.data());
        cell.pictures.push_back(p);
    }
    // A screen as the ROM clears it: black on white, in a white border.
    std::vector<unsigned char> blank(65536, 0);
    std::memset(&blank[attraddr], 070, attrlen);
    measure still = {"still-blank-screen", {picture(picturepixels)}, 2000 * scale};
    picturecolours(blank.data(), 7, false, still.pictures[0].data());

    std::printf("%-22s %8s %12s %10s %9s %12s\n", "pictures", "added", "added/s", "/ 500",
                "ms each", "GIF bytes");
    for (const measure *m : {&border, &busy, &cell, &still})
        if (!run(*m, folder))
            return 1;
    return 0;
}
