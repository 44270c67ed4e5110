// One test of a cases file run on the machine from a fresh load of its snapshot, and judged.
#ifndef TAVRIK_TEST_RUNCASE_H
#define TAVRIK_TEST_RUNCASE_H

#include <string>
#include <vector>

#include "cases.h"
#include "report.h"
#include "result.h"
#include "spectrum.h"

// The pictures of the test run, should its picture check fail, and what
// became of those of the run so far.
struct pictureout {
    std::string stem; // STEM.diff.png and STEM.found.png, as picturestems names them
    result saved;     // failed: the first picture of the run that could not be saved, and why
};

// Runs test c of file f on zx, loaded from its snapshot on rom, and checks
// what it left. A picture that differs is drawn as out's STEM.diff.png, and
// the screen found saved as STEM.found.png.
testresult runcase(spectrum &zx, const unsigned char *rom, const casefile &f, const testcase &c,
                   pictureout *out);

#endif
