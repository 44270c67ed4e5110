// tavrik-run's GIF movie, read back by giflib's decoder and coalesced by ImageMagick.
#include <gif_lib.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gifmovie.h"
#include "harness.h"
#include "screen.h"

namespace {

using picture = std::vector<unsigned char>;

// A picture as the machine draws one: a screen whose bitmap and colours the
// seed sets, bright cells among them (bright black too), in a border of the
// colour border.
picture drawn(unsigned seed, unsigned border)
{
    std::vector<unsigned char> mem(65536);
    unsigned s = seed * 2654435761u + 1;
    for (unsigned i = 0; i < 6144 + attrlen; ++i) {
        s = s * 1103515245u + 12345u;
        mem[bitmapaddr + i] = static_cast<unsigned char>(s >> 24);
    }
    picture p(picturepixels);
    picturecolours(mem.data(), border, false, p.data());
    return p;
}

// A quiet picture: black ink on white paper, a row of text-like cells.
picture quiet(unsigned border)
{
    std::vector<unsigned char> mem(65536);
    for (unsigned i = 0; i < attrlen; ++i)
        mem[attraddr + i] = 070;
    for (unsigned i = 0; i < 20; ++i)
        mem[bitmapaddr + 0x800 + 256 * (i % 8) + i] = 0x3c;
    picture p(picturepixels);
    picturecolours(mem.data(), border, false, p.data());
    return p;
}

// The picture in Fuse's colours, 3 bytes a pixel, as ImageMagick's rgb: gives it.
std::string fuse(const picture &p)
{
    std::string rgb;
    for (unsigned char c : p) {
        const ::rgb f = fusecolour(c);
        rgb += {static_cast<char>(f.r), static_cast<char>(f.g), static_cast<char>(f.b)};
    }
    return rgb;
}

// A picture added times times, each shown for hundredths.
struct step {
    const picture *p;
    unsigned hundredths;
    unsigned long times = 1;
};

// Writes the movie of steps to name: "" when it was written, else the reason.
std::string writemovie(const fs::path &name, const std::vector<step> &steps)
{
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f)
        return std::strerror(errno);
    const auto movie = std::make_unique<gifmovie>();
    result r = movie->begin(f);
    for (const step &s : steps)
        for (unsigned long i = 0; r && i < s.times; ++i)
            r = movie->add(s.p->data(), s.hundredths);
    if (r)
        r = movie->end();
    if (std::fclose(f) != 0 && r)
        return std::strerror(errno);
    return r ? "" : r.message();
}

// One image of a GIF as giflib's decoder reads it.
struct image {
    int left, top, w, h;
    int delay, disposal;
    bool operator==(const image &o) const
    {
        return left == o.left && top == o.top && w == o.w && h == o.h && delay == o.delay &&
               disposal == o.disposal;
    }
};

std::ostream &operator<<(std::ostream &o, const image &i)
{
    return o << i.w << "x" << i.h << "+" << i.left << "+" << i.top << " for " << i.delay
             << ", disposal " << i.disposal;
}

// What giflib's decoder reads in a GIF: its screen, palette, loop count and images.
struct decoded {
    int w = 0, h = 0, colours = 0, bits = 0;
    std::vector<::rgb> palette;
    bool loops = false; // Netscape's block, looping for ever, before the first image
    std::vector<image> images;
};

decoded slurp(const fs::path &name)
{
    decoded d;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(name.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif)
        return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    d.w = gif->SWidth;
    d.h = gif->SHeight;
    if (gif->SColorMap) {
        d.colours = gif->SColorMap->ColorCount;
        d.bits = gif->SColorMap->BitsPerPixel;
        for (int i = 0; i < d.colours; ++i) {
            const GifColorType &c = gif->SColorMap->Colors[i];
            d.palette.push_back({c.Red, c.Green, c.Blue});
        }
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &s = gif->SavedImages[i];
        EXPECT_EQ(s.ImageDesc.ColorMap, nullptr) << "image " << i << " has a palette of its own";
        GraphicsControlBlock gcb = {};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK) << "image " << i;
        d.images.push_back({s.ImageDesc.Left, s.ImageDesc.Top, s.ImageDesc.Width,
                            s.ImageDesc.Height, gcb.DelayTime, gcb.DisposalMode});
    }
    if (gif->ImageCount > 0) {
        const SavedImage &first = gif->SavedImages[0];
        for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
            const ExtensionBlock &app = first.ExtensionBlocks[i],
                                 &data = first.ExtensionBlocks[i + 1];
            d.loops =
                d.loops || (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 &&
                            data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 &&
                            data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0);
        }
    }
    DGifCloseFile(gif, &error);
    return d;
}

// The LZW code size of each image in the GIF's bytes, walking its blocks to
// the trailer; empty when the blocks do not lead there.
std::vector<int> codesizes(const bytes &b)
{
    auto skipblocks = [&b](std::size_t at) {
        while (at < b.size() && b[at] != '\0')
            at += static_cast<unsigned char>(b[at]) + 1u;
        return at + 1;
    };
    auto table = [&b](std::size_t flagsat) {
        const unsigned flags = static_cast<unsigned char>(b[flagsat]);
        return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u;
    };
    std::vector<int> sizes;
    if (b.size() < 13 || b.compare(0, 6, "GIF89a") != 0)
        return {};
    std::size_t at = 13 + table(10);
    while (at < b.size())
        switch (static_cast<unsigned char>(b[at])) {
        case 0x21: // an extension: its label, then its blocks
            at = skipblocks(at + 2);
            break;
        case 0x2c: // an image: its descriptor, a palette of its own or none, the code size
            if (at + 10 >= b.size())
                return {};
            at += 10 + table(at + 9);
            sizes.push_back(static_cast<unsigned char>(b[at]));
            at = skipblocks(at + 1);
            break;
        case 0x3b:
            return at + 1 == b.size() ? sizes : std::vector<int>{};
        default:
            return {};
        }
    return {};
}

class Gif : public Folder {
  protected:
    // Every frame of the GIF name made whole by ImageMagick, in RGB.
    std::vector<std::string> frames(const fs::path &name)
    {
        const outcome o = exec(CONVERT, {name.string(), "-coalesce", "-depth", "8", "rgb:-"});
        EXPECT_EQ(o.status, 0) << o.err;
        std::vector<std::string> f;
        const std::size_t len = picturelen;
        EXPECT_EQ(o.out.size() % len, 0u);
        for (std::size_t at = 0; at + len <= o.out.size(); at += len)
            f.push_back(o.out.substr(at, len));
        return f;
    }

    // Each image's delay in hundredths, as ImageMagick reads it.
    std::vector<int> delays(const fs::path &name)
    {
        const outcome o = exec(CONVERT, {name.string(), "-format", "%T ", "info:"});
        EXPECT_EQ(o.status, 0) << o.err;
        std::vector<int> d;
        std::istringstream in(o.out);
        for (int t; in >> t;)
            d.push_back(t);
        return d;
    }

    // Checks what every GIF of the movie holds: the picture's size, Fuse's 16
    // colours, looping for ever, 4-bit codes, the first image whole, the rest
    // left in place, and the frames and delays of the pictures shown.
    void checkmovie(const fs::path &name, const std::vector<const picture *> &shown,
                    const std::vector<int> &shownfor)
    {
        const decoded d = slurp(name);
        EXPECT_EQ(d.w, int{picturew});
        EXPECT_EQ(d.h, int{pictureh});
        EXPECT_EQ(d.colours, 16);
        EXPECT_EQ(d.bits, 4);
        for (unsigned c = 0; c < 16 && c < d.palette.size(); ++c)
            EXPECT_EQ(d.palette[c], fusecolour(c)) << "colour " << c;
        EXPECT_TRUE(d.loops);
        EXPECT_EQ(codesizes(get(name)), std::vector<int>(shown.size(), 4));
        ASSERT_EQ(d.images.size(), shown.size());
        EXPECT_EQ(d.images[0], (image{0, 0, picturew, pictureh, shownfor[0], DISPOSE_DO_NOT}));
        for (std::size_t i = 0; i < d.images.size(); ++i) {
            EXPECT_EQ(d.images[i].delay, shownfor[i]) << "image " << i;
            EXPECT_EQ(d.images[i].disposal, DISPOSE_DO_NOT) << "image " << i;
        }
        EXPECT_EQ(delays(name), shownfor);
        const std::vector<std::string> f = frames(name);
        ASSERT_EQ(f.size(), shown.size());
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_TRUE(f[i] == fuse(*shown[i])) << "frame " << i << " is not the picture shown";
    }
};

const picture a = drawn(1, 2), b = drawn(2, 5), c = drawn(3, 0);

// The pictures of a run, in turn, and the images they make: one for each run
// of equal pictures, shown for their time together.
struct sequence {
    const char *name;
    std::vector<step> steps;
    std::vector<const picture *> images;
    std::vector<int> delays;
};

TEST_F(Gif, EachRunOfEqualPicturesIsAnImageShownForItsTime)
{
    std::vector<picture> borders;
    for (unsigned colour = 0; colour < 8; ++colour)
        borders.push_back(drawn(4, colour)); // the screen the same, the border changed
    const std::vector<sequence> cases = {
        {"border changes each picture",
         {{&borders[0], 2},
          {&borders[1], 4},
          {&borders[2], 2},
          {&borders[3], 6},
          {&borders[4], 1},
          {&borders[5], 2},
          {&borders[6], 2},
          {&borders[7], 3}},
         {&borders[0], &borders[1], &borders[2], &borders[3], &borders[4], &borders[5], &borders[6],
          &borders[7]},
         {2, 4, 2, 6, 1, 2, 2, 3}},
        {"runs of equal pictures",
         {{&a, 2, 3}, {&b, 2}, {&a, 4, 2}, {&c, 1}},
         {&a, &b, &a, &c},
         {6, 2, 8, 1}},
        {"two pictures in turn",
         {{&a, 2}, {&b, 2}, {&a, 2}, {&b, 2}, {&a, 2}},
         {&a, &b, &a, &b, &a},
         {2, 2, 2, 2, 2}},
        {"one picture", {{&c, 2}}, {&c}, {2}},
        {"hundredths", {{&a, 1}, {&b, 1}, {&b, 1}, {&c, 1}}, {&a, &b, &c}, {1, 2, 1}},
    };
    for (const sequence &s : cases) {
        SCOPED_TRACE(s.name);
        const fs::path name = work / "movie.gif";
        ASSERT_EQ(writemovie(name, s.steps), "");
        checkmovie(name, s.images, s.delays);
    }
}

TEST_F(Gif, StillPictureIsOneSmallImage)
{
    const picture still = quiet(1);
    ASSERT_EQ(writemovie(work / "once.gif", {{&still, 2}}), "");
    ASSERT_EQ(writemovie(work / "still.gif", {{&still, 2, 1000}}), "");
    checkmovie(work / "still.gif", {&still}, {2000});
    EXPECT_EQ(fs::file_size(work / "still.gif"), fs::file_size(work / "once.gif"));
    EXPECT_LT(fs::file_size(work / "still.gif"), 1024u);
}

// A delay a GIF cannot hold in one image: the image, then images that change
// nothing, each at most 65535 hundredths.
TEST_F(Gif, LongDelaysAreSplit)
{
    const picture still = quiet(3);
    const std::vector<sequence> cases = {
        {"the longest delay", {{&still, 65535}}, {&still}, {65535}},
        {"one more", {{&still, 65536}}, {&still, &still}, {65535, 1}},
        {"added up past it", {{&still, 40000, 2}}, {&still, &still}, {65535, 14465}},
        {"many added up",
         {{&still, 50, 4000}},
         {&still, &still, &still, &still},
         {65535, 65535, 65535, 3395}},
        {"then another picture",
         {{&still, 70000}, {&a, 2}},
         {&still, &still, &a},
         {65535, 4465, 2}},
    };
    for (const sequence &s : cases) {
        SCOPED_TRACE(s.name);
        const fs::path name = work / "long.gif";
        ASSERT_EQ(writemovie(name, s.steps), "");
        checkmovie(name, s.images, s.delays);
        const decoded d = slurp(name);
        for (std::size_t i = 1; i < d.images.size() && s.images[i] == s.images[i - 1]; ++i)
            EXPECT_EQ(d.images[i].w * d.images[i].h, 1) << "image " << i << " changes nothing";
    }
    ASSERT_EQ(writemovie(work / "once.gif", {{&still, 2}}), "");
    ASSERT_EQ(writemovie(work / "long.gif", {{&still, 50, 4000}}), "");
    EXPECT_LT(fs::file_size(work / "long.gif"), fs::file_size(work / "once.gif") + 4 * 30);
}

// Pixels changed in a picture, and the rectangle the next image stores.
struct change {
    const char *name;
    std::vector<std::pair<unsigned, unsigned>> pixels; // x, y
    image stored;
};

TEST_F(Gif, ImagesAfterTheFirstStoreOnlyTheRectangleThatChanged)
{
    std::vector<std::pair<unsigned, unsigned>> cell, line;
    for (unsigned i = 0; i < 64; ++i)
        cell.push_back({borderw + 8 * 5 + i % 8, borderh + 8 * 3 + i / 8});
    for (unsigned x = 0; x < picturew; ++x)
        line.push_back({x, 120});
    const std::vector<change> cases = {
        {"the top left pixel", {{0, 0}}, {0, 0, 1, 1, 2, DISPOSE_DO_NOT}},
        {"the bottom right pixel", {{319, 239}}, {319, 239, 1, 1, 2, DISPOSE_DO_NOT}},
        {"a cell of the screen", cell, {72, 48, 8, 8, 2, DISPOSE_DO_NOT}},
        {"two far pixels", {{10, 200}, {300, 5}}, {10, 5, 291, 196, 2, DISPOSE_DO_NOT}},
        {"a whole line", line, {0, 120, 320, 1, 2, DISPOSE_DO_NOT}},
    };
    for (const change &ch : cases) {
        SCOPED_TRACE(ch.name);
        picture changed = a;
        for (auto [x, y] : ch.pixels) {
            unsigned char &p = changed[std::size_t{y} * picturew + x];
            p = static_cast<unsigned char>((p + 1) &
                                           7); // another colour as shown, bright black too
        }
        const fs::path name = work / "change.gif";
        ASSERT_EQ(writemovie(name, {{&a, 2}, {&changed, 2}, {&a, 2}}), "");
        checkmovie(name, {&a, &changed, &a}, {2, 2, 2});
        const decoded d = slurp(name);
        ASSERT_EQ(d.images.size(), 3u);
        EXPECT_EQ(d.images[1], ch.stored);
        EXPECT_EQ(d.images[2], (image{ch.stored.left, ch.stored.top, ch.stored.w, ch.stored.h, 2,
                                      DISPOSE_DO_NOT}));
    }
}

// Bright black is black: a picture that differs from the one before only in
// it is the same picture.
TEST_F(Gif, BrightBlackIsBlack)
{
    picture black(picturepixels, 0), bright(picturepixels, 0);
    for (std::size_t i = 0; i < picturepixels; i += 3)
        bright[i] = 8;
    ASSERT_EQ(writemovie(work / "black.gif", {{&black, 2}, {&bright, 2}, {&black, 2}}), "");
    checkmovie(work / "black.gif", {&black}, {6});
}

// Two movies written at once, each call in turn: neither holds the other's pictures.
TEST_F(Gif, TwoMoviesAtOnceKeepTheirOwn)
{
    std::FILE *f = std::fopen((work / "one.gif").c_str(), "wb");
    std::FILE *g = std::fopen((work / "two.gif").c_str(), "wb");
    ASSERT_TRUE(f && g);
    const auto one = std::make_unique<gifmovie>(), two = std::make_unique<gifmovie>();
    // Each call goes, or the test fails with its reason.
    const auto goes = [](const result &r) { EXPECT_TRUE(r) << r.message(); };
    goes(one->begin(f));
    goes(two->begin(g));
    for (const picture *p : {&a, &b, &c}) {
        goes(one->add(p->data(), 2));
        goes(two->add(a.data(), 3));
    }
    goes(one->end());
    goes(two->end());
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(std::fclose(g), 0);
    checkmovie(work / "one.gif", {&a, &b, &c}, {2, 2, 2});
    checkmovie(work / "two.gif", {&a}, {9});
}

// A limit on the size of the files this process writes, set for as long as it
// lives, with the signal of a write past it ignored so that the write fails.
class fsizelimit {
  public:
    explicit fsizelimit(rlim_t len)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        oldsignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = len;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0) << std::strerror(errno);
    }
    ~fsizelimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldsignal);
    }
    fsizelimit(const fsizelimit &) = delete;
    fsizelimit &operator=(const fsizelimit &) = delete;

  private:
    rlimit old;
    void (*oldsignal)(int);
};

// Where a movie is written, and what: the call that fails, and the reason it gives.
struct failure {
    const char *name;
    const char *file; // a name, or "" for a file in the test's folder
    rlim_t fsize;     // a file-size limit, or 0
    bool buffered;    // the stream's buffer, or none
    bool busy;        // pictures of busy screens (10 KiB an image), or a quiet one (1 KiB)
    unsigned pictures;
    const char *failsin; // "begin", "add" or "end"
    int error;
};

TEST_F(Gif, WriteFailuresAreReportedNeverSuccess)
{
    std::vector<picture> busy;
    for (unsigned colour = 0; colour < 8; ++colour)
        busy.push_back(drawn(5, colour));
    const picture calm = quiet(2);
    const std::vector<failure> cases = {
        {"a full disk, at the header", "/dev/full", 0, false, false, 1, "begin", ENOSPC},
        {"a full disk, with the pictures", "/dev/full", 0, true, true, 40, "add", ENOSPC},
        {"a full disk, only at the flush", "/dev/full", 0, true, false, 1, "end", ENOSPC},
        {"a limit in the header", "", 20, false, false, 1, "begin", EFBIG},
        {"a limit in the last image", "", 500, true, true, 1, "end", EFBIG},
        {"a limit among the images", "", 20000, true, true, 40, "add", EFBIG},
    };
    for (const failure &fl : cases) {
        SCOPED_TRACE(fl.name);
        const std::string name = *fl.file ? fl.file : (work / "limited.gif").string();
        std::FILE *f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!fl.buffered) {
            ASSERT_EQ(std::setvbuf(f, nullptr, _IONBF, 0), 0);
        }
        {
            std::unique_ptr<fsizelimit> limit;
            if (fl.fsize)
                limit = std::make_unique<fsizelimit>(fl.fsize);
            const auto movie = std::make_unique<gifmovie>();
            result r = movie->begin(f);
            std::string failed = r ? "" : "begin";
            for (unsigned i = 0; failed.empty() && i < fl.pictures; ++i)
                if (!(r = movie->add((fl.busy ? busy[i % 8] : calm).data(), 2)))
                    failed = "add";
            if (failed.empty() && !(r = movie->end()))
                failed = "end";
            EXPECT_EQ(failed, fl.failsin) << "(empty: the movie was written)";
            EXPECT_EQ(r.message(), std::strerror(fl.error));
            const result again = movie->end();
            EXPECT_FALSE(again) << "the movie was ended after its failure";
            EXPECT_EQ(again.message(), r.message());
        }
        std::fclose(f);
    }
}

TEST_F(Gif, RefusesWhatMakesNoGif)
{
    std::FILE *f = std::fopen((work / "none.gif").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // "" for a call that went, else its message.
    const auto told = [](const result &r) { return r ? "" : r.message(); };
    {
        const auto movie = std::make_unique<gifmovie>();
        EXPECT_EQ(told(movie->add(a.data(), 2)), "the GIF was not begun");
    }
    {
        const auto movie = std::make_unique<gifmovie>();
        ASSERT_EQ(told(movie->begin(f)), "");
        EXPECT_EQ(told(movie->end()), "the GIF has no picture");
    }
    {
        const auto movie = std::make_unique<gifmovie>();
        ASSERT_EQ(told(movie->begin(f)), "");
        EXPECT_EQ(told(movie->add(a.data(), 0)),
                  "a picture must be shown for a hundredth of a second at least");
    }
    {
        const auto movie = std::make_unique<gifmovie>();
        ASSERT_EQ(told(movie->begin(f)), "");
        ASSERT_EQ(told(movie->add(a.data(), 2)), "");
        ASSERT_EQ(told(movie->end()), "");
        EXPECT_EQ(told(movie->add(a.data(), 2)), "the GIF was ended before");
        EXPECT_FALSE(movie->begin(f));
    }
    EXPECT_EQ(std::fclose(f), 0);
}

} // namespace
