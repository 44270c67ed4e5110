// The files a run of tavrik-test writes, none one it reads: the report, failed checks' pictures.
#ifndef TAVRIK_TEST_OUTFILES_H
#define TAVRIK_TEST_OUTFILES_H

#include <string>
#include <vector>

#include "cases.h"
#include "result.h"
#include "samefile.h"
#include "testargs.h"

// Whether the report may replace what stands at name: nothing, an empty
// file, one of XML as a report is (its first byte past blanks '<'), or a
// symbolic link, which is replaced itself; never another file, such as the
// cases file that --junit *.toml, the report's name forgotten, takes for
// it. Fails naming name.
result replacesreport(const char *name);

// The same for the coverage: nothing, an empty file, or one that begins
// as a tracefile does (TN: or SF:) or XML does ('<').
result replacescoverage(const char *name);

// The same for the profile: nothing, an empty file, or a callgrind profile,
// whose first line is "# callgrind format".
result replacesprofile(const char *name);

// A file a run writes that the command line names: where testargs keeps
// the name, what a message calls it, and what it may replace.
struct testfile {
    const char *testargs::*name;
    const char *what;
    result (*replaces)(const char *name);
};
inline constexpr testfile testfiles[] = {
    {&testargs::junit, "the report", replacesreport},
    {&testargs::coverage, "the coverage", replacescoverage},
    {&testargs::profile, "the profile", replacesprofile},
};

// Notes the files a run reads in *reads: the ROM, the --symbols and
// --listing files, and each cases file with the snapshots, symbol files,
// listings and pictures it names (those read before a fault, in one that
// cannot be used).
result runreads(const std::string &rom, const std::vector<const char *> &symbolfiles,
                const std::vector<const char *> &listingfiles, const std::vector<casefile> &files,
                filesread *reads);

// Checks each file of testfiles that a's command line names against the
// files read, the others it writes, and what it would replace, and adds it
// to *written. Fails naming the first that may not be written.
result claimfiles(const testargs &a, const filesread &reads, std::vector<const char *> *written);

// The folder --out names for the pictures, made when missing (its parents
// are not), before any other file is looked at, for the report may go in
// it; and a folder made taken away again unless kept, once the run is sure
// to go on, so that a run refused before its tests leaves none behind.
class picturefolder {
  public:
    picturefolder() = default;
    picturefolder(const picturefolder &) = delete;
    picturefolder &operator=(const picturefolder &) = delete;
    ~picturefolder();

    // Fails naming out when something else stands there, or the folder
    // cannot be made.
    result make(const char *out);

    // As the pictures' names begin with it: "" for none (the current
    // folder), else out with one '/' at its end however many were typed.
    const std::string &name() const
    {
        return folder;
    }

    void keep()
    {
        made.clear();
    }

  private:
    std::string folder;
    std::string made; // the folder make made, until it is kept
};

// The stem of each test's pictures, STEM.diff.png and STEM.found.png, by
// file and by test ("" for a test without a png check), into *stems:
// folder, as picturefolder names it, and the expected picture's name less
// its .png, numbered from 2 (NAME.2) for a second test of the run that
// expects a picture of that name, and on past any name whose pictures
// would be a file the run reads or one of written. So a test's pictures
// keep their names whichever tests fail.
result picturestems(const std::vector<casefile> &files, const std::string &folder,
                    const filesread &reads, const std::vector<const char *> &written,
                    std::vector<std::vector<std::string>> *stems);

#endif
