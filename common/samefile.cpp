// Names compared as the file system sees them: by device and inode, of the file or of its folder.
#include "samefile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "savefile.h"

namespace {

// The folder that holds name, as a name ("." for one in the current
// folder), and name's last part in it.
std::string folderpart(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : name.substr(0, slash + 1) + ".";
}

std::string lastname(const std::string &name)
{
    return name.substr(name.rfind('/') + 1);
}

// Whether a look at a name failed for there being nothing there for this
// run: no such name, a folder in its path missing, not one, unsearchable,
// or a name longer than the system takes. A run can neither read nor write
// a file there; any other error is a fault.
bool nothingthere(int err)
{
    return err == ENOENT || err == ENOTDIR || err == EACCES || err == ENAMETOOLONG || err == ELOOP;
}

} // namespace

bool sameplace(const char *a, const char *b)
{
    struct stat sa, sb;
    return lastname(a) == lastname(b) && stat(folderpart(a).c_str(), &sa) == 0 &&
           stat(folderpart(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

result filesread::identify(const std::string &name, bool follow, id *found)
{
    struct stat st;
    *found = {};
    if ((follow ? stat(name.c_str(), &st) : lstat(name.c_str(), &st)) == 0)
        *found = {true, st.st_dev, st.st_ino};
    else if (!nothingthere(errno))
        return result::failed(std::strerror(errno), name);
    return {};
}

result filesread::folderof(const std::string &name, id *found)
{
    if (const result r = identify(folderpart(name), true, found); !r)
        return result::failed(r.why(), name);
    return {};
}

result filesread::add(const std::string &name, const std::string &what, std::size_t *index)
{
    file f{what, {}, {}, lastname(name)};
    if (const result r = identify(name, true, &f.self); !r)
        return r;
    if (const result r = folderof(name, &f.folder); !r)
        return r;
    files.push_back(f);
    if (index)
        *index = files.size() - 1;
    return {};
}

result filesread::replaced(const char *name, const std::string **what, std::size_t updated) const
{
    *what = nullptr;
    if (isstdout(name))
        return {};
    // What stands at name, which a write replaces: a symbolic link itself,
    // not what it leads to.
    id at, folder;
    if (const result r = identify(name, false, &at); !r)
        return r;
    if (const result r = folderof(name, &folder); !r)
        return r;
    const std::string leaf = lastname(name);
    for (std::size_t i = 0; i < files.size() && !*what; ++i) {
        const file &f = files[i];
        if (i != updated &&
            (f.self == at || (!leaf.empty() && f.folder == folder && f.leaf == leaf)))
            *what = &f.what;
    }
    return {};
}

result filesread::spares(const char *name, const std::string &out, std::size_t updated) const
{
    const std::string *what;
    if (const result r = replaced(name, &what, updated); !r)
        return r;
    if (what)
        return result::failed("it is " + *what + "; give " + out + " another name", name);
    return {};
}
