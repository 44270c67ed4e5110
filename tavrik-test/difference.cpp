// The pixels of two pictures compared one by one, and their difference drawn.
#include "difference.h"

#include <cstring>

// Both functions go through the pictures pixel by pixel, three bytes at a time, and take a pixel
// as different when any of its bytes is.
picturediff comparepictures(const unsigned char found[picturelen],
                            const unsigned char expected[picturelen])
{
    picturediff d;
    for (std::size_t i = 0; i < picturepixels; ++i)
        if (std::memcmp(found + 3 * i, expected + 3 * i, 3) != 0 && d.pixels++ == 0) {
            // Only the first mismatch finds the count at 0, so later ones leave x and y alone.
            d.x = static_cast<unsigned>(i % picturew);
            d.y = static_cast<unsigned>(i / picturew);
        }
    return d;
}

void drawdifference(const unsigned char found[picturelen], const unsigned char expected[picturelen],
                    unsigned char out[picturelen])
{
    constexpr unsigned char orange[3] = {0xff, 0x80, 0x00};
    for (std::size_t i = 0; i < picturepixels; ++i) {
        const unsigned char *e = expected + 3 * i;
        unsigned char *o = out + 3 * i;
        // The division rounds down: a matching 0xff is drawn as 0x3f.
        if (std::memcmp(found + 3 * i, e, 3) != 0)
            std::memcpy(o, orange, 3);
        else
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<unsigned char>(e[c] / 4);
    }
}
