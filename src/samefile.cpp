// Tells whether two names lead to one existing file, through any link.
#include "samefile.h"

#include <sys/stat.h>

bool samefile(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
