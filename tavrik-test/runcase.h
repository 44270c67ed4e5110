// One test of a cases file run on the machine from a fresh load of its snapshot, and judged.
#ifndef TAVRIK_TEST_RUNCASE_H
#define TAVRIK_TEST_RUNCASE_H

#include <string>
#include <vector>

#include "cases.h"
#include "report.h"
#include "result.h"
#include "spectrum.h"

// Where the difference pictures of failed picture checks go, and what
// became of them in this run.
struct pictureout {
    std::string folder;               // "" for the current one, else ending in '/'
    std::vector<std::string> written; // the pictures' names so far, without .diff.png
    result saved;                     // failed: the first that could not be saved, and why
};

// Runs test c of file f on zx, loaded from its snapshot on rom, and checks
// what it left. A picture that differs is drawn as NAME.diff.png, and the
// screen found saved as NAME.found.png (NAME.2.diff.png and on for a second
// in the run), in out's folder.
testresult runcase(spectrum &zx, const unsigned char *rom, const casefile &f, const testcase &c,
                   pictureout *out);

#endif
