// Writes a file whole or not at all: a temporary file beside it, renamed into place.
#include "savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The temporary file's name pattern: hidden, beside name, for mkstemp.
std::string tempname(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, base) + "." + name.substr(base) + ".XXXXXX";
}

// Renames from to to, unless to exists. Where the file system cannot say
// so in the rename itself, a hard link does the same, and then the
// temporary name goes.
bool renamenew(const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    return link(from, to) == 0 && unlink(from) == 0;
}

// Writes data to the open temporary file fd and closes it, flushed to the disk.
bool writeall(int fd, const unsigned char *data, std::size_t len)
{
    // A new file gets the mode any created file gets: 0666 less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    std::FILE *f = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
        return false;
    }
    bool ok = std::fwrite(data, 1, len, f) == len && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const int err = errno;
    if (std::fclose(f) != 0)
        return false;
    errno = err;
    return ok;
}

} // namespace

bool exists(const char *name, bool *there, std::string *why)
{
    struct stat st;
    *there = lstat(name, &st) == 0;
    if (*there || errno == ENOENT)
        return true;
    *why = std::strerror(errno);
    return false;
}

bool savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
              std::string *why)
{
    std::string temp = tempname(name);
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *why = std::string("cannot make a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    const bool written = writeall(fd, data, len);
    if (written && (replace ? std::rename(temp.c_str(), name) == 0 : renamenew(temp.c_str(), name)))
        return true;
    const int err = errno;
    unlink(temp.c_str());
    *why = std::strerror(err);
    return false;
}
