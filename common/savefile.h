// Writes a file whole or not at all, and only where a file may stand.
#ifndef TAVRIK_SAVEFILE_H
#define TAVRIK_SAVEFILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The name that stands for standard output, and how a message names it.
constexpr char stdoutname[] = "-";
bool isstdout(const char *name);
const char *shown(const char *name);

// Whether a file may be saved at name, asked before any work: true when
// nothing stands there (a dangling symbolic link is something) in a folder
// that exists, or when replace is set and a regular file or a symbolic link
// stands there, which is then replaced itself, its target left alone. A
// folder, a device, a named pipe or a socket is never replaced, nor a link
// to one. "-" may always be saved. Otherwise false with the reason in *why.
bool cansave(const char *name, bool replace, std::string *why);

// Whether saving at name would replace the file that other leads to: the
// entry at name is that file itself. Keeps an input from being saved over.
// True as well when it cannot be told, with the system's reason in *why;
// *why is empty otherwise.
bool replaces(const char *name, const char *other, std::string *why);

// A file written as a run goes, that shows under its name only once it is
// whole: until then it is an unnamed file in the name's folder (Linux's
// O_TMPFILE), or one under a short temporary name beside it. "-" is
// standard output, which takes the whole file at once when it is saved.
class outfile {
  public:
    outfile() = default;
    ~outfile()
    {
        drop();
    }
    outfile(const outfile &) = delete;
    outfile &operator=(const outfile &) = delete;

    // Opens the file to be saved as name, after the checks of cansave. False
    // with the reason in *why.
    bool open(const char *name, bool replace, std::string *why);

    // Where the file's bytes go; readable and seekable too.
    std::FILE *stream() const
    {
        return f;
    }

    // Puts the file in place, flushed to the disk before name shows it; an
    // existing name is replaced. True once it stands whole; *warning then
    // tells of what could not be tidied after (a temporary name left
    // behind), or is empty. On failure nothing is left, name is as it was,
    // and the reason is in *why.
    bool save(std::string *why, std::string *warning);

    // Removes the file again once saved, when nothing stood at its name
    // before: so that several files are saved all or none. False with the
    // reason in *why when it stays.
    bool unsave(std::string *why);

    // Gives up the file before it is saved: nothing is left.
    void drop();

  private:
    enum class way { none, unnamed, temp, output };
    bool linkin(std::string *warning);
    bool placetemp(std::string *warning);
    bool tooutput();
    bool settled();

    std::string name, temp;
    bool replace = false, existed = false, saved = false;
    way how = way::none;
    std::FILE *f = nullptr;
};

// Writes the len bytes at data to name as an outfile does ("-" included),
// through out, which can then unsave it.
bool savefile(outfile &out, const char *name, const unsigned char *data, std::size_t len,
              bool replace, std::string *why, std::string *warning);
bool savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
              std::string *why, std::string *warning);

#endif
