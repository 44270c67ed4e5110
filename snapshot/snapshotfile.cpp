// readwhole with a 48K SNA's size and name, then the header's check.
#include "snapshotfile.h"

#include "readwhole.h"
#include "snafile.h"

result readsnapshot(const char *name, unsigned char sna[snalen])
{
    if (const result r = readwhole(name, sna, snalen, "48K SNA snapshot"); !r)
        return r;
    if (const result r = runnable(sna); !r)
        return result::failed(r.why(), name);
    return {};
}
