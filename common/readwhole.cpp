// The file's kind and size checked with stat, then read to one byte past its size.
#include "readwhole.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "filekind.h"

namespace {

std::string wrongsize(const char *kind, std::size_t len, const std::string &has)
{
    return std::string("a ") + kind + " is " + std::to_string(len) + " bytes, and this file has " +
           has;
}

// The size of the regular file name into *size, or why it cannot be read:
// only a regular file is, for a named pipe would wait for a writer and a
// device could be endless.
std::string regularsize(const char *name, std::size_t *size)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return std::strerror(errno);
    if (kindof(st.st_mode))
        return notafile(st.st_mode);
    *size = static_cast<std::size_t>(st.st_size);
    return "";
}

// Reads len bytes of the file name into data, and fails when it holds
// another number of bytes by now.
result readlen(const char *name, unsigned char *data, std::size_t len)
{
    // Opened without waiting, should a named pipe have taken the file's place.
    const int fd = open(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return result::failed(std::strerror(errno), name);
    std::FILE *f = fdopen(fd, "rb");
    if (!f) {
        const result r = result::failed(std::strerror(errno), name);
        close(fd);
        return r;
    }
    // And a byte more, for a file that has grown since.
    const std::size_t n = std::fread(data, 1, len, f);
    const bool more = n == len && std::fgetc(f) != EOF;
    const int readerr = std::ferror(f) ? errno : 0;
    const bool closed = std::fclose(f) == 0;
    if (readerr || !closed)
        return result::failed(std::strerror(readerr ? readerr : errno), name);
    if (n != len || more)
        return result::failed("the file changed while it was read", name);
    return {};
}

} // namespace

result readwhole(const char *name, unsigned char *data, std::size_t len, const char *kind)
{
    std::size_t size = 0;
    std::string refused = regularsize(name, &size);
    if (refused.empty() && size != len)
        refused = wrongsize(kind, len, std::to_string(size));
    if (!refused.empty())
        return result::failed(refused, name);
    return readlen(name, data, len);
}

result readupto(const char *name, std::size_t most, const char *kind,
                std::vector<unsigned char> *data)
{
    std::size_t size = 0;
    std::string refused = regularsize(name, &size);
    if (refused.empty() && size > most)
        refused = std::string("a ") + kind + " is at most " + std::to_string(most) +
                  " bytes, and this file has " + std::to_string(size);
    if (!refused.empty())
        return result::failed(refused, name);
    data->resize(size);
    return readlen(name, data->data(), size);
}
