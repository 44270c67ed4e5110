// Writes that fail with an error, where by default a signal would kill the command.
#ifndef TAVRIK_WRITEFAIL_H
#define TAVRIK_WRITEFAIL_H

// After this, a write past the file-size limit, or into a pipe that nobody
// reads any more, fails with an error like any other (EFBIG, EPIPE), which
// the command reports with its message and status, cleaning up as after any
// failed write. By default each kills the command, message and status lost,
// and a file half written. Windows has neither signal.
void writesfailnotkill();

#endif
