// Pixels read straight from the bitmap and attributes; text by matching each cell with the font.
#include "screen.h"

#include <cstring>
#include <initializer_list>

#include "spectrum.h"
#include "sysvars.h"
#include "ula.h"

namespace {

constexpr unsigned flashbit = 0x80, brightbit = 0x40;
constexpr unsigned plain = 0xc0, bright = 0xff; // Fuse's colour components

constexpr unsigned romfont = 15360; // CHARS for the ROM's font
constexpr unsigned firstchar = 32, lastchar = 127;
constexpr unsigned poundchar = 96, copyrightchar = 127; // the Spectrum's own at these codes
constexpr unsigned blocks = 16; // the ROM's block graphics, codes 128 to 143

// The bitmap of block graphic 128 + code: bit 0 of code the top right
// quadrant, 1 the top left, 2 the bottom right, 3 the bottom left.
unsigned char blockrow(unsigned code, unsigned row)
{
    const unsigned quads = row < 4 ? code : code >> 2;
    return static_cast<unsigned char>((quads & 1 ? 0x0f : 0) | (quads & 2 ? 0xf0 : 0));
}

// What the characters that are not plain ASCII print as, in UTF-8. (The
// blocks of no quadrant and of all four are blank cells, which are spaces.)
const char *const pound = "\u00a3", *const copyright = "\u00a9";
const char *const blockglyph[blocks] = {
    " ",      "\u259d", "\u2598", "\u2580", "\u2597", "\u2590", "\u259a", "\u259c",
    "\u2596", "\u259e", "\u258c", "\u259b", "\u2584", "\u259f", "\u2599", "\u2588",
};

bool matches(const unsigned char cell[8], const unsigned char glyph[8], bool inverted)
{
    const unsigned flip = inverted ? 0xff : 0;
    for (unsigned i = 0; i < 8; ++i)
        if (cell[i] != (glyph[i] ^ flip))
            return false;
    return true;
}

// What the cell prints as: a character of the font, drawn or inverted, a
// block graphic (whose inverse is another one, so never inverted), a space or '?'.
const char *celltext(const unsigned char cell[8], const unsigned char *mem, unsigned font,
                     char ascii[2])
{
    bool blank = true;
    for (unsigned i = 0; i < 8; ++i)
        blank = blank && cell[i] == cell[0];
    if (blank && (cell[0] == 0 || cell[0] == 0xff))
        return " ";
    unsigned char glyph[8];
    for (bool inverted : {false, true})
        for (unsigned c = firstchar; c <= lastchar; ++c) {
            for (unsigned i = 0; i < 8; ++i)
                glyph[i] = mem[(font + 8 * c + i) & 0xffffu]; // read as the Z80 reads, wrapped
            if (!matches(cell, glyph, inverted))
                continue;
            if (c == poundchar)
                return pound;
            if (c == copyrightchar)
                return copyright;
            ascii[0] = static_cast<char>(c);
            ascii[1] = 0;
            return ascii;
        }
    for (unsigned code = 0; code < blocks; ++code) {
        for (unsigned i = 0; i < 8; ++i)
            glyph[i] = blockrow(code, i);
        if (matches(cell, glyph, false))
            return blockglyph[code];
    }
    return "?";
}

} // namespace

unsigned screenattr(const unsigned char *mem, unsigned x, unsigned y)
{
    return mem[attrbyte(x, y)];
}

unsigned screenpixel(const unsigned char *mem, unsigned x, unsigned y, bool flashinverted)
{
    const unsigned attr = screenattr(mem, x, y);
    bool ink = mem[bitmapbyte(x, y)] & 0x80 >> (x & 7);
    if (attr & flashbit && flashinverted)
        ink = !ink;
    return (ink ? attr & 7 : attr >> 3 & 7) | (attr & brightbit ? 8 : 0);
}

rgb fusecolour(unsigned c)
{
    const unsigned char v = c & 8 ? bright : plain;
    return {static_cast<unsigned char>(c & 2 ? v : 0), static_cast<unsigned char>(c & 4 ? v : 0),
            static_cast<unsigned char>(c & 1 ? v : 0)};
}

bool flashinverted(unsigned long frames)
{
    return frames / flashframes & 1;
}

void picturecolours(const unsigned char *mem, unsigned border, bool inverted,
                    unsigned char colours[picturepixels])
{
    unsigned char *p = colours;
    for (unsigned y = 0; y < pictureh; ++y)
        for (unsigned x = 0; x < picturew; ++x) {
            const bool inscreen =
                x >= borderw && x < borderw + screenw && y >= borderh && y < borderh + screenh;
            *p++ = static_cast<unsigned char>(
                inscreen ? screenpixel(mem, x - borderw, y - borderh, inverted) : border & 7);
        }
}

namespace {

constexpr unsigned blockcols = picturew / 8; // the picture's blocks of 8 pixels a row
constexpr unsigned bordercols = borderw / 8;

// The T-state of the machine's frame at which the beam draws the block of 8
// pixels at column block of row y: the ULA's, from INT.
constexpr long beamat(unsigned y, unsigned block)
{
    return intat + blocktime(y, block);
}

// Undoes the changes c: the screen and border (its byte screenlen) as they
// stood before the first.
void undo(unsigned char screen[screenlen + 1], const framechanges &c)
{
    for (std::size_t i = c.n; i-- > 0;)
        screen[c.change[i].at] = c.change[i].was;
}

// What the beam met in a frame that made the changes c and ended with
// screen: each block has the values that stood before its beamat, the
// values of the earliest change from then on before it was made.
void meet(const unsigned char screen[screenlen + 1], const framechanges &c, beamview &v)
{
    for (unsigned y = 0; y < screenh; ++y)
        for (unsigned x = 0; x < textcols; ++x) {
            v.bits[y][x] = screen[bitmapbyte(x * 8, y) - screenstart];
            v.attrs[y][x] = screen[attraddr - screenstart + y / 8 * textcols + x];
        }
    for (std::size_t i = c.n; i-- > 0;) {
        const screenchange &ch = c.change[i];
        if (ch.at >= attraddr - screenstart && ch.at < screenlen) {
            const unsigned cell = ch.at - (attraddr - screenstart);
            const unsigned x = cell % textcols, top = cell / textcols * 8;
            for (unsigned y = top; y < top + 8; ++y)
                if (beamat(borderh + y, bordercols + x) <= ch.t)
                    v.attrs[y][x] = ch.was;
        } else if (ch.at < attraddr - screenstart) {
            // The bitmap byte's place: the inverse of bitmapbyte.
            const unsigned a = ch.at;
            const unsigned y = (a >> 5 & 0xc0) | (a >> 8 & 7) | (a >> 2 & 0x38), x = a & 31;
            if (beamat(borderh + y, bordercols + x) <= ch.t)
                v.bits[y][x] = ch.was;
        }
    }
    // The border's changes in their order, against the blocks in theirs.
    std::size_t next = 0;
    for (unsigned y = 0; y < pictureh; ++y)
        for (unsigned b = 0; b < blockcols; ++b) {
            const long t = beamat(y, b);
            while (next < c.n && (c.change[next].at != screenlen || c.change[next].t < t))
                ++next;
            v.border[y][b] = next < c.n ? c.change[next].was : screen[screenlen];
        }
}

// Draws the blocks of v that the beam draws before T-state upto.
void draw(const beamview &v, long upto, bool inverted, unsigned char colours[picturepixels])
{
    for (unsigned y = 0; y < pictureh; ++y)
        for (unsigned b = 0; b < blockcols; ++b) {
            if (beamat(y, b) >= upto)
                return;
            unsigned char *p = colours + std::size_t{y} * picturew + b * 8;
            const unsigned sy = y - borderh, sx = b - bordercols;
            if (y < borderh || sy >= screenh || b < bordercols || sx >= textcols) {
                std::memset(p, v.border[y][b] & 7, 8);
                continue;
            }
            const unsigned attr = v.attrs[sy][sx], bits = v.bits[sy][sx];
            const unsigned lit = attr & brightbit ? 8 : 0;
            const bool swap = attr & flashbit && inverted;
            for (unsigned i = 0; i < 8; ++i) {
                const bool ink = (bits & 0x80 >> i) != 0;
                p[i] = static_cast<unsigned char>((ink != swap ? attr & 7 : attr >> 3 & 7) | lit);
            }
        }
}

// The number of the last whole frame, the first counting 0 (0 too before
// one has ended): flashinverted of it is the phase that frame was drawn in.
unsigned long lastframe(const spectrum &zx)
{
    return zx.frames() > 0 ? zx.frames() - 1 : 0;
}

} // namespace

bool flashinverted(const spectrum &zx)
{
    return flashinverted(zx.framestart() ? lastframe(zx) : zx.frames());
}

void heldpicture(const spectrum &zx, unsigned char colours[picturepixels])
{
    picturecolours(zx.mem, zx.border, flashinverted(zx), colours);
}

const unsigned char *camera::held(const spectrum &zx)
{
    heldpicture(zx, picture);
    return picture;
}

const unsigned char *camera::colours(const spectrum &zx)
{
    if (zx.stopped()) // every frame from now on shows the memory as it stands
        return held(zx);
    const auto now = [this, &zx] { // the screen and border as they stand
        std::memcpy(screen, zx.mem + screenstart, screenlen);
        screen[screenlen] = static_cast<unsigned char>(zx.border);
    };
    // The blocks the beam has drawn in this frame, over the last frame's.
    now();
    undo(screen, zx.changesnow());
    meet(screen, zx.changesbefore(), view);
    draw(view, framemax, flashinverted(lastframe(zx)), picture);
    now();
    meet(screen, zx.changesnow(), view);
    draw(view, zx.tstate() + 1, flashinverted(zx.frames()), picture);
    return picture;
}

void camera::rgb(const spectrum &zx, unsigned char out[picturelen])
{
    rgbpicture(colours(zx), out);
}

void rgbpicture(const unsigned char colours[picturepixels], unsigned char out[picturelen])
{
    for (std::size_t i = 0; i < picturepixels; ++i) {
        const rgb c = fusecolour(colours[i]);
        out[3 * i] = c.r;
        out[3 * i + 1] = c.g;
        out[3 * i + 2] = c.b;
    }
}

std::size_t screentext(const unsigned char *mem, char text[textmax])
{
    const unsigned chars = mem[svchars] | unsigned{mem[svchars + 1]} << 8;
    const unsigned font = chars != 0 ? chars : romfont;
    std::size_t n = 0;
    for (unsigned row = 0; row < textrows; ++row) {
        std::size_t end = n; // the line's end, trailing blanks left out
        for (unsigned col = 0; col < textcols; ++col) {
            unsigned char cell[8];
            for (unsigned i = 0; i < 8; ++i)
                cell[i] = mem[bitmapbyte(col * 8, row * 8 + i)];
            char ascii[2];
            const char *t = celltext(cell, mem, font, ascii);
            const std::size_t len = std::strlen(t);
            std::memcpy(text + n, t, len);
            n += len;
            if (std::strcmp(t, " ") != 0)
                end = n;
        }
        n = end;
        text[n++] = '\n';
    }
    return n;
}
