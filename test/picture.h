// The screen compared with an expected picture: the PNG read, the pixels counted, their difference
// drawn.
#ifndef TAVRIK_TEST_PICTURE_H
#define TAVRIK_TEST_PICTURE_H

#include <cstddef>

#include "result.h"
#include "screen.h"

// Reads the PNG file name, of any colour type libpng reads, as the
// picturew x pictureh picture tavrik-run --png makes: red, green and blue
// bytes a pixel. Fails naming the file, with the system's reason, libpng's,
// or the picture's size when it is not that.
result readpicture(const char *name, unsigned char rgb[picturelen]);

// The pixels where found differs from expected, and the first of them (its
// x and y) when any does.
struct picturediff {
    std::size_t pixels = 0;
    unsigned x = 0, y = 0;
};
picturediff comparepictures(const unsigned char found[picturelen],
                            const unsigned char expected[picturelen]);

// The colours of a picture, as picturecolours gives them, in Fuse's: red,
// green and blue bytes a pixel, as tavrik-run --png makes them.
void rgbpicture(const unsigned char colours[picturepixels], unsigned char out[picturelen]);

// The difference as a picture: the expected one dimmed to a quarter, and
// every pixel where found differs in orange, a colour no Spectrum shows.
void drawdifference(const unsigned char found[picturelen], const unsigned char expected[picturelen],
                    unsigned char out[picturelen]);

#endif
