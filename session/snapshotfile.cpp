// readwhole with a 48K SNA's size and name.
#include "snapshotfile.h"

#include "readwhole.h"

result readsnapshot(const char *name, unsigned char sna[snalen])
{
    return readwhole(name, sna, snalen, "48K SNA snapshot");
}
