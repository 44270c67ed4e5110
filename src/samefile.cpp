// Tells whether two names lead to one existing file, through any link.
#include "samefile.h"

#ifdef _WIN32

#include <windows.h>

namespace {

// The volume and the file index name a file on Windows, where stat() has no
// inode numbers. Opening for no access at all needs no right to the file.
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

} // namespace

bool samefile(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return fileid(a, &ia) && fileid(b, &ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

#else

#include <sys/stat.h>

bool samefile(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

#endif
