// libpng writing into a fixed room, its errors caught by a longjmp out of a frame of their own.
#include "pngfile.h"

#include <png.h>

#include <cstring>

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
