// Writes that fail with an error, where by default a signal would kill the command.
#include "writefail.h"

#include <csignal>

void writesfailnotkill()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
