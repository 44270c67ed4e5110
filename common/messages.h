// How tavrik-template and tavrik-run speak: errors and warnings on standard error after the
// command's name, and the exit status once standard output is written.
#ifndef TAVRIK_MESSAGES_H
#define TAVRIK_MESSAGES_H

#include <string>

// The command's name, set once as its main starts.
void setprogname(const char *name);
const char *progname();

// A run that fails: "prog: what: why" (only "prog: why" when what is empty).
// Yields the exit status 1, for the caller to return once nothing is open.
int fail(const std::string &what, const std::string &why);

// What went wrong beside a run that still succeeds: "prog: warning: what".
void warn(const std::string &what);

// A command line that cannot be run: "prog: what" and a hint at --help. Yields false.
bool complain(const std::string &what);

// The exit status once all is written to standard output: a report that
// does not reach it is a failure too, with the system's reason.
int reported();

#endif
