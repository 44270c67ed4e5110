// Lays the object code into the output from the output's current position on.
#ifndef TAVRIK_LAYIN_H
#define TAVRIK_LAYIN_H

#include <cstdio>

#include "iostatus.h"

// Stops at the first read or write error; past the output's end the file grows.
iostatus layin(std::FILE *fileobj, std::FILE *fileout);

#endif
