// readwhole with a 48K SNA's size and name, then the header's check.
#include "snapshotfile.h"

#include "readwhole.h"
#include "snafile.h"

result readsnapshot(const char *name, unsigned char sna[snalen])
{
    if (const result r = readwhole(name, sna, snalen, "48K SNA snapshot"); !r)
        return r;
    if (const std::string why = unrunnable(sna); !why.empty())
        return result::failed(why, name);
    return {};
}
