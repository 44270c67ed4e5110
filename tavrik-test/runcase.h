// One test of a cases file run on the machine from a fresh load of its snapshot, and judged.
#ifndef TAVRIK_TEST_RUNCASE_H
#define TAVRIK_TEST_RUNCASE_H

#include <bitset>
#include <string>
#include <vector>

#include "cases.h"
#include "laststeps.h"
#include "picture.h"
#include "ports.h"
#include "profile.h"
#include "profiler.h"
#include "report.h"
#include "result.h"
#include "routines.h"
#include "screen.h"
#include "spectrum.h"
#include "writes.h"

// What the tests run on, one at a time: the machine and the ROM it runs, and
// the room a test is run and judged in. Large (the machine's memory, the
// pictures): keep it off the stack.
struct testbench {
    spectrum zx;
    unsigned char rom[romlen];

    // The room: the stops' addresses, the last instructions, the ports'
    // accesses, the stubs and calls, the writes, the screen's text and
    // pictures, the PNG of one.
    std::bitset<memlen> untilpcs;
    laststeps last;
    portwatch ports;
    routinewatch routines;
    writeguard guard;
    char text[textmax];
    camera cam;
    unsigned char found[picturelen], difference[picturelen];
    unsigned char png[pngroom(picturew, pictureh)];

    // The profile each run's costs go to, its machine's observer; none when null.
    profiler *profiling = nullptr;
    profile *profiled = nullptr;
};

// The pictures of the test run, should its picture check fail, and what
// became of those of the run so far.
struct pictureout {
    std::string stem; // STEM.diff.png and STEM.found.png, as picturestems names them
    result saved;     // failed: the first picture of the run that could not be saved, and why
};

// Runs test c of file f on the bench's machine, loaded from its snapshot on
// the bench's ROM, and checks what it left. A picture that differs is drawn
// as out's STEM.diff.png, and the screen found saved as STEM.found.png.
testresult runcase(testbench *b, const casefile &f, const testcase &c, pictureout *out);

#endif
