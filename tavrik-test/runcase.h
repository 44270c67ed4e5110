// One test of a cases file run on the machine from a fresh load of its snapshot, and judged.
#ifndef TAVRIK_TEST_RUNCASE_H
#define TAVRIK_TEST_RUNCASE_H

#include <bitset>
#include <string>
#include <vector>

#include "cases.h"
#include "laststeps.h"
#include "picture.h"
#include "report.h"
#include "result.h"
#include "screen.h"
#include "spectrum.h"

// What the tests run on, one at a time: the machine and the ROM it runs, and
// the room a test is run and judged in. Large (the machine's memory, the
// pictures): keep it off the stack.
struct testbench {
    spectrum zx;
    unsigned char rom[romlen];

    // The room: the stops' addresses, the last instructions, the screen's
    // text and pictures, the PNG of one.
    std::bitset<memlen> untilpcs;
    laststeps last;
    char text[textmax];
    camera cam;
    unsigned char colours[picturepixels];
    unsigned char found[picturelen], difference[picturelen];
    unsigned char png[pngroom(picturew, pictureh)];
};

// Where the difference pictures of failed picture checks go, and what
// became of them in this run.
struct pictureout {
    std::string folder;               // "" for the current one, else ending in '/'
    std::vector<std::string> written; // the pictures' names so far, without .diff.png
    result saved;                     // failed: the first that could not be saved, and why
};

// Runs test c of file f on the bench's machine, loaded from its snapshot on
// the bench's ROM, and checks what it left. A picture that differs is drawn
// as NAME.diff.png, and the screen found saved as NAME.found.png
// (NAME.2.diff.png and on for a second in the run), in out's folder.
testresult runcase(testbench *b, const casefile &f, const testcase &c, pictureout *out);

#endif
