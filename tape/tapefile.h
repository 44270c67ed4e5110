// A tape file read with libspectrum: .tap, .tzx, .pzx, .csw and whatever else it reads as a tape.
#ifndef TAVRIK_TAPEFILE_H
#define TAVRIK_TAPEFILE_H

#include <libspectrum.h>

#include <cstddef>
#include <string>
#include <vector>

#include "result.h"

// The largest tape file read: a tape of an hour as a CSW recording takes
// some tens of MB; a TZX of a game, tens of KB.
constexpr std::size_t tapemost = 64u << 20;

// A tape: its blocks as libspectrum reads them from the file, which plays
// them into the EAR input edge by edge (deck.h).
class tapefile {
  public:
    tapefile() = default;
    ~tapefile();
    tapefile(const tapefile &) = delete;
    tapefile &operator=(const tapefile &) = delete;

    // Reads the file name, which must be a regular file of tapemost bytes at
    // the most that libspectrum takes for a tape and that plays a pulse.
    // Fails naming the file: a snapshot, or another kind of file libspectrum
    // knows, is told apart from one it cannot read.
    result read(const char *name);

    libspectrum_tape *tape() const
    {
        return lib;
    }

    // The tape as read, to play from its start: its blocks read afresh, so
    // that nothing of a play before it stays (a loop it stood in).
    void rewind();
    const std::string &name() const
    {
        return path;
    }

    // The blocks, and the T-states they play in the order the file holds
    // them, a loop's as many times as it plays them, a jump not taken.
    std::size_t blocks() const
    {
        return count;
    }
    unsigned long long length() const
    {
        return tstates;
    }

  private:
    libspectrum_tape *lib = nullptr;
    std::vector<unsigned char> bytes; // the file's
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    std::string path;
    std::size_t count = 0;
    unsigned long long tstates = 0;
};

#endif
