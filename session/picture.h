// The screen's picture as a PNG file, through libpng: encoded in memory, and read from a file.
#ifndef TAVRIK_PICTURE_H
#define TAVRIK_PICTURE_H

#include <cstddef>

#include "result.h"
#include "screen.h"

// Encodes the w x h picture rgb (3 bytes a pixel, red first, rows from the
// top) as an 8-bit RGB PNG into the room bytes at out. Yields the PNG's
// length, or 0 when libpng fails or the room is too small.
std::size_t encodepng(const unsigned char *rgb, unsigned w, unsigned h, unsigned char *out,
                      std::size_t room);

// Room that always holds the PNG of a w x h picture: its rows stored
// without compression, a filter byte each (deflate adds 5 bytes to each
// stored block of up to 65535), the chunks libpng cuts them into (12 bytes
// each, one for every 8192 bytes at least) and the file's signature, header
// and end, with a margin.
constexpr std::size_t pngroom(unsigned w, unsigned h)
{
    const std::size_t raw = std::size_t{h} * (1 + std::size_t{w} * 3);
    return raw + raw / 65535 * 5 + raw / 8192 * 12 + 1024;
}

// Reads the PNG file name, of any colour type libpng reads, as the
// picturew x pictureh picture tavrik-run --png makes: red, green and blue
// bytes a pixel. Fails naming the file, with the system's reason, libpng's,
// or the picture's size when it is not that.
result readpicture(const char *name, unsigned char rgb[picturelen]);

#endif
