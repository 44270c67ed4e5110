// A listing's format told by its bytes, its lines checked against RAM and against the others'.
#include "listings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "readwhole.h"

namespace {

// The largest listing read: a cases file's program fills 48 KiB at most,
// and SDCC's debug file of a large program is a few MiB.
constexpr std::size_t largest = 64 * 1024 * 1024;

constexpr unsigned long ramstart = 16384, top = 65535;

std::string hex(unsigned long v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04lX", v);
    return text;
}

// "calc.lst:12", or the file alone where the listing tells no line.
std::string place(const std::string &file, unsigned long at)
{
    return at ? file + ":" + std::to_string(at) : file;
}

std::string folderof(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool before(const codeline &a, const codeline &b)
{
    return std::tie(a.addr, a.source, a.line) < std::tie(b.addr, b.source, b.line);
}

} // namespace

result listings::read(const char *path)
{
    std::string bytes;
    if (const result r = readupto(path, largest, &bytes, "listing"); !r)
        return r;
    return add(path, bytes);
}

result listings::add(const std::string &file, std::string_view bytes)
{
    const listingformat *format = nullptr;
    for (const listingformat &f : listingformats())
        if (f.opens(bytes))
            format = &f;
    if (!format)
        return result::failed("not a listing of " + listingformatlist(), file);
    listed got;
    const std::string folder = folderof(file);
    if (const result r = format->read(bytes, folder, &got); !r)
        return result::failed(r.why(), r.what().empty() ? file : file + ":" + r.what());

    // The sources named from the listing's folder, and each line in RAM.
    std::vector<std::string> named = names;
    std::vector<std::size_t> sources;
    for (const std::string &s : got.sources) {
        const std::string name = s.empty() || s[0] == '/' ? s : folder + s;
        const auto known = std::find(named.begin(), named.end(), name);
        sources.push_back(static_cast<std::size_t>(known - named.begin()));
        if (known == named.end())
            named.push_back(name);
    }
    std::vector<codeline> added;
    std::vector<unsigned long> addedat;
    for (const listedline &l : got.lines) {
        if (l.addr < ramstart || l.addr > top)
            return result::failed(
                got.sources[l.source] + ":" + std::to_string(l.line) + " is at " + hex(l.addr) +
                    (l.addr > top ? ", past 65535, the top of memory"
                                  : ", in the ROM; a listing covers a program in RAM, " +
                                        std::to_string(ramstart) + " to " + std::to_string(top)),
                place(file, l.at));
        added.push_back({static_cast<unsigned>(l.addr), sources[l.source], l.line, l.shares, l.c});
        addedat.push_back(l.at);
    }
    // The file's lines in order, one of each, held when one of its lines
    // holds the instruction.
    std::vector<std::size_t> order(added.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(added[a], added[b]); });
    std::vector<codeline> mine;
    std::vector<unsigned long> mineat;
    for (const std::size_t i : order) {
        const codeline &l = added[i];
        if (!mine.empty() && !before(mine.back(), l)) {
            mine.back().shares = mine.back().shares && l.shares;
            continue;
        }
        mine.push_back(l);
        mineat.push_back(addedat[i]);
    }

    // Against the listings read before: an address both cover has the same lines in both.
    const auto linesof = [](const std::vector<codeline> &v, std::size_t from) {
        std::size_t to = from;
        while (to < v.size() && v[to].addr == v[from].addr)
            ++to;
        return to;
    };
    for (std::size_t i = 0; i < mine.size();) {
        const std::size_t end = linesof(mine, i);
        const auto there =
            std::lower_bound(code.begin(), code.end(), mine[i].addr,
                             [](const codeline &c, unsigned addr) { return c.addr < addr; });
        if (there != code.end() && there->addr == mine[i].addr) {
            const std::size_t from = static_cast<std::size_t>(there - code.begin());
            const std::size_t to = linesof(code, from);
            bool same = to - from == end - i;
            for (std::size_t k = 0; same && k < end - i; ++k)
                same = code[from + k].source == mine[i + k].source &&
                       code[from + k].line == mine[i + k].line;
            if (!same) {
                const auto shown = [&named](const codeline &c) {
                    return named[c.source] + ":" + std::to_string(c.line);
                };
                return result::failed("it ties " + hex(mine[i].addr) + " to " + shown(mine[i]) +
                                          ", and " + place(read_[origin[from]], told[from]) +
                                          " to " + shown(code[from]) +
                                          ": two listings of two programs at one address",
                                      place(file, mineat[i]));
            }
        }
        i = end;
    }

    // Merged in: the lines not read before.
    read_.push_back(file);
    names.swap(named);
    std::vector<codeline> merged;
    std::vector<std::size_t> mergedorigin;
    std::vector<unsigned long> mergedtold;
    std::size_t a = 0, b = 0;
    while (a < code.size() || b < mine.size()) {
        if (b == mine.size() || (a < code.size() && !before(mine[b], code[a]))) {
            if (b < mine.size() && !before(code[a], mine[b]))
                ++b; // the same line, read before
            merged.push_back(code[a]);
            mergedorigin.push_back(origin[a]);
            mergedtold.push_back(told[a]);
            ++a;
        } else {
            merged.push_back(mine[b]);
            mergedorigin.push_back(read_.size() - 1);
            mergedtold.push_back(mineat[b]);
            ++b;
        }
    }
    code.swap(merged);
    origin.swap(mergedorigin);
    told.swap(mergedtold);
    return {};
}

std::pair<const codeline *, const codeline *> listings::at(unsigned addr) const
{
    const auto first = std::lower_bound(code.begin(), code.end(), addr,
                                        [](const codeline &c, unsigned a) { return c.addr < a; });
    auto last = first;
    while (last != code.end() && last->addr == addr)
        ++last;
    return {code.data() + (first - code.begin()), code.data() + (last - code.begin())};
}
