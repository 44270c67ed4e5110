// readwhole with a 48K SNA's size and name.
#include "snapshotfile.h"

#include "readwhole.h"

bool readsnapshot(const char *name, unsigned char sna[snalen], std::string *why)
{
    return readwhole(name, sna, snalen, "48K SNA snapshot", why);
}
