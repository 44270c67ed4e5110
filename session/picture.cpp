// libpng writing into a fixed room, its errors caught by a longjmp out of a frame of their own;
// its simplified reader, which turns any PNG into 8-bit RGB.
#include "picture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "filekind.h"

namespace {

struct sink {
    unsigned char *at;
    std::size_t room, len;
};

void put(png_structp png, png_bytep data, png_size_t len)
{
    sink *s = static_cast<sink *>(png_get_io_ptr(png));
    if (len > s->room - s->len)
        png_error(png, "no room");
    std::memcpy(s->at + s->len, data, len);
    s->len += len;
}

void flush(png_structp) {}

// libpng's errors end the encoding by a longjmp to the setjmp in encode;
// neither they nor its warnings are shown, as the result tells.
[[noreturn]] void error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warn(png_structp, png_const_charp) {}

// The encoding itself, in a frame that holds nothing to destroy, for
// libpng's longjmp to leave.
bool encode(png_structp png, png_infop info, const unsigned char *rgb, unsigned w, unsigned h,
            sink *s)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, s, put, flush);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < h; ++y)
        png_write_row(png, rgb + std::size_t{y} * w * 3);
    png_write_end(png, info);
    return true;
}

// The largest PNG file read: a picture of 320 x 240 stored without
// compression is 231 KB, and one with text chunks or another colour type
// little more.
constexpr std::size_t pngmost = 4 * 1024 * 1024;
unsigned char file[pngmost];

} // namespace

std::size_t encodepng(const unsigned char *rgb, unsigned w, unsigned h, unsigned char *out,
                      std::size_t room)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error, warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    sink s = {out, room, 0};
    const bool done = info && encode(png, info, rgb, w, h, &s);
    png_destroy_write_struct(&png, &info);
    return done ? s.len : 0;
}

result readpicture(const char *name, unsigned char rgb[picturelen])
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return result::failed(std::strerror(errno), name);
    struct stat st;
    std::size_t len = 0;
    std::string refused = fstat(fileno(f), &st) != 0 ? std::strerror(errno) : notafile(st.st_mode);
    if (refused.empty()) {
        len = std::fread(file, 1, sizeof file, f);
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
    if (image.width != picturew || image.height != pictureh) {
        const result r = result::failed(
            "the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                ", and the screen's, as tavrik-run --png makes it, "
                "is " +
                std::to_string(picturew) + " x " + std::to_string(pictureh),
            name);
        png_image_free(&image);
        return r;
    }
    image.format = PNG_FORMAT_RGB;
    if (!png_image_finish_read(&image, nullptr, rgb, 0, nullptr)) {
        const result r =
            result::failed(std::string("libpng cannot read it: ") + image.message, name);
        png_image_free(&image);
        return r;
    }
    return {};
}
