// The Spectrum's screen as the ULA shows it: its pixels, its picture with the border, its text.
#ifndef TAVRIK_SCREEN_H
#define TAVRIK_SCREEN_H

#include <cstddef>

class spectrum;

// The screen in memory, a 256 x 192 bitmap and its colours:
//
//   address  length  contents
//   16384      6144  the bitmap, a bit a pixel, its rows in the ULA's order
//   22528       768  one colour attribute for each 8 x 8 cell, 24 rows of 32
//                    (bits 0-2 ink, 3-5 paper, 6 bright, 7 flash)
//   23296            the end of the screen
constexpr unsigned screenw = 256, screenh = 192;
constexpr unsigned screenstart = 16384, screenlen = 6912;
constexpr unsigned bitmapaddr = screenstart, attraddr = 22528, attrlen = 768;
constexpr unsigned textcols = screenw / 8, textrows = screenh / 8; // the 8 x 8 cells

// The addresses of the bitmap byte that holds pixel x, y (its rows in the
// ULA's order) and of its cell's attribute.
constexpr unsigned bitmapbyte(unsigned x, unsigned y)
{
    return bitmapaddr | (y & 0xc0) << 5 | (y & 7) << 8 | (y & 0x38) << 2 | x >> 3;
}
constexpr unsigned attrbyte(unsigned x, unsigned y)
{
    return attraddr + y / 8 * textcols + x / 8;
}

unsigned screenattr(const unsigned char *mem, unsigned x, unsigned y);

// The colour the ULA shows for pixel x, y: 0 to 7, plus 8 when bright. In a
// flash cell, ink and paper change places while flashinverted.
unsigned screenpixel(const unsigned char *mem, unsigned x, unsigned y, bool flashinverted = false);

// A colour as Fuse shows it: each of its components 0xc0, or 0xff when bright.
struct rgb {
    unsigned char r, g, b;
    bool operator==(const rgb &o) const
    {
        return r == o.r && g == o.g && b == o.b;
    }
};
rgb fusecolour(unsigned colour);

// The ULA swaps a flash cell's ink and paper every 16 frames; flashinverted
// is true in the swapped phase after frames frames (zx.frames()).
constexpr unsigned long flashframes = 16;
bool flashinverted(unsigned long frames);

// The phase of the frame zx's last instruction ran in, which a picture of
// memory as it stands shows: the frame that runs, or, at a frame's start,
// the last whole one, which that instruction ran past the end of.
bool flashinverted(const spectrum &zx);

// The whole picture as Fuse shows it: the screen in a border of the border
// colour, 32 pixels at its left and right and 24 above and below.
constexpr unsigned picturew = 320, pictureh = 240, borderw = 32, borderh = 24;
constexpr std::size_t picturepixels = std::size_t{picturew} * pictureh;
constexpr std::size_t picturelen = picturepixels * 3;

// The picture's colours as screenpixel gives them, rows from the top.
void picturecolours(const unsigned char *mem, unsigned border, bool flashinverted,
                    unsigned char colours[picturepixels]);

// A picture's colours, as picturecolours gives them, in Fuse's: red, green
// and blue bytes a pixel.
void rgbpicture(const unsigned char colours[picturepixels], unsigned char out[picturelen]);

// The bitmap bytes, attributes and border colour of a frame as the beam met
// them, block by block of 8 pixels: in the screen's blocks, the bitmap byte
// and the attribute (one a line of its cell) drawn there; elsewhere the
// border.
struct beamview {
    unsigned char bits[screenh][textcols], attrs[screenh][textcols];
    unsigned char border[pictureh][picturew / 8];
};

// The screen and the border as zx's memory holds them now, in the FLASH
// phase of the frame a screen shows at this moment: the last whole one at a
// frame's start, else the one that runs. It is what the beam draws from
// here on while nothing changes, though it may not have drawn it yet.
void heldpicture(const spectrum &zx, unsigned char colours[picturepixels]);

// Takes the picture of a machine as the beam has drawn it, or as its memory
// holds it, one picture at a time, in rooms of its own (100 KiB: keep it
// off small stacks).
class camera {
  public:
    // The picture of zx as the beam has drawn it, in colours as
    // picturecolours gives them: the frame that runs where the beam has
    // come, the last one below; once zx has stopped for good, the picture
    // heldpicture gives. It stands in the camera until the next.
    const unsigned char *colours(const spectrum &zx);

    // The picture heldpicture gives, standing in the camera until the next.
    const unsigned char *held(const spectrum &zx);

    // The same picture in Fuse's colours, into out.
    void rgb(const spectrum &zx, unsigned char out[picturelen]);

  private:
    unsigned char screen[screenlen + 1]; // the screen, and the border after it, as they stood
    beamview view;
    unsigned char picture[picturepixels];
};

// The screen as textrows lines of UTF-8, trailing blanks left out. A cell's
// bitmap is matched with characters 32 to 127 of the font at CHARS (the
// ROM's where CHARS is 0), drawn or inverted, and with the ROM's block
// graphics, which are Unicode's quadrant blocks; 96 and 127 are the pound
// and copyright signs, a cell that matches nothing is '?'.
constexpr std::size_t textmax = textrows * (textcols * 3 + 1); // 3 bytes at most a cell
std::size_t screentext(const unsigned char *mem, char text[textmax]);

#endif
