// A test's writes confined as its run goes: each write to memory heard, the first outside caught.
#ifndef TAVRIK_TEST_WRITES_H
#define TAVRIK_TEST_WRITES_H

#include <bitset>

#include "cases.h"
#include "spectrum.h"

// Hears the writes of a test's run, and catches the first to an address
// the test may not write: any in the ROM, and in the RAM any outside its
// ranges and, with its stack, outside the bytes below the SP the run
// started with, down to the lowest SP a write has found (a push writes
// with SP at the byte it writes). The run stops once caught holds.
class writeguard : public writelistener {
  public:
    // Starts a run of zx that may write as allowed says, SP sp at its start,
    // its T-states counted from the clock() start.
    void begin(const writable &allowed, const spectrum &zx, unsigned sp, unsigned long long start);

    void wrote(const memorywrite &w) override;

    bool caught = false;
    memorywrite stray = {}; // the write caught, its clock the run's T-state then

    // The stack's bytes when the write was caught: from low up to below top
    // (none when low is top), each 65536 for an SP of 0.
    unsigned long low = 0, top = 0;

  private:
    std::bitset<memlen> ranges;
    bool stack = false;
    const spectrum *zx = nullptr;
    unsigned long long start = 0;
};

#endif
