// Each word of argv matched against the command's options and the two every command has.
#include "cmdline.h"

#include <cstring>

#include "decimal.h"
#include "messages.h"

namespace {

enum { helpid = -1, versionid = -2 };

const optiondef common[] = {{"help", 'h', helpid, false}, {"version", 'V', versionid, false}};

const optiondef *find(const std::vector<optiondef> &known, char letter, const std::string &name)
{
    for (const optiondef &d : known)
        if (letter ? d.letter == letter : name == d.name)
            return &d;
    for (const optiondef &d : common)
        if (letter ? d.letter == letter : name == d.name)
            return &d;
    return nullptr;
}

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool readcmdline(int argc, char *argv[], const std::vector<optiondef> &known, const optaction &take,
                 cmdline *c)
{
    std::string refused;
    const auto use = [&](const optiondef &d, const std::string &opt, const char *value) {
        if (d.id == helpid)
            c->help = true;
        else if (d.id == versionid)
            c->version = true;
        else if (std::string why = take(d.id, opt, value); !why.empty() && refused.empty())
            refused = why;
    };
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!options || arg[0] != '-' || arg[1] == '\0') {
            c->operands.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (arg[1] == '-') {
            const char *eq = std::strchr(arg, '=');
            const std::string opt = eq ? std::string(arg, eq) : std::string(arg);
            const optiondef *d = find(known, '\0', opt.substr(2));
            if (!d)
                return complain("unknown option: " + opt);
            const char *value = eq ? eq + 1 : nullptr;
            if (!d->takesvalue && value)
                return complain(opt + " takes no value");
            if (d->takesvalue && !value) {
                if (i + 1 == argc)
                    return complain(opt + " needs a value");
                value = argv[++i];
            }
            use(*d, opt, value);
            continue;
        }
        for (const char *p = arg + 1; *p; ++p) {
            const std::string opt = {'-', *p};
            const optiondef *d = find(known, *p, "");
            if (!d)
                return complain("unknown option: " + opt);
            if (!d->takesvalue) {
                use(*d, opt, nullptr);
                continue;
            }
            const char *value = p[1] ? p + 1 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value)
                return complain(opt + " needs a value");
            use(*d, opt, value);
            break;
        }
    }
    return c->help || c->version || refused.empty() || complain(refused);
}

bool readnumber(const char *text, unsigned long *n, const char **end)
{
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long base = hex ? 16 : 10;
    const char *p = hex ? text + 2 : text;
    const char *first = p;
    unsigned long v = 0;
    for (int d; (d = hexdigit(*p)) >= 0 && static_cast<unsigned long>(d) < base; ++p)
        if (v <= decimalbig)
            v = v * base + static_cast<unsigned long>(d);
    if (end)
        *end = p;
    *n = v;
    return p > first && (end || *p == '\0');
}

int helporversion(bool help, void (*usage)(std::FILE *), const char *version)
{
    if (help)
        usage(stdout);
    else
        std::printf("%s %s\n", progname(), version);
    return reported();
}
