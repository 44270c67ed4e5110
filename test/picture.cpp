// libpng's simplified reader, which turns any PNG into 8-bit RGB, and the pixels compared one by
// one.
#include "picture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "filekind.h"

namespace {

// The largest PNG file read: a picture of 320 x 240 stored without
// compression is 231 KB, and one with text chunks or another colour type
// little more.
constexpr std::size_t pngmost = 4 * 1024 * 1024;
// One buffer for all calls, overwritten by each, so two pictures cannot be read at the same time.
// Being static, it keeps 4 MiB off the stack.
unsigned char file[pngmost];

} // namespace

result readpicture(const char *name, unsigned char rgb[picturelen])
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return result::failed(std::strerror(errno), name);
    struct stat st;
    std::size_t len = 0;
    // Asked of the open file, so the check and the read concern the same one. From here on a
    // failure only fills refused, so that each path reaches the fclose below and the first reason
    // is the one told.
    std::string refused = fstat(fileno(f), &st) != 0 ? std::strerror(errno) : notafile(st.st_mode);
    if (refused.empty()) {
        len = std::fread(file, 1, sizeof file, f);
        // A full buffer cannot tell a file that just fits from a longer one, so exactly 4 MiB is
        // refused too.
        if (len == sizeof file)
            refused = "it is larger than " + std::to_string(pngmost >> 20) +
                      " MiB, which no picture of 320 x 240 is";
        else if (std::ferror(f))
            refused = std::strerror(errno);
    }
    if (std::fclose(f) != 0 && refused.empty())
        refused = std::strerror(errno);
    if (!refused.empty())
        return result::failed(refused, name);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file, len))
        return result::failed(std::string("libpng cannot read it: ") + image.message, name);
    // Checked before the pixels are decoded: png_image_finish_read is not told how long rgb is,
    // and a larger picture would be written past its end.
    if (image.width != picturew || image.height != pictureh) {
        const result r = result::failed(
            "the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                ", and the screen's, as tavrik-run --png makes it, "
                "is " +
                std::to_string(picturew) + " x " + std::to_string(pictureh),
            name);
        // Leaving between the begin and the finish, the reader's memory has to be released here.
        png_image_free(&image);
        return r;
    }
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows packed without padding, as the comparison expects.
    if (!png_image_finish_read(&image, nullptr, rgb, 0, nullptr)) {
        const result r =
            result::failed(std::string("libpng cannot read it: ") + image.message, name);
        png_image_free(&image);
        return r;
    }
    return {};
}

picturediff comparepictures(const unsigned char found[picturelen],
                            const unsigned char expected[picturelen])
{
    picturediff d;
    // Counts the pixels that differ and notes the first, row by row from the top. At 320 a row,
    // pixel 645 is x 5, y 2. With no difference the place is not set here.
    for (std::size_t i = 0; i < picturepixels; ++i)
        if (std::memcmp(found + 3 * i, expected + 3 * i, 3) != 0 && d.pixels++ == 0) {
            d.x = static_cast<unsigned>(i % picturew);
            d.y = static_cast<unsigned>(i / picturew);
        }
    return d;
}

void rgbpicture(const unsigned char colours[picturepixels], unsigned char out[picturelen])
{
    for (std::size_t i = 0; i < picturepixels; ++i) {
        // Each colour number becomes three bytes in the order readpicture() yields, so the two can
        // be compared.
        const rgb c = fusecolour(colours[i]);
        out[3 * i] = c.r;
        out[3 * i + 1] = c.g;
        out[3 * i + 2] = c.b;
    }
}

void drawdifference(const unsigned char found[picturelen], const unsigned char expected[picturelen],
                    unsigned char out[picturelen])
{
    constexpr unsigned char orange[3] = {0xff, 0x80, 0x00};
    // Pixels that differ turn orange; the rest show the expected picture at a quarter of its
    // brightness, 255 becoming 63, so the orange stands out.
    for (std::size_t i = 0; i < picturepixels; ++i) {
        const unsigned char *e = expected + 3 * i;
        unsigned char *o = out + 3 * i;
        if (std::memcmp(found + 3 * i, e, 3) != 0)
            std::memcpy(o, orange, 3);
        else
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<unsigned char>(e[c] / 4);
    }
}
