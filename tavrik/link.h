// One link run: the object laid into a copy of the template, under the output name.
#ifndef TAVRIK_LINK_H
#define TAVRIK_LINK_H

#include <cstdio>

// Links objname into a copy of the template (imgname) at the decimal load
// address address, as nome; an output that is an input is refused before any
// file is opened, since opening it truncates it. The messages go to report,
// each after a line end. Yields EXIT_SUCCESS once the output is safely closed, else EXIT_FAILURE.
int linkobject(const char *objname, const char *nome, const char *address, std::FILE *report);

#endif
