// Writes that fail with an error, where by default a signal would kill the command.
#include "writefail.h"

#include <csignal>

void filesizefails()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void pipesfail()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
