// The file's kind and size checked with stat, then read to one byte past its size or its bound.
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

// What stands at name when it is no regular file, or the system's reason
// it cannot be told; "" for a file, whose stat is *st.
std::string notregular(const char *name, struct stat *st)
{
    // Only a regular file: a named pipe would wait for a writer, a device
    // could be endless.
    if (stat(name, st) != 0)
        return std::strerror(errno);
    return notafile(st->st_mode);
}

// Reads the len bytes of the file name, which stat found to be so long,
// into data.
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
    const std::size_t n = len ? std::fread(data, 1, len, f) : 0;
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
    struct stat st;
    std::string refused = notregular(name, &st);
    if (refused.empty() && static_cast<std::size_t>(st.st_size) != len)
        refused = wrongsize(kind, len, std::to_string(st.st_size));
    if (!refused.empty())
        return result::failed(refused, name);
    return readlen(name, data, len);
}

result readwholeupto(const char *name, std::size_t most, const char *kind,
                     std::vector<unsigned char> *data)
{
    struct stat st;
    std::string refused = notregular(name, &st);
    if (refused.empty() && static_cast<std::size_t>(st.st_size) > most)
        refused =
            "it is larger than " + std::to_string(most >> 20) + " MiB, which no " + kind + " is";
    if (!refused.empty())
        return result::failed(refused, name);
    data->resize(static_cast<std::size_t>(st.st_size));
    return readlen(name, data->data(), data->size());
}

result readupto(const char *name, std::size_t most, std::string *text, const char *kind)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return result::failed(std::strerror(errno), name);
    // A folder opens, and is refused as one; so is a device, which may be
    // endless. A pipe is read as it comes, up to the bound.
    struct stat st;
    std::string refused;
    if (fstat(fileno(f), &st) != 0)
        refused = std::strerror(errno);
    else if (!S_ISFIFO(st.st_mode) && kindof(st.st_mode))
        refused = notafile(st.st_mode);
    char piece[16384];
    std::size_t n = 0;
    text->clear();
    while (refused.empty() && text->size() <= most &&
           (n = std::fread(piece, 1, sizeof piece, f)) > 0)
        text->append(piece, n);
    const int readerr = refused.empty() && std::ferror(f) ? errno : 0;
    const bool closed = std::fclose(f) == 0;
    if (refused.empty() && (readerr || !closed))
        refused = std::strerror(readerr ? readerr : errno);
    if (refused.empty() && text->size() > most)
        refused =
            "it is larger than " + std::to_string(most >> 20) + " MiB, which no " + kind + " is";
    if (!refused.empty()) {
        text->clear();
        return result::failed(refused, name);
    }
    return {};
}
