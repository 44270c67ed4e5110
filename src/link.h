// One link run: the object laid into a copy of the template, under the output name.
#ifndef TAVRIK_LINK_H
#define TAVRIK_LINK_H

#include <cstdio>

// Links the object file objname into a copy of the template, image.sna in
// the current folder, at the decimal load address text address, written to nome, the output name
// (formed from objname by outname). Opening the output truncates it, so an
// output that is an input is refused before any file is opened. Every file
// that opens is closed again; the run's messages go to report, each
// beginning with a line end, "Done!" ending with one too. Yields the exit
// status: EXIT_SUCCESS once the output is written and safely closed, else
// EXIT_FAILURE.
int linkobject(const char *objname, const char *nome, const char *address, std::FILE *report);

#endif
