// A case's last instructions, kept as it runs for its report, without a line made for each.
#ifndef TAVRIK_TEST_LASTSTEPS_H
#define TAVRIK_TEST_LASTSTEPS_H

#include <cstddef>
#include <string>

#include "session.h"
#include "symbols.h"
#include "trace.h"

// A ring of the last instructions run, each as noted for its trace line:
// a run of many frames notes every instruction, a few bytes each, and only
// the last few become lines, once the run is over.
class laststeps : public watcher {
  public:
    static constexpr std::size_t kept = 8;

    stepped step(spectrum &zx) override;

    // The trace lines of the last instructions (kept at most), the oldest
    // first, with the names of names beside their addresses (none when null).
    std::string lines(const symboltable *names) const;

  private:
    tracedstep ring[kept];
    unsigned long long count = 0;
};

#endif
