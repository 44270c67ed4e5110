// The command lines of tavrik-template and tavrik-run: options as users expect them, and the one
// way to fail.
#include "cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const optiondef *byletter(const std::vector<optiondef> &known, char letter)
{
    for (const optiondef &s : known)
        if (s.letter == letter)
            return &s;
    return nullptr;
}

const optiondef *byname(const std::vector<optiondef> &known, const std::string &name)
{
    for (const optiondef &s : known)
        if (name == s.name)
            return &s;
    return nullptr;
}

} // namespace

bool readcmdline(const char *prog, int argc, char *argv[], const std::vector<optiondef> &known,
                 const optaction &take, std::vector<const char *> *operands)
{
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!options || arg[0] != '-' || arg[1] == '\0') {
            operands->push_back(arg); // "-" alone is an operand, as everywhere
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (arg[1] == '-') {
            const char *eq = std::strchr(arg, '=');
            const std::string opt = eq ? std::string(arg, eq) : std::string(arg);
            const optiondef *s = byname(known, opt.substr(2));
            if (!s)
                return complain(prog, "unknown option: " + opt);
            const char *value = eq ? eq + 1 : nullptr;
            if (!s->takesvalue && value)
                return complain(prog, opt + " takes no value");
            if (s->takesvalue && !value) {
                if (i + 1 == argc)
                    return complain(prog, opt + " needs a value");
                value = argv[++i];
            }
            if (!take(s->letter, opt, value))
                return false;
            continue;
        }
        for (const char *p = arg + 1; *p; ++p) {
            const std::string opt = {'-', *p};
            const optiondef *s = byletter(known, *p);
            if (!s)
                return complain(prog, "unknown option: " + opt);
            if (!s->takesvalue) {
                if (!take(s->letter, opt, nullptr))
                    return false;
                continue;
            }
            const char *value = p[1] ? p + 1 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value)
                return complain(prog, opt + " needs a value");
            if (!take(s->letter, opt, value))
                return false;
            break;
        }
    }
    return true;
}

bool complain(const char *prog, const std::string &what)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", prog, what.c_str(),
                 prog);
    return false;
}

int fail(const char *prog, const std::string &what, const std::string &why)
{
    std::fprintf(stderr, "%s: %s%s%s\n", prog, what.c_str(), what.empty() ? "" : ": ", why.c_str());
    return EXIT_FAILURE;
}

int reported(const char *prog)
{
    // A write that failed before the flush (a terminal takes each line as it
    // ends) leaves the flush nothing to fail on: only the stream's error
    // indicator, and errno from that write, tell of it.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return EXIT_SUCCESS;
    return fail(prog, "standard output", std::strerror(errno));
}

int helporversion(const char *prog, bool help, void (*usage)(std::FILE *), const char *version)
{
    if (help)
        usage(stdout);
    else
        std::printf("%s %s\n", prog, version);
    return reported(prog);
}
