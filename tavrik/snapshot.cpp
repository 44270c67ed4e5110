// The template copied through a buffer of one snapshot; the load address made an offset.
#include "snapshot.h"

#include <cstring>

#include "decimal.h"

namespace {
unsigned char dataimg[snalen];
}

iostatus copyimg(std::FILE *fileimg, std::FILE *fileout)
{
    std::size_t n = std::fread(dataimg, 1, sizeof dataimg, fileimg);
    if (std::ferror(fileimg))
        return iostatus::readerr;
    std::memset(dataimg + n, 0, sizeof dataimg - n);
    if (std::fwrite(dataimg, 1, sizeof dataimg, fileout) != sizeof dataimg)
        return iostatus::writeerr;
    return iostatus::ok;
}

bool loadoffset(const char *text, long *offs)
{
    const long value = readdecimal(text);
    if (value < loadmin || value > loadmax)
        return false;
    *offs = value - addroffs;
    return true;
}
