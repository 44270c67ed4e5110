// Copies the object through one fixed block.
#include "layin.h"

namespace {
// Large enough that a big object moves in few system calls (1 MiB measured
// faster than 256 KiB, as fast as larger blocks), fixed so that memory does
// not grow with the object. Only the part a read fills is ever touched.
constexpr std::size_t blocklen = 1024 * 1024;
unsigned char block[blocklen];
} // namespace

iostatus layin(std::FILE *fileobj, std::FILE *fileout)
{
    for (;;) {
        std::size_t n = std::fread(block, 1, blocklen, fileobj);
        if (std::fwrite(block, 1, n, fileout) != n)
            return iostatus::writeerr;
        if (n < blocklen)
            return std::ferror(fileobj) ? iostatus::readerr : iostatus::ok;
    }
}
