// Writes a file whole or not at all, and only where a file may stand.
#ifndef TAVRIK_SAVEFILE_H
#define TAVRIK_SAVEFILE_H

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "result.h"

// The name that stands for standard output, and how a message names it.
// Every failure here names the file so.
constexpr char stdoutname[] = "-";
bool isstdout(const char *name);
const char *shown(const char *name);

// Whether the command takes "-" for the files it writes, as tavrik-template
// and tavrik-run do, so that the refusal of standard output by another
// name (/dev/stdout) points to it; set as its main starts, where it takes
// none (tavrik-test, whose standard output carries the TAP).
void stdoutsaves(bool takes);

// While one stands, the signals that end a run (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE) wait: for files saved all or none, or a name made and noted.
class signalsheld {
  public:
    signalsheld();
    ~signalsheld();
    signalsheld(const signalsheld &) = delete;
    signalsheld &operator=(const signalsheld &) = delete;

  private:
    sigset_t was;
};

// Whether a file may be saved at name, asked before any work: when nothing
// stands there (a dangling symbolic link is something) in a folder that
// takes files, or with replace when a regular file or a symbolic link
// stands there, the link itself then replaced; never a folder, a device, a
// named pipe, a socket, a link to one or to a standard stream, or a
// descriptor's name (/dev/fd/3, /proc/self/fd/3, or a link to one, as
// /dev/stdout is), whatever it has open. "-" may always be saved.
result cansave(const char *name, bool replace);

// A file written as a run goes that shows under its name only once it is
// whole. "-" is standard output, which takes the whole file when it is
// saved, or the bytes as they are written when the file is opened live. A
// run that SIGINT, SIGTERM or SIGHUP ends leaves no temporary name behind.
class outfile {
  public:
    outfile() = default;
    ~outfile()
    {
        drop();
    }
    outfile(const outfile &) = delete;
    outfile &operator=(const outfile &) = delete;

    // Opens the file to be saved as name, after the checks of cansave.
    result open(const char *name, bool replace, bool live = false);

    // Where the file's bytes go: a stream open for writing, which may seek.
    std::FILE *stream() const
    {
        return f;
    }

    // Puts the file in place, on the disk before name shows it. It goes once
    // the file stands whole, *warning then telling of what could not be
    // tidied after, which is no failure; on failure name is as it was. A
    // file it replaces is kept under a temporary name beside it, where the
    // file system can swap two names, until keep() or unsave().
    result save(std::string *warning);

    // Undoes the save, so that several files are saved all or none: removes
    // the saved file when nothing stood at its name before, or puts back the
    // file it replaced where that was kept (else the file saved stays).
    result unsave();

    // Lets the file that the save replaced go: the save stands for good.
    // What could not be removed is told of in *warning.
    void keep(std::string *warning);

    // Gives up the file before it is saved, leaving nothing.
    void drop();

  private:
    enum class way { none, unnamed, temp, output, live };
    bool linkin(std::string *warning);
    bool placetemp(std::string *warning);
    bool putover();
    bool tooutput();
    bool settled();

    std::string name, temp, old; // old: the file replaced, kept for unsave()
    bool replace = false, existed = false, saved = false;
    way how = way::none;
    std::FILE *f = nullptr;
};

// Saves the len bytes at data as name, as an outfile does, through out,
// which can then unsave or keep it; or for good, when no outfile is given.
result savefile(outfile &out, const char *name, const unsigned char *data, std::size_t len,
                bool replace, std::string *warning);
result savefile(const char *name, const unsigned char *data, std::size_t len, bool replace,
                std::string *warning);

#endif
