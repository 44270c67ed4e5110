// The 48K SNA snapshot: the image buffer, the template copy and the load address.
#include "snapshot.h"

#include <cstring>

#include "decimal.h"

unsigned char dataimg[snalen]; // the image buffer: one snapshot, template to output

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
