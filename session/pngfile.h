// A picture encoded as a PNG file in memory, through libpng.
#ifndef TAVRIK_PNGFILE_H
#define TAVRIK_PNGFILE_H

#include <cstddef>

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

#endif
