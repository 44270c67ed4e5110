// The tally read through the listings and the names, each program's figures added to the run's.
#include "coverage.h"

#include <algorithm>
#include <map>

#include "branches.h"

namespace {

constexpr unsigned long ramstart = 16384, top = 65535;

// A name of the symbols that may be a routine: a label in RAM, named as a
// trace names it (main for SDCC's _main, where that is one address only).
struct label {
    std::string name;
    unsigned addr;
    std::size_t file;
    unsigned long line;
};

std::vector<label> labels(const symboltable &names)
{
    std::vector<label> all;
    for (const symbol &s : names.symbols()) {
        if (s.kind != symkind::label || s.value < ramstart || s.value > top)
            continue;
        std::string name = s.name;
        unsigned bare;
        if (s.cname && names.resolve(std::string_view(name).substr(1), &bare) && bare == s.value)
            name.erase(0, 1);
        const unsigned addr = static_cast<unsigned>(s.value);
        if (std::none_of(all.begin(), all.end(),
                         [&](const label &l) { return l.name == name && l.addr == addr; }))
            all.push_back({name, addr, s.file, s.line});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const label &a, const label &b) { return a.addr < b.addr; });
    return all;
}

// One program's figures of one source: its lines by number, its routines.
struct counted {
    std::map<unsigned long, linecount> lines;
    std::vector<routinecount> routines;
    std::vector<unsigned> starts; // the routines' addresses, in the same order
};

void addlines(std::vector<unsigned long> *to, const std::vector<unsigned long> &from)
{
    for (const unsigned long l : from)
        if (std::find(to->begin(), to->end(), l) == to->end())
            to->push_back(l);
    std::sort(to->begin(), to->end());
}

} // namespace

void totals::add(const sourcecount &s)
{
    for (const linecount &l : s.lines) {
        ++lines;
        lineshit += l.hits > 0;
        for (const branchcount &b : l.branches) {
            branches += 2;
            brancheshit += b.ways();
        }
    }
    for (const routinecount &r : s.routines) {
        ++routines;
        routineshit += r.hits > 0;
    }
}

totals coverage::sum() const
{
    totals t;
    for (const sourcecount &s : all)
        t.add(s);
    return t;
}

sourcecount &coverage::source(const std::string &path)
{
    for (sourcecount &s : all)
        if (s.path == path)
            return s;
    all.push_back({path, {}, {}});
    return all.back();
}

void coverage::add(const tally &t, const listings &l, const symboltable &names,
                   const unsigned char *mem)
{
    const std::vector<label> routines = labels(names);
    std::vector<std::string> paths;
    std::vector<counted> per;
    if (l.empty()) {
        // By routine: each label a line of its symbol file, covering the
        // addresses up to the next label's.
        paths = names.files();
        per.resize(paths.size());
        for (std::size_t i = 0; i < routines.size(); ++i) {
            const label &r = routines[i];
            std::size_t next = i + 1;
            while (next < routines.size() && routines[next].addr == r.addr)
                ++next;
            const unsigned long end = next < routines.size() ? routines[next].addr : top + 1;
            unsigned long long most = 0;
            for (unsigned long a = r.addr; a < end; ++a)
                most = std::max(most, t[static_cast<unsigned>(a)].runs);
            counted &c = per[r.file];
            c.lines[r.line] = {r.line, most, {}};
            c.routines.push_back({r.name, r.line, t[r.addr].runs, {r.line}});
        }
    } else {
        paths = l.sources();
        per.resize(paths.size());
        for (const codeline &c : l.lines()) {
            linecount &line = per[c.source].lines[c.line];
            const tally::at &ran = t[c.addr];
            line.line = c.line;
            line.hits = std::max(line.hits, ran.runs);
            if (!c.shares && branchat(mem, c.addr) != branchkind::none)
                line.branches.push_back({ran.went, ran.fell, ran.runs > 0});
        }
        // Each routine in each source with a line at its address, on the
        // first such line; then each line of code to the routine before it.
        for (const label &r : routines) {
            const auto [first, last] = l.at(r.addr);
            for (const codeline *c = first; c != last; ++c) {
                counted &in = per[c->source];
                if (!in.starts.empty() && in.starts.back() == r.addr &&
                    in.routines.back().name == r.name)
                    continue; // the same routine, on a later line of this source
                in.routines.push_back({r.name, c->line, t[r.addr].runs, {}});
                in.starts.push_back(r.addr);
            }
        }
        for (const codeline &c : l.lines()) {
            counted &in = per[c.source];
            const auto after = std::upper_bound(in.starts.begin(), in.starts.end(), c.addr);
            if (after == in.starts.begin())
                continue;
            // Each routine named at that address holds the line.
            const unsigned at = *(after - 1);
            for (auto r = std::lower_bound(in.starts.begin(), after, at); r != after; ++r) {
                std::vector<unsigned long> &lines =
                    in.routines[static_cast<std::size_t>(r - in.starts.begin())].lines;
                if (std::find(lines.begin(), lines.end(), c.line) == lines.end())
                    lines.push_back(c.line);
            }
        }
    }

    // Added to the run's, source by source.
    for (std::size_t i = 0; i < per.size(); ++i) {
        if (per[i].lines.empty() && per[i].routines.empty())
            continue;
        sourcecount &s = source(paths[i]);
        std::map<unsigned long, linecount> lines;
        for (linecount &had : s.lines)
            lines[had.line] = std::move(had);
        for (const auto &[n, line] : per[i].lines) {
            auto [at, fresh] = lines.insert({n, line});
            if (fresh)
                continue;
            linecount &sum = at->second;
            sum.hits += line.hits;
            if (sum.branches.size() < line.branches.size())
                sum.branches.resize(line.branches.size());
            for (std::size_t b = 0; b < line.branches.size(); ++b) {
                sum.branches[b].went += line.branches[b].went;
                sum.branches[b].fell += line.branches[b].fell;
                sum.branches[b].ran = sum.branches[b].ran || line.branches[b].ran;
            }
        }
        s.lines.clear();
        for (auto &[n, line] : lines)
            s.lines.push_back(std::move(line));
        for (routinecount &r : per[i].routines) {
            std::sort(r.lines.begin(), r.lines.end());
            const auto same =
                std::find_if(s.routines.begin(), s.routines.end(), [&](const routinecount &x) {
                    return x.name == r.name && x.line == r.line;
                });
            if (same == s.routines.end()) {
                s.routines.push_back(r);
                continue;
            }
            same->hits += r.hits;
            addlines(&same->lines, r.lines);
        }
        std::stable_sort(
            s.routines.begin(), s.routines.end(),
            [](const routinecount &a, const routinecount &b) { return a.line < b.line; });
    }
}
