// Lays the object code into the output from the output's current position on.
#ifndef TAVRIK_LAYIN_H
#define TAVRIK_LAYIN_H

#include <cstdio>

#include "iostatus.h"

// Copies fileobj to its end into fileout, each byte over the one at its
// position; past the end of the output the file grows. Stops at the first
// read or write error.
iostatus layin(std::FILE *fileobj, std::FILE *fileout);

#endif
