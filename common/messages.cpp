// Every message a line on standard error; standard output checked once, at the end.
#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char *name = "tavrik";
}

void setprogname(const char *n)
{
    name = n;
}

const char *progname()
{
    return name;
}

int fail(const std::string &what, const std::string &why)
{
    std::fprintf(stderr, "%s: %s%s%s\n", name, what.c_str(), what.empty() ? "" : ": ", why.c_str());
    return EXIT_FAILURE;
}

int fail(const result &r)
{
    return fail(r.what(), r.why());
}

void warn(const std::string &what)
{
    std::fprintf(stderr, "%s: warning: %s\n", name, what.c_str());
}

int complain(const result &r)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name,
                 r.message().c_str(), name);
    return EXIT_FAILURE;
}

result outputreached()
{
    // A write that failed before the flush (a terminal takes each line as it
    // ends) leaves the flush nothing to fail on: only the stream's error
    // indicator, and errno from that write, tell of it.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return {};
    return result::failed(std::strerror(errno), "standard output");
}

int reported()
{
    const result r = outputreached();
    return r ? EXIT_SUCCESS : fail(r);
}
