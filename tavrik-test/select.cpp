// An operand's ":N" told from a name that holds it; a name held or a glob matched by fnmatch.
#include "select.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>

#include "cmdline.h"

result readoperand(const char *arg, casesarg *c)
{
    *c = {arg, 0, ""};
    // This fills nothing that is read later: only whether lstat finds the name matters.
    struct stat st;
    if (lstat(arg, &st) == 0)
        return {};
    const char *colon = std::strrchr(arg, ':');
    // The last colon needs a name before it and nothing but digits after it: "a:b:3" becomes path
    // "a:b" and test 3, while ":3", "a:" and "a:-3" stay whole names.
    if (!colon || colon == arg || !colon[1] ||
        std::strspn(colon + 1, "0123456789") != std::strlen(colon + 1))
        return {};
    unsigned long n;
    // When readnumber refuses the digits, *c stays as first set: the whole operand as path, and
    // test 0.
    if (!readnumber(colon + 1, &n))
        return {};
    if (n == 0)
        return result::failed(std::string(arg) +
                              ": tests are numbered from 1, as TAP numbers them");
    *c = {std::string(arg, colon), n, colon + 1};
    return {};
}

bool filtered(const std::string &filter, const std::string &name)
{
    if (filter.find('*') != std::string::npos)
        return fnmatch(filter.c_str(), name.c_str(), 0) == 0;
    return name.find(filter) != std::string::npos;
}

result choosetests(const casefile &f, const casesarg &arg, const char *filter,
                   std::vector<std::size_t> *chosen)
{
    chosen->clear();
    const std::size_t count = f.tests.size();
    // An arg.test of 0 never exceeds count, so a file without tests passes here and leaves *chosen
    // empty.
    if (arg.test > count)
        return result::failed("it has " + std::to_string(count) +
                                  (count == 1 ? " test" : " tests") + ", and no test " + arg.number,
                              arg.path);
    // arg.test counts from 1 and i from 0, so FILE:3 picks index 2. The filter applies to that
    // test too, and leaving none is no failure.
    for (std::size_t i = 0; i < count; ++i)
        if ((arg.test == 0 || arg.test == i + 1) && (!filter || filtered(filter, f.tests[i].name)))
            chosen->push_back(i);
    return {};
}
