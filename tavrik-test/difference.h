// The screen compared with an expected picture: the pixels counted, their difference drawn.
#ifndef TAVRIK_TEST_DIFFERENCE_H
#define TAVRIK_TEST_DIFFERENCE_H

#include <cstddef>

#include "screen.h"

// The pixels where found differs from expected, and the first of them (its
// x and y) when any does.
struct picturediff {
    std::size_t pixels = 0;
    unsigned x = 0, y = 0;
};
picturediff comparepictures(const unsigned char found[picturelen],
                            const unsigned char expected[picturelen]);

// The difference as a picture: the expected one dimmed to a quarter, and
// every pixel where found differs in orange, a colour no Spectrum shows.
void drawdifference(const unsigned char found[picturelen], const unsigned char expected[picturelen],
                    unsigned char out[picturelen]);

#endif
