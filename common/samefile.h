// Whether two names are one file, so that no file a run writes is one it reads.
#ifndef TAVRIK_SAMEFILE_H
#define TAVRIK_SAMEFILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "result.h"

// Whether two names are one place to save at: one name in one folder,
// however the folder is spelt or linked (a symbolic link being a name of
// its own, which a save replaces).
bool sameplace(const char *a, const char *b);

// The files a run reads, noted before it writes any, each with what it is
// to the run as a message tells it: "the ROM", "a cases file to run". What
// stands at a name is asked of the file system, and where it cannot say
// (an I/O error), the step fails naming the name; a name that nothing can
// stand at, for want of its folder or the right to search it, holds no file.
class filesread {
  public:
    // Notes that the run reads name, its number among the files read in
    // *index where one is given.
    result add(const std::string &name, const std::string &what, std::size_t *index = nullptr);
    static constexpr std::size_t none = ~std::size_t{0};

    // What the run reads that writing name would replace, into *what, null
    // for nothing: the file at name, however the run named it (another
    // spelling, a hard link, a symbolic link to it, /proc/self/fd/N), or
    // the one it read or looked for at name's place. A symbolic link at
    // name is a name of its own, which the write replaces, the file it
    // leads to kept. The file read numbered updated, which the write
    // updates having read it whole, is left out; standard output, "-",
    // replaces none.
    result replaced(const char *name, const std::string **what, std::size_t updated = none) const;

    // That writing name, the run's out ("the report"), leaves every file read
    // as it is. Fails naming name: "it is the ROM; give the report another name".
    result spares(const char *name, const std::string &out, std::size_t updated = none) const;

  private:
    // A file as the file system knows it, by its device and inode: the file
    // at a name, or its folder.
    struct id {
        bool known = false; // false: nothing stands there
        dev_t dev = 0;
        ino_t ino = 0;
        bool operator==(const id &o) const
        {
            return known && o.known && dev == o.dev && ino == o.ino;
        }
    };
    struct file {
        std::string what;
        id self;          // the file read, where there is one
        id folder;        // name's folder, and
        std::string leaf; // the name in it
    };
    // The file at name (stat follows a symbolic link, lstat does not), or
    // its folder, into *found.
    static result identify(const std::string &name, bool follow, id *found);
    static result folderof(const std::string &name, id *found);
    std::vector<file> files;
};

#endif
