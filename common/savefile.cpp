// Writes a file whole or not at all, and only where a file may stand.
#include "savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "filekind.h"

namespace {

// The mode a new file is made with, less the umask, as any created file.
constexpr mode_t newmode = 0666;

// The temporary name's pattern for mkstemp: short, so that it fits beside
// a name as long as the file system takes, and hidden.
constexpr char temppattern[] = ".tavrik-XXXXXX";

// How a way of saving ends: the file stands, it failed (errno says why), or
// the file system lacks what this way needs and the next one is taken.
enum class tried { saved, failed, cannot };

// The name leaf in the folder that name is in: beside(name, ".") is the
// folder itself, as a name to open.
std::string beside(const std::string &name, const char *leaf)
{
    const std::size_t slash = name.rfind('/');
    return (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + leaf;
}

// Whether a file system refuses a call for want of a feature rather than
// for a fault: a flag it does not know (O_TMPFILE, RENAME_NOREPLACE)...
bool lacksflag(int err)
{
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// ... or hard links, which FAT and exFAT have none of.
bool lackslinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP;
}

// The checks of cansave; *exists tells whether something stands at name.
bool check(const char *name, bool replace, std::string *why, bool *exists)
{
    struct stat st;
    *exists = lstat(name, &st) == 0;
    if (!*exists) {
        const int err = errno;
        const std::size_t len = std::strlen(name);
        if (err != ENOENT)
            *why = std::strerror(err);
        else if (len && name[len - 1] == '/')
            *why = "a file's name does not end in /";
        else if (access(beside(name, ".").c_str(), F_OK) != 0) // no folder to make it in
            *why = std::strerror(errno);
        else
            why->clear();
        return why->empty();
    }
    if (const char *kind = notafile(st.st_mode))
        *why = kind;
    else if (!replace)
        *why = "it exists; --force replaces it";
    else
        why->clear();
    return why->empty();
}

// Writes data to the open file f and flushes it to the disk: written, then
// out of the C library's buffer, then synced. False with errno set.
bool writesync(std::FILE *f, const unsigned char *data, std::size_t len)
{
    return std::fwrite(data, 1, len, f) == len && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
}

// Closes f; true when both it and ok went well, with errno kept from the first failure.
bool closeafter(std::FILE *f, bool ok)
{
    const int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (ok)
        return closed;
    errno = err;
    return false;
}

// A stream for writing on the descriptor fd (closed when none can be made),
// or null with errno set.
std::FILE *openfd(int fd)
{
    std::FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f && fd >= 0) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

// Without hard links: name made new and exclusive, written, synced; removed
// again on any failure.
tried savedirect(const char *name, const unsigned char *data, std::size_t len)
{
    std::FILE *f = openfd(open(name, O_WRONLY | O_CREAT | O_EXCL, newmode));
    if (!f)
        return tried::failed;
    if (closeafter(f, writesync(f, data, len)))
        return tried::saved;
    const int err = errno;
    unlink(name);
    errno = err;
    return tried::failed;
}

// An unnamed file in name's folder, written, synced and linked in as name,
// which must not exist. Linux's O_TMPFILE; where the file system has none,
// tried::cannot.
tried saveunnamed(const char *name, const unsigned char *data, std::size_t len,
                  std::string *warning)
{
#ifdef O_TMPFILE
    const int fd = open(beside(name, ".").c_str(), O_TMPFILE | O_WRONLY, newmode);
    if (fd < 0 && (lacksflag(errno) || errno == EISDIR))
        return tried::cannot;
    std::FILE *f = openfd(fd);
    if (!f)
        return tried::failed;
    if (!writesync(f, data, len)) {
        closeafter(f, false);
        return tried::failed;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(f));
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) != 0) {
        const int err = errno;
        std::fclose(f); // the unnamed file goes with it, whatever the close says
        if (lackslinks(err))
            return savedirect(name, data, len);
        errno = err;
        // No /proc to link the file in through: a temporary name does instead.
        return err == ENOENT && access("/proc/self/fd", F_OK) != 0 ? tried::cannot : tried::failed;
    }
    // The file stands whole, synced before it was linked.
    if (std::fclose(f) != 0)
        *warning = std::string(name) + ": closing it after it was written: " + std::strerror(errno);
    return tried::saved;
#else
    (void)name, (void)data, (void)len, (void)warning;
    return tried::cannot;
#endif
}

// Removes the temporary file temp after a failure, keeping errno. Yields tried::failed.
tried dropped(const std::string &temp)
{
    const int err = errno;
    unlink(temp.c_str());
    errno = err;
    return tried::failed;
}

// Moves the temporary file temp to name, unless name exists. Where the file
// system cannot say so in the rename itself, a hard link does the same and
// the temporary name goes; where it has no hard links, name is written anew.
tried placenew(const std::string &temp, const char *name, const unsigned char *data,
               std::size_t len, std::string *warning)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name, RENAME_NOREPLACE) == 0)
        return tried::saved;
    if (!lacksflag(errno))
        return dropped(temp);
#endif
    const bool linked = link(temp.c_str(), name) == 0;
    const int err = errno;
    if (!linked && !lackslinks(err))
        return dropped(temp);
    if (unlink(temp.c_str()) != 0)
        *warning = temp + ": left behind, remove it: " + std::strerror(errno);
    return linked ? tried::saved : savedirect(name, data, len);
}

// A temporary file beside name, written, synced, then renamed to name.
tried savetemp(const char *name, const unsigned char *data, std::size_t len, bool replace,
               std::string *warning)
{
    std::string temp = beside(name, temppattern);
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return tried::failed;
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, newmode & ~mask) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return dropped(temp);
    }
    std::FILE *f = openfd(fd);
    if (!f || !closeafter(f, writesync(f, data, len)))
        return dropped(temp);
    if (!replace)
        return placenew(temp, name, data, len, warning);
    return std::rename(temp.c_str(), name) == 0 ? tried::saved : dropped(temp);
}

} // namespace

bool cansave(const char *name, bool replace, std::string *why)
{
    bool exists;
    return check(name, replace, why, &exists);
}

bool replaces(const char *name, const char *other, std::string *why)
{
    why->clear();
    struct stat at, in;
    if (lstat(name, &at) != 0 || stat(other, &in) != 0) {
        if (errno != ENOENT) // nothing there, nothing replaced
            *why = std::strerror(errno);
        return !why->empty();
    }
    return at.st_dev == in.st_dev && at.st_ino == in.st_ino;
}

bool savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
              std::string *why, std::string *warning)
{
    warning->clear();
    bool exists;
    if (!check(name, replace, why, &exists))
        return false;
    tried t = exists ? tried::cannot : saveunnamed(name, data, len, warning);
    if (t == tried::cannot)
        t = savetemp(name, data, len, replace, warning);
    if (t == tried::saved)
        return true;
    *why = std::strerror(errno);
    return false;
}
