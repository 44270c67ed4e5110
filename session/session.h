// A run of a snapshot: the keys typed, the frames run, where it stops, what it records.
#ifndef TAVRIK_SESSION_H
#define TAVRIK_SESSION_H

#include <bitset>
#include <string>
#include <vector>

#include "keys.h"
#include "result.h"
#include "screen.h"
#include "spectrum.h"

// The frames a run takes after its keys unless told otherwise (tavrik-run's
// --frames, a test's frames): 2 s of Spectrum time.
constexpr unsigned long defaultframes = 100;

// What sees each instruction of a run: tavrik-run's trace, tavrik-test's
// last instructions.
class watcher {
  public:
    // Steps zx as spectrum::step() does, noting what it ran.
    virtual stepped step(spectrum &zx) = 0;

    // Whether every record has gone well: else it fails, naming nothing,
    // with why one did not.
    virtual result going() const
    {
        return {};
    }

  protected:
    ~watcher() = default;
};

// A moving picture that a run adds to as it goes: tavrik-run's GIF.
class movie {
  public:
    // Adds the picture of zx as the beam has drawn it, shown for hundredths
    // of a second. Fails naming nothing.
    virtual result add(const spectrum &zx, unsigned hundredths) = 0;

  protected:
    ~movie() = default;
};

// Where a run may stop before its frames end.
struct stops {
    bool halt = false;                        // --until-halt: halted with interrupts off
    const std::bitset<memlen> *pcs = nullptr; // --until-pc: before the instruction at one of these
    // --call: the routine returned to ret, as SP was retsp before the call:
    // at ret with SP back at retsp, or with SP anywhere just after a return
    // (RET, RET cc, RETI, RETN, JP (HL), JP (IX), JP (IY)), which a routine
    // that leaves the stack moved comes back by. A call of ret, a jump to
    // it or a run into it, with SP elsewhere, or an interrupt's return to
    // it, is no return.
    bool call = false;
    unsigned ret = 0, retsp = 0;
    // What hears the run raised it, for the run to end before the next
    // instruction: a test's write where it may not write.
    const bool *caught = nullptr;
};

// What a run records as it goes, and the files it records them in.
struct records {
    watcher *watch = nullptr;        // every instruction and interrupt
    const char *watchfile = nullptr; // the file it writes, which a failure names
    movie *film = nullptr;           // the picture, every every frames
    const char *moviefile = nullptr;
    unsigned long every = 1;
};

struct ran {
    // failed: a record could not be written; caught: stops::caught was raised.
    enum { frames, halted, reached, returned, caught, failed } end;
    unsigned long long instructions, interrupts; // run and taken
    result failure;                              // when failed: the file, and why
};

// Runs zx from the start of a frame through the keys' steps, one after
// another from the first frame, then frames more, until a stop, keeping the
// records.
ran runsession(spectrum &zx, const std::vector<keystep> &keys, unsigned long frames,
               const stops &stop, const records &rec);

// The picture of the screen that the run r leaves zx showing, taken with
// cam, into rgbpixels in Fuse's colours (rgbpicture's): tavrik-run's --png,
// and what a test's png is compared with. After frames alone the run stands
// at a frame's end, and it is the frame the beam drew (camera::colours). At
// a stop, which comes within a frame, it is the screen and the border as
// memory holds them (heldpicture): the beam has drawn only part of what the
// program did in that frame, and nothing of what a routine called just
// after the interrupt drew.
void runpicture(const spectrum &zx, const ran &r, camera *cam, unsigned char rgbpixels[picturelen]);

#endif
