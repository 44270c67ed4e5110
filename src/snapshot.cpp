// The 48K SNA snapshot: the image buffer, the template copy and the load address.
#include "snapshot.h"

#include <cstring>

unsigned char dataimg[snalen];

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

bool readoffs(const char *text, long *offs)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;

    // Past loadmax the number is refused whatever digits follow, so it
    // stops growing there instead of wrapping round into the range.
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= loadmax)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;

    if (value < loadmin || value > loadmax)
        return false;
    *offs = value - addroffs;
    return true;
}
