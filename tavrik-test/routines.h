// A test's routines as its run reaches them: those stubbed, which return at once, and those
// counted.
#ifndef TAVRIK_TEST_ROUTINES_H
#define TAVRIK_TEST_ROUTINES_H

#include <bitset>
#include <vector>

#include "cases.h"
#include "session.h"
#include "spectrum.h"

// The stubs and the call counts of a test, seen before each instruction of
// its run: a step that starts an instruction at an address counted counts
// it; one at a stub sets the stub's registers, and runs a RET in the place
// of the routine's first byte, put there for that step alone, so that it
// is timed as the RET, its fetch and its reads of the stack waiting for
// the ULA as they would, and traced and profiled as one, though the
// coverage of the program does not count it. The steps themselves are
// another watcher's, which notes what runs.
class routinewatch : public watcher {
  public:
    // Starts a run of c, each step taken by inner.
    void begin(const testcase &c, watcher *inner);

    stepped step(spectrum &zx) override;

    result going() const override
    {
        return next->going();
    }

    // How many times the run reached each of the test's calls, in order.
    std::vector<unsigned long long> reached;

  private:
    std::bitset<memlen> marked; // the addresses stubbed or counted
    const testcase *test = nullptr;
    watcher *next = nullptr;
};

#endif
