// A run of tavrik-run on the machine: the keys typed, the frames run, and the stop at a halt.
#include "session.h"

#include <cstring>

namespace {

// Holds the keys of p down, and every other key up.
void hold(spectrum &zx, const keypress &p)
{
    std::memset(zx.keys, 0, sizeof zx.keys);
    for (std::size_t i = 0; i < keycount; ++i)
        if (p[i])
            press(zx, keyboard[i]);
}

} // namespace

bool runsession(spectrum &zx, const std::vector<keystep> &keys, unsigned long frames,
                bool untilhalt)
{
    for (const keystep &k : keys) {
        hold(zx, k.keys);
        if (zx.runframes(k.frames, untilhalt))
            return true;
    }
    hold(zx, {});
    return zx.runframes(frames, untilhalt);
}
