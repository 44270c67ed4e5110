// Images of the rectangle that changed, the rest transparent, each written once its time is known.
#include "gifmovie.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned colourcount = 16, colourbits = 4;
constexpr std::uint32_t maxdelay = 65535; // a GIF's delay is 16 bits of hundredths

// Bright black shows as black, so its number is free for the pixels an image
// leaves as they were: transparent, they keep the picture before. Runs of
// them cost giflib's LZW a fraction of the pixels' own colours, in time and
// in bytes, and the code size stays 4 bits.
constexpr unsigned char brightblack = 8, unchanged = brightblack;

unsigned char shade(unsigned char c)
{
    c &= colourcount - 1;
    return c == brightblack ? 0 : c;
}

const unsigned char *row(const unsigned char *picture, unsigned y)
{
    return picture + std::size_t{y} * picturew;
}

struct rect {
    unsigned left, top, w, h;
};

// The bounding rectangle of the pixels in which a and b differ; false when they are equal.
bool changed(const unsigned char *a, const unsigned char *b, rect *r)
{
    unsigned top = 0, bottom = pictureh;
    while (top < bottom && std::memcmp(row(a, top), row(b, top), picturew) == 0)
        ++top;
    if (top == bottom)
        return false;
    while (std::memcmp(row(a, bottom - 1), row(b, bottom - 1), picturew) == 0)
        --bottom;
    unsigned left = picturew, right = 0; // right: one past the last column that differs
    for (unsigned y = top; y < bottom; ++y) {
        const unsigned char *p = row(a, y), *q = row(b, y);
        for (unsigned x = 0; x < left; ++x)
            if (p[x] != q[x]) {
                left = x;
                break;
            }
        for (unsigned x = picturew; x > right; --x)
            if (p[x - 1] != q[x - 1]) {
                right = x;
                break;
            }
    }
    *r = {left, top, right - left, bottom - top};
    return true;
}

} // namespace

gifmovie::~gifmovie()
{
    close();
}

int gifmovie::output(GifFileType *gif, const unsigned char *data, int len)
{
    gifmovie *m = static_cast<gifmovie *>(gif->UserData);
    // Closed after an error, or never ended: giflib's last byte goes nowhere.
    if (!m->file || len <= 0)
        return len;
    errno = 0;
    const std::size_t n = std::fwrite(data, 1, static_cast<std::size_t>(len), m->file);
    if (n != static_cast<std::size_t>(len) && m->writeerror == 0)
        m->writeerror = errno != 0 ? errno : EIO;
    return static_cast<int>(n);
}

// Frees giflib's state without writing more.
void gifmovie::close()
{
    if (!gif)
        return;
    file = nullptr;
    int ignored;
    EGifCloseFile(gif, &ignored);
    gif = nullptr;
}

result gifmovie::fail(const std::string &reason)
{
    if (error.empty())
        error = reason;
    close();
    return result::failed(error);
}

// A write's own reason comes first: giflib only knows that a write failed.
result gifmovie::giffail(int code)
{
    if (writeerror != 0)
        return fail(std::strerror(writeerror));
    const char *s = GifErrorString(code);
    return fail(std::string("giflib: ") + (s ? s : "unknown error"));
}

result gifmovie::begin(std::FILE *out)
{
    if (!error.empty())
        return fail(error);
    if (gif || ended)
        return fail("the GIF was begun before");
    int code = 0;
    gif = EGifOpen(this, output, &code);
    if (!gif)
        return giffail(code);
    file = out;

    GifColorType colours[colourcount];
    for (unsigned c = 0; c < colourcount; ++c) {
        const rgb fuse = fusecolour(c);
        colours[c] = {fuse.r, fuse.g, fuse.b};
    }
    ColorMapObject palette = {colourcount, colourbits, false, colours};
    // Netscape's application block, which every viewer reads as the loop
    // count: 0, for ever.
    const unsigned char loop[] = {1, 0, 0};
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, picturew, pictureh, 8, 0, &palette) == GIF_ERROR ||
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return giffail(gif->Error);
    return {};
}

// Writes next, shown for hundredths, as the rectangle that differs from
// shown, which stays in place around it and through its transparent pixels:
// a small change costs a few bytes. The first image is the whole picture;
// one where nothing differs is a pixel, as an image must have one.
result gifmovie::put(std::uint32_t hundredths)
{
    rect r = {0, 0, picturew, pictureh};
    if (written && !changed(next, shown, &r))
        r = {0, 0, 1, 1};

    GraphicsControlBlock gcb = {};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(hundredths);
    gcb.TransparentColor = written ? unchanged : NO_TRANSPARENT_COLOR;
    GifByteType control[4];
    const std::size_t len = EGifGCBToExtension(&gcb, control);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), control) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif, static_cast<int>(r.left), static_cast<int>(r.top),
                         static_cast<int>(r.w), static_cast<int>(r.h), false, nullptr) == GIF_ERROR)
        return giffail(gif->Error);
    for (unsigned y = r.top; y < r.top + r.h; ++y) {
        unsigned char line[picturew];
        unsigned char *now = next + std::size_t{y} * picturew + r.left;
        unsigned char *was = shown + std::size_t{y} * picturew + r.left;
        for (unsigned x = 0; x < r.w; ++x)
            line[x] = written && now[x] == was[x] ? unchanged : now[x];
        if (EGifPutLine(gif, line, static_cast<int>(r.w)) == GIF_ERROR)
            return giffail(gif->Error);
        std::memcpy(was, now, r.w);
    }
    written = true;
    return {};
}

// Adds hundredths to next's time, writing it whenever the time passes a GIF's longest.
result gifmovie::lengthen(std::uint64_t hundredths)
{
    delay += hundredths;
    for (; delay > maxdelay; delay -= maxdelay)
        if (const result r = put(maxdelay); !r)
            return r;
    return {};
}

// Whether the movie takes more: begun, not ended, no error yet.
result gifmovie::going()
{
    if (!error.empty())
        return fail(error);
    if (!gif)
        return fail(ended ? "the GIF was ended before" : "the GIF was not begun");
    return {};
}

result gifmovie::add(const unsigned char *colours, unsigned hundredths)
{
    if (const result r = going(); !r)
        return r;
    if (hundredths == 0)
        return fail("a picture must be shown for a hundredth of a second at least");
    bool same = pending;
    for (std::size_t i = 0; same && i < picturepixels; i += picturew) {
        unsigned char d = 0;
        for (std::size_t x = i; x < i + picturew; ++x)
            d |= static_cast<unsigned char>(shade(colours[x]) ^ next[x]);
        same = d == 0;
    }
    if (!same) {
        if (pending)
            if (const result r = put(static_cast<std::uint32_t>(delay)); !r)
                return r;
        for (std::size_t i = 0; i < picturepixels; ++i)
            next[i] = shade(colours[i]);
        pending = true;
        delay = 0;
    }
    return lengthen(hundredths);
}

result gifmovie::add(const spectrum &zx, unsigned hundredths)
{
    return add(cam.colours(zx), hundredths);
}

result gifmovie::end()
{
    if (const result r = going(); !r)
        return r;
    if (!pending)
        return fail("the GIF has no picture");
    if (const result r = put(static_cast<std::uint32_t>(delay)); !r)
        return r;
    std::FILE *out = file;
    int code = 0;
    // giflib writes the GIF's last byte here, and does not check the write.
    const int closed = EGifCloseFile(gif, &code);
    gif = nullptr;
    ended = true;
    if (closed == GIF_ERROR || writeerror != 0)
        return giffail(code);
    if (std::fflush(out) != 0)
        return fail(std::strerror(errno));
    return {};
}
