// The labels' code cut into routines where the runs entered it, and the ranges no label names.
#include "routines.h"

#include <algorithm>
#include <cstdio>

namespace {

unsigned areastart(unsigned addr)
{
    return addr < romlen ? 0 : romlen;
}

// "rom 0038-0052": the range's area and its first and last addresses.
std::string rangename(unsigned first, unsigned last)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s %04X-%04X", first < romlen ? "rom" : "ram", first, last);
    return name;
}

// A run of code that may begin a routine: from a label, or from where the
// run entered the code, to the next such place.
struct piece {
    unsigned first;
    unsigned label; // 0 for code no label holds
    bool begins;    // it begins a routine
};

} // namespace

routinemap::routinemap(const symboltable *names) : labelled(memlen, 0), firsts(1), labelnames(1)
{
    if (!names)
        return;
    std::vector<bool> labels(memlen), marks(memlen);
    for (const symbol &s : names->symbols())
        if (s.value < memlen && s.kind == symkind::label)
            labels[s.value] = true;
        else if (s.value < memlen && s.kind == symkind::mark)
            marks[s.value] = true;
    unsigned holds = 0; // the label whose code this is
    for (unsigned addr = 0; addr < memlen; ++addr) {
        if (labels[addr] && addr < romlen) {
            romnames[addr] = names->near(addr).name;
        } else if (labels[addr]) {
            firsts.push_back(addr);
            labelnames.push_back(names->near(addr).name);
            holds = static_cast<unsigned>(firsts.size() - 1);
        } else if (marks[addr]) {
            holds = 0;
        }
        labelled[addr] = holds;
    }
}

std::vector<routinespan> routinemap::cut(const std::bitset<memlen> &entered,
                                         const std::vector<jump> &jumps) const
{
    // The pieces, and which begin a routine for what entered them.
    std::bitset<memlen> landed;
    for (const auto &[from, to] : jumps)
        if (labelled[from] != labelled[to])
            landed.set(to);
    std::vector<piece> pieces;
    for (unsigned addr = 0; addr < memlen; ++addr) {
        const unsigned l = labelled[addr];
        // Where an area starts, or a label's code ends at a mark, and none begins.
        const bool first = addr == areastart(addr) || (!l && labelled[addr - 1]);
        if ((l && (firsts[l] == addr || landed[addr])) || first || entered[addr])
            pieces.push_back({addr, l, first || entered[addr]});
    }
    const auto pieceat = [&pieces](unsigned addr) {
        return static_cast<std::size_t>(
            std::upper_bound(pieces.begin(), pieces.end(), addr,
                             [](unsigned a, const piece &p) { return a < p.first; }) -
            pieces.begin() - 1);
    };

    // A piece reached from another routine than the one above it begins
    // one too: which may cut the routines further, till nothing changes.
    std::vector<std::size_t> routine(pieces.size());
    for (bool more = true; more;) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            routine[i] = pieces[i].begins ? i : routine[i - 1];
        more = false;
        for (const auto &[from, to] : jumps) {
            if (labelled[from] == labelled[to])
                continue; // within a label's code: no entry
            const std::size_t p = pieceat(to);
            if (!pieces[p].begins && routine[pieceat(from)] != routine[p]) {
                pieces[p].begins = true;
                more = true;
            }
        }
    }

    std::vector<routinespan> spans;
    for (const piece &p : pieces) {
        if (!p.begins)
            continue;
        if (!spans.empty())
            spans.back().last = p.first - 1;
        std::string name = labelnames[p.label];
        if (p.label && firsts[p.label] != p.first)
            name += "+" + std::to_string(p.first - firsts[p.label]);
        spans.push_back({p.first, memlen - 1, name});
    }
    for (routinespan &s : spans)
        if (s.name.empty())
            s.name = romnames.count(s.first) ? romnames.at(s.first) : rangename(s.first, s.last);
    return spans;
}
