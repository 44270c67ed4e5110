// Writes that fail with an error, where by default a signal would kill the command.
#ifndef TAVRIK_WRITEFAIL_H
#define TAVRIK_WRITEFAIL_H

// A write past the file-size limit fails with EFBIG, which the command
// reports and cleans up after, instead of SIGXFSZ killing it with its file
// half written and its message lost.
void filesizefails();

// A write into a pipe that nobody reads any more fails with EPIPE instead of
// SIGPIPE ending the command. tavrik wants this: its exit status is the
// link's, wherever its messages go; the other two are filters, which such a
// pipe may end quietly.
void pipesfail();

#endif
