// The two signals ignored, where the system has them (Windows has neither).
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
