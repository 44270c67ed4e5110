// Files told apart by their identity: device and inode, or on Windows volume and file index.
#include "samefile.h"

#include <cstring>

#ifdef _WIN32

#include <windows.h>

namespace {

// The longest name Windows opens, long-path prefix and all, with its end.
constexpr DWORD pathlen = 32768;

// Opening for no access at all needs no right to the file; a folder opens
// only with backup semantics.
bool fileid(const char *name, BY_HANDLE_FILE_INFORMATION *id)
{
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool known = GetFileInformationByHandle(h, id) != 0;
    CloseHandle(h);
    return known;
}

bool sameid(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Where a name that leads to no file would be created: the folder's id, and
// the last component, copied into leaf.
bool entry(const char *name, BY_HANDLE_FILE_INFORMATION *folder, wchar_t (&leaf)[pathlen])
{
    static char full[pathlen];
    char *last = nullptr;
    DWORD n = GetFullPathNameA(name, pathlen, full, &last);
    if (n == 0 || n >= pathlen || !last || !*last)
        return false;
    if (MultiByteToWideChar(CP_ACP, 0, last, -1, leaf, static_cast<int>(pathlen)) == 0)
        return false;
    *last = '\0'; // the folder, its separator kept
    return fileid(full, folder);
}

// Two last components name one entry when they are equal but for case, by
// the rule of Windows' own file systems.
bool sameleaf(const wchar_t *a, const wchar_t *b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

} // namespace

bool samefile(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return fileid(a, &ia) && fileid(b, &ib) && sameid(ia, ib);
}

bool sameentry(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    const bool fa = fileid(a, &ia), fb = fileid(b, &ib);
    if (fa || fb)
        return fa && fb && sameid(ia, ib);
    static wchar_t la[pathlen], lb[pathlen];
    return entry(a, &ia, la) && entry(b, &ib, lb) && sameid(ia, ib) && sameleaf(la, lb);
}

#else

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t pathlen = PATH_MAX; // a longer name opens nothing

// As many links as the system follows in one name, and a few more.
constexpr int linkmax = 64;

bool sameid(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a name that leads to no file would be created: the folder's id, and
// the last component, left in path from *leaf on. A dangling symbolic link
// is followed to its target, which opening it for writing would create.
bool entry(const char *name, char (&path)[pathlen], struct stat *folder, const char **leaf)
{
    static char target[pathlen];
    if (std::strlen(name) >= pathlen)
        return false;
    std::strcpy(path, name);
    for (int links = 0;; ++links) {
        char *slash = std::strrchr(path, '/');
        char *last = slash ? slash + 1 : path;
        if (!*last)
            return false; // the name of a folder, never created as a file
        struct stat s;
        if (lstat(path, &s) != 0 || !S_ISLNK(s.st_mode)) {
            *leaf = last;
            if (!slash)
                return stat(".", folder) == 0;
            const char keep = *last;
            *last = '\0'; // the folder, its '/' kept, so that "/" stays the root
            const bool known = stat(path, folder) == 0;
            *last = keep;
            return known;
        }
        if (links == linkmax)
            return false;
        ssize_t n = readlink(path, target, pathlen);
        if (n <= 0 || static_cast<std::size_t>(n) >= pathlen)
            return false;
        target[n] = '\0';
        // A relative target is read from the link's own folder.
        char *from = target[0] == '/' ? path : last;
        if (static_cast<std::size_t>(from - path) + static_cast<std::size_t>(n) >= pathlen)
            return false;
        std::memcpy(from, target, static_cast<std::size_t>(n) + 1);
    }
}

} // namespace

bool samefile(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sameid(sa, sb);
}

bool sameentry(const char *a, const char *b)
{
    struct stat sa, sb;
    const bool fa = stat(a, &sa) == 0, fb = stat(b, &sb) == 0;
    if (fa || fb)
        return fa && fb && sameid(sa, sb);
    static char pa[pathlen], pb[pathlen];
    const char *la, *lb;
    return entry(a, pa, &sa, &la) && entry(b, pb, &sb, &lb) && sameid(sa, sb) &&
           std::strcmp(la, lb) == 0;
}

#endif
