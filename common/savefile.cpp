// Files built out of sight, then linked or renamed into place once synced.
#include "savefile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filekind.h"

// The helpers that fail do so with errno set.
namespace {

constexpr mode_t newmode = 0666; // less the umask, as any created file

bool dashsaves = true; // stdoutsaves's: "-" is standard output's name for a file

// The hint that closes a refusal of what only standard output can take.
std::string dashhint()
{
    return dashsaves ? "; - writes to standard output" : "";
}

// The temporary name's pattern for mkstemp: short, so that it fits beside
// a name as long as the file system takes, and hidden.
constexpr char temppattern[] = ".tavrik-XXXXXX";
constexpr std::size_t tempdraws = 6; // the X's, which are drawn at random

// The name leaf in name's folder: beside(name, ".") is the folder itself.
std::string beside(const std::string &name, const char *leaf)
{
    const std::size_t slash = name.rfind('/');
    return (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + leaf;
}

std::string lastname(const std::string &name)
{
    return name.substr(name.rfind('/') + 1);
}

// A temporary name beside name of the pattern's form, its letters drawn at
// random as mkstemp draws them (from getrandom, else from the clock and the
// process), so that a name another run holds is seldom met. It is not made.
std::string freshname(const std::string &name)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint64_t nletters = sizeof letters - 1;
    static std::uint64_t state;
    std::uint64_t seed;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        timespec t = {};
        clock_gettime(CLOCK_REALTIME, &t);
        seed = static_cast<std::uint64_t>(t.tv_nsec) ^ static_cast<std::uint64_t>(t.tv_sec) << 30 ^
               static_cast<std::uint64_t>(getpid()) << 40;
    }
    // SplitMix64's step and mix, which spreads a seed over every bit.
    state += seed + 0x9e3779b97f4a7c15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    std::string leaf = temppattern;
    for (std::size_t i = leaf.size() - tempdraws; i < leaf.size(); ++i, z /= nletters)
        leaf[i] = letters[z % nletters];
    return beside(name, leaf.c_str());
}

// Removes the name, trying once more when the first unlink fails: a fault of
// the file system's may pass, and a name left behind by a run that succeeds
// is one too many. A name that is gone already counts as removed; errno is
// set when it stays.
bool removename(const char *name)
{
    for (int tries = 0; tries < 2; ++tries)
        if (unlink(name) == 0 || errno == ENOENT)
            return true;
    return false;
}

// Adds what could not be tidied to the warnings so far.
void addwarning(std::string *warning, const std::string &what)
{
    *warning += (warning->empty() ? "" : "; ") + what;
}

std::string leftbehind(const std::string &name)
{
    return name + ": left behind, remove it: " + std::strerror(errno);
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

std::string linktarget(const char *name)
{
    char to[PATH_MAX];
    const ssize_t n = readlink(name, to, sizeof to - 1);
    return std::string(to, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The name that links to the file open at fd, for linkat.
std::string selfname(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The names that stand until their file is whole and in place: removed
// should a signal end the run first. A slot's name is whole whenever its
// flag is set; signals are held while names come and go.
const int endsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int pendingmax = 8;
char pending[pendingmax][PATH_MAX];
volatile std::sig_atomic_t pendingset[pendingmax];

void onsignal(int sig)
{
    for (int i = 0; i < pendingmax; ++i)
        if (pendingset[i])
            unlink(pending[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Catches the signals that end a run, once; one that was ignored stays so.
void catchsignals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    for (int sig : endsignals) {
        struct sigaction was;
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
            std::signal(sig, onsignal);
    }
}

void holdname(const std::string &name)
{
    for (int i = 0; i < pendingmax; ++i)
        if (!pendingset[i] && name.size() < sizeof pending[i]) {
            std::memcpy(pending[i], name.c_str(), name.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            pendingset[i] = 1;
            return;
        }
}

void releasename(const std::string &name)
{
    for (int i = 0; i < pendingmax; ++i)
        if (pendingset[i] && name == pending[i])
            pendingset[i] = 0;
}

// fd moved off the descriptors of the standard streams, should one be
// closed: a file opened there would take what is written to it.
int above2(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int err = errno;
    close(fd);
    errno = err;
    return moved;
}

// A stream for writing on fd, closed when none can be made. The file is read
// back, when it is, through fd: a stream open for reading too would read
// ahead whenever it seeks back.
std::FILE *openfd(int fd)
{
    fd = above2(fd);
    std::FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f && fd >= 0) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

bool flushsync(std::FILE *f)
{
    return std::fflush(f) == 0 && fsync(fileno(f)) == 0;
}

// Closes f; true when both it and ok went well, errno kept from the first failure.
bool closeafter(std::FILE *f, bool ok)
{
    const int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (ok)
        return closed;
    errno = err;
    return false;
}

bool copyall(std::FILE *from, std::FILE *to)
{
    static unsigned char block[64 * 1024];
    const int fd = fileno(from);
    if (std::fflush(from) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        const std::size_t len = static_cast<std::size_t>(n);
        if (std::fwrite(block, 1, len, to) != len)
            return false;
    }
}

// For a file system without hard links: name made new and exclusive, from
// copied in and synced; removed again on any failure.
bool savedirect(const char *name, std::FILE *from)
{
    const signalsheld held; // no signal ends the run with name half written
    std::FILE *to = openfd(open(name, O_WRONLY | O_CREAT | O_EXCL, newmode));
    if (!to)
        return false;
    if (closeafter(to, copyall(from, to) && flushsync(to)))
        return true;
    const int err = errno;
    removename(name);
    errno = err;
    return false;
}

// A new file under a temporary name beside name, its descriptor; the name
// in *temp, held for removal by a signal. -1 when there is none.
int maketemp(const std::string &name, std::string *temp)
{
    const signalsheld held; // a signal waits until the name is held
    *temp = beside(name, temppattern);
    const int fd = mkstemp(temp->data());
    if (fd < 0) {
        temp->clear();
        return -1;
    }
    holdname(*temp);
    return fd;
}

// The same open as a stream, given the mode a created file gets (mkstemp's
// is 0600). A file system that keeps no modes (FAT) keeps its own.
std::FILE *opentemp(const std::string &name, std::string *temp)
{
    const int fd = maketemp(name, temp);
    if (fd < 0)
        return nullptr;
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, newmode & ~mask) == 0 || errno == EPERM || lacksflag(errno))
        if (std::FILE *f = openfd(fd))
            return f;
    const int err = errno;
    if (fcntl(fd, F_GETFD) != -1)
        close(fd);
    removename(temp->c_str());
    releasename(*temp);
    temp->clear();
    errno = err;
    return nullptr;
}

// How linking a file in under a temporary name ends.
enum class linked { done, failed, nolinks };

// Links the file open at fd in under a fresh temporary name beside name, put
// in *temp and held for removal by a signal; another name is drawn while
// the one drawn stands already. No name stands before the file does, so
// none is left to remove. errno set when it fails, or the file system has
// no hard links.
linked linktemp(int fd, const std::string &name, std::string *temp)
{
    constexpr int tries = 100; // of 62^6 names: a hundred taken in a row is no chance
    for (int i = 0; i < tries; ++i) {
        const signalsheld held; // a signal waits until the name is held
        *temp = freshname(name);
        if (linkat(AT_FDCWD, selfname(fd).c_str(), AT_FDCWD, temp->c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            holdname(*temp);
            return linked::done;
        }
        const int err = errno;
        temp->clear();
        errno = err;
        if (err != EEXIST)
            return lackslinks(err) || err == ENOENT ? linked::nolinks : linked::failed;
    }
    return linked::failed;
}

// A file of no name for what goes to standard output at the end, in the
// folder for temporary files (TMPDIR, else /tmp): as tmpfile() makes one,
// but to be read back through the descriptor.
int anonymous()
{
    const char *tmp = std::getenv("TMPDIR");
    for (const std::string dir : {tmp && *tmp ? tmp : P_tmpdir, P_tmpdir}) {
#ifdef O_TMPFILE
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (fd >= 0)
            return above2(fd);
#endif
        std::string name = dir + "/" + temppattern;
        const signalsheld held;
        const int fd2 = mkstemp(name.data());
        if (fd2 >= 0 && removename(name.c_str()))
            return above2(fd2);
        if (fd2 >= 0) {
            const int err = errno;
            close(fd2);
            errno = err;
        }
    }
    return -1;
}

// Which standard stream the file st says is ("standard output"), or null.
const char *stdstream(const struct stat &st)
{
    static const char *const streams[] = {"standard input", "standard output", "standard error"};
    for (int fd = 0; fd < 3; ++fd) {
        struct stat s;
        if (fstat(fd, &s) == 0 && s.st_dev == st.st_dev && s.st_ino == st.st_ino)
            return streams[fd];
    }
    return nullptr;
}

// Why the symbolic link at name may not be replaced, or "" when it may: it
// leads to what is no file (stat's st, when it leads anywhere), to a
// standard stream, or is the name of a descriptor's (/dev/stdout), which
// stays one whatever it leads to now.
std::string linkedkind(const char *name, const struct stat *st)
{
    const std::string to = linktarget(name);
    const char *kind = st ? kindof(st->st_mode) : nullptr;
    const char *stream = st ? stdstream(*st) : nullptr;
    const bool descriptor = to.rfind("/proc/self/fd/", 0) == 0 || to.rfind("/dev/fd/", 0) == 0;
    if (!kind && !stream && !descriptor)
        return "";
    std::string why = "it is a symbolic link to " + to + ", " +
                      (kind     ? kind
                       : stream ? stream
                                : "a descriptor's name") +
                      ", not a file";
    if (!st || !S_ISDIR(st->st_mode))
        why += dashhint();
    return why;
}

// Whether name is a descriptor's (/dev/fd/3, /proc/self/fd/3): a name in a
// process's folder of descriptors, Linux's /proc/PID/fd, which stands for
// whatever the descriptor has open, or for nothing, and takes no file.
bool descriptorname(const char *name)
{
    char folder[PATH_MAX];
    struct statfs fsys;
    return realpath(beside(name, ".").c_str(), folder) && statfs(folder, &fsys) == 0 &&
           fsys.f_type == PROC_SUPER_MAGIC && lastname(folder) == "fd";
}

// cansave's checks of a name other than "-"; *exists tells whether
// something stands at name.
result checksave(const char *name, bool replace, bool *exists)
{
    struct stat st, target;
    const bool descriptor = descriptorname(name);
    *exists = lstat(name, &st) == 0; // errno from it, when it fails, is read below
    std::string why;
    if (descriptor) {
        why = "it is a descriptor's name, not a file" + dashhint();
    } else if (!*exists) {
        const int err = errno;
        const std::size_t len = std::strlen(name);
        if (err != ENOENT)
            why = std::strerror(err);
        else if (len && name[len - 1] == '/')
            why = "a file's name does not end in /";
    } else if (S_ISLNK(st.st_mode)) {
        why = linkedkind(name, stat(name, &target) == 0 ? &target : nullptr);
    } else {
        why = notafile(st.st_mode);
    }
    if (why.empty() && *exists && !replace)
        why = "it exists; --force replaces it";
    // The file is made in the folder, so it must be one that takes it.
    if (why.empty() && access(beside(name, ".").c_str(), W_OK) != 0)
        why = std::strerror(errno);
    return why.empty() ? result() : result::failed(why, name);
}

} // namespace

signalsheld::signalsheld()
{
    catchsignals();
    sigset_t ends;
    sigemptyset(&ends);
    for (int sig : endsignals)
        sigaddset(&ends, sig);
    sigprocmask(SIG_BLOCK, &ends, &was);
}

signalsheld::~signalsheld()
{
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

void stdoutsaves(bool takes)
{
    dashsaves = takes;
}

bool isstdout(const char *name)
{
    return std::strcmp(name, stdoutname) == 0;
}

const char *shown(const char *name)
{
    return isstdout(name) ? "standard output" : name;
}

result cansave(const char *name, bool replace)
{
    bool exists;
    return isstdout(name) ? result() : checksave(name, replace, &exists);
}

// Until it is saved the file is unnamed in name's folder (Linux's
// O_TMPFILE), or under a short temporary name beside it; "-" goes to an
// unnamed file, copied to standard output when saved, or with live to
// standard output itself.
result outfile::open(const char *n, bool rep, bool live)
{
    drop();
    catchsignals();
    name = n;
    replace = rep;
    saved = false;
    if (isstdout(n) && live) {
        f = stdout;
        how = way::live;
        return {};
    }
    if (isstdout(n)) {
        f = openfd(anonymous());
        how = way::output;
    } else {
        if (const result r = checksave(n, rep, &existed); !r)
            return r;
#ifdef O_TMPFILE
        const int fd = ::open(beside(name, ".").c_str(), O_TMPFILE | O_RDWR, newmode);
        if (fd >= 0 || !(lacksflag(errno) || errno == EISDIR)) {
            f = openfd(fd);
            how = way::unnamed;
        }
#endif
        if (how == way::none) {
            f = opentemp(name, &temp);
            how = way::temp;
        }
    }
    if (f)
        return {};
    const result r = result::failed(std::strerror(errno), shown(n));
    drop();
    return r;
}

result outfile::save(std::string *warning)
{
    const signalsheld held; // the file stands whole under its name, or not at all
    warning->clear();
    errno = 0;
    bool ok = f && !std::ferror(f);
    if (ok && how == way::live)
        ok = std::fflush(stdout) == 0 && !std::ferror(stdout) && settled();
    else if (ok && how == way::output)
        ok = tooutput();
    else if (ok)
        ok = flushsync(f) && (how == way::unnamed ? linkin(warning) : placetemp(warning));
    if (ok)
        return {};
    const result r = result::failed(std::strerror(errno ? errno : EIO), shown(name.c_str()));
    drop();
    return r;
}

// The unnamed file linked in as name: straight where nothing stands there,
// else under a temporary name that a rename then puts over name.
bool outfile::linkin(std::string *warning)
{
    linked got = linked::failed;
    if (!existed) {
        if (linkat(AT_FDCWD, selfname(fileno(f)).c_str(), AT_FDCWD, name.c_str(),
                   AT_SYMLINK_FOLLOW) == 0)
            got = linked::done;
        else if (lackslinks(errno))
            return savedirect(name.c_str(), f) && settled();
        else if (errno == ENOENT)
            got = linked::nolinks;
        else if (errno == EEXIST && replace) // made while the run went
            existed = true;
    }
    if (existed) {
        got = linktemp(fileno(f), name, &temp);
        if (got == linked::done && !putover())
            return false;
    }
    if (got == linked::done) {
        // The file stands whole, synced before it was linked.
        if (std::fclose(f) != 0)
            *warning = name + ": closing it after it was written: " + std::strerror(errno);
        f = nullptr;
        return settled();
    }
    if (got == linked::failed || (errno == ENOENT && access("/proc/self/fd", F_OK) == 0))
        return false;
    // No hard links to replace name through, or no /proc to link the file in
    // through: a temporary file of its own does instead.
    std::FILE *copy = opentemp(name, &temp);
    if (!copy)
        return false;
    const bool copied = copyall(f, copy) && flushsync(copy);
    std::fclose(f); // the unnamed file goes with it
    f = copy;
    how = way::temp;
    return copied && placetemp(warning);
}

// The temporary file closed and renamed to name. Where the file system
// cannot refuse to replace a name in the rename itself, a hard link does it;
// where it has no hard links either, name is written anew from the file.
bool outfile::placetemp(std::string *warning)
{
    const bool closed = std::fclose(f) == 0;
    f = nullptr;
    if (!closed)
        return false;
    if (replace)
        return putover() && settled();
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return settled();
    if (!lacksflag(errno))
        return false;
#endif
    bool placed = link(temp.c_str(), name.c_str()) == 0;
    if (!placed) {
        if (!lackslinks(errno))
            return false;
        std::FILE *from = std::fopen(temp.c_str(), "rb");
        if (!from)
            return false;
        const bool copied = savedirect(name.c_str(), from);
        if (!closeafter(from, copied)) {
            const int err = errno;
            if (copied)
                unlink(name.c_str());
            errno = err;
            return false;
        }
    }
    if (!removename(temp.c_str()))
        addwarning(warning, leftbehind(temp));
    return settled();
}

// The file under the temporary name put in place over name: swapped with
// what stands there where the file system can (Linux's RENAME_EXCHANGE),
// which then stays under the temporary name, held, until keep() lets it go
// or unsave() puts it back; else renamed over it, or simply renamed when
// nothing stands there. A folder made there as the run went stays, as a
// rename leaves it.
bool outfile::putover()
{
#ifdef RENAME_EXCHANGE
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) == 0) {
            old.swap(temp);
            return true;
        }
    }
    if (!lacksflag(errno) && errno != ENOENT)
        return false;
#endif
    return std::rename(temp.c_str(), name.c_str()) == 0;
}

bool outfile::tooutput()
{
    const bool ok = copyall(f, stdout) && std::fflush(stdout) == 0;
    const int err = errno;
    std::fclose(f);
    f = nullptr;
    errno = err;
    return ok && settled();
}

bool outfile::settled()
{
    if (f && how != way::live) // the unnamed file, copied to its name
        std::fclose(f);
    f = nullptr;
    releasename(temp); // renamed to name, or removed
    temp.clear();
    how = way::none;
    saved = true;
    return true;
}

result outfile::unsave()
{
    if (!saved || isstdout(name.c_str()))
        return {};
    const signalsheld held; // the file replaced stands again, or stays held
    saved = false;
    if (!old.empty()) {
        // The file replaced, put back over the one saved.
        const result back =
            std::rename(old.c_str(), name.c_str()) == 0
                ? result()
                : result::failed(
                      std::strerror(errno) + std::string("; the file it replaced is ") + old, name);
        releasename(old);
        old.clear();
        return back;
    }
    if (existed || removename(name.c_str()))
        return {};
    return result::failed(std::strerror(errno), name);
}

void outfile::keep(std::string *warning)
{
    if (old.empty())
        return;
    const signalsheld held;
    if (!removename(old.c_str()))
        addwarning(warning, leftbehind(old));
    releasename(old);
    old.clear();
}

void outfile::drop()
{
    if (f && how != way::live)
        std::fclose(f); // an unnamed file goes with it
    f = nullptr;
    if (!temp.empty())
        removename(temp.c_str());
    releasename(temp);
    temp.clear();
    // A file replaced that neither keep() let go nor unsave() put back is
    // the user's: never removed here.
    releasename(old);
    old.clear();
    how = way::none;
}

result savefile(outfile &out, const char *name, const unsigned char *data, std::size_t len,
                bool replace, std::string *warning)
{
    warning->clear();
    if (isstdout(name)) {
        if (std::fwrite(data, 1, len, stdout) == len && std::fflush(stdout) == 0)
            return {};
        return result::failed(std::strerror(errno), shown(name));
    }
    if (const result r = out.open(name, replace); !r)
        return r;
    if (std::fwrite(data, 1, len, out.stream()) != len) {
        const result r = result::failed(std::strerror(errno), name);
        out.drop();
        return r;
    }
    return out.save(warning);
}

result savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
                std::string *warning)
{
    outfile out;
    if (const result r = savefile(out, name, data, len, replace, warning); !r)
        return r;
    out.keep(warning);
    return {};
}
