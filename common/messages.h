// How tavrik-template and tavrik-run speak: messages after their name, and the exit status.
#ifndef TAVRIK_MESSAGES_H
#define TAVRIK_MESSAGES_H

#include <string>

#include "result.h"

// The command's name, set as its main starts.
void setprogname(const char *name);
const char *progname();

// "prog: what: why" on standard error ("prog: why" when what is empty).
// Yields the exit status 1, for the caller to return once nothing is open.
int fail(const std::string &what, const std::string &why);

// The same for a step's failure: "prog: what: why".
int fail(const result &r);

// What went wrong beside a run that still succeeds.
void warn(const std::string &what);

// A command line that cannot be run: "prog: what: why" and a hint at
// --help. Yields the exit status 1, as fail does.
int complain(const result &r);

// Whether all that was written to standard output has reached it, flushed:
// else "standard output" and the system's reason.
result outputreached();

// The exit status once all is written to standard output: a report that
// does not reach it fails the run, with the system's reason.
int reported();

#endif
