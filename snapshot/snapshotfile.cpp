// The file read whole up to the largest snapshot, then as a SNA by its length or else by
// libspectrum.
#include "snapshotfile.h"

#include <algorithm>

#include "emulated.h"
#include "readwhole.h"
#include "snafile.h"

result readsnapshot(const char *name, snapshot *s)
{
    std::vector<unsigned char> file;
    if (const result r = readwholeupto(name, snapshotmost, "snapshot", &file); !r)
        return r;
    if (file.size() != snalen)
        return reademulated(file, name, s);
    s->format = snapformat::sna;
    std::copy(file.begin(), file.end(), s->sna.begin());
    if (const result r = runnable(s->sna.data()); !r)
        return result::failed(r.why(), name);
    return {};
}
