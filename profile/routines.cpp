// The labels' code cut into routines where the runs entered it, and the ranges no label names.
#include "routines.h"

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

// A run of code that is a routine's, or a part of one: a label's, or
// unnamed code from where the run entered it.
struct piece {
    unsigned first;
    unsigned label; // 0 for unnamed code
    bool begins;    // it begins a routine
};

} // namespace

routinemap::routinemap(const symboltable *names) : labelled(memlen, 0), firsts(1), labelnames(1)
{
    if (!names)
        return;
    for (unsigned addr = 0; addr < memlen; ++addr) {
        const nearname n = names->near(addr);
        if (!n.name || addr - n.offset < areastart(addr))
            continue;
        if (n.offset == 0) {
            firsts.push_back(addr);
            labelnames.push_back(n.name);
        }
        labelled[addr] = static_cast<unsigned>(firsts.size() - 1);
    }
}

std::vector<routinespan> routinemap::cut(const std::bitset<memlen> &entered,
                                         const std::vector<labeljump> &jumps) const
{
    // The pieces, and which begin a routine for what entered them directly.
    std::vector<piece> pieces;
    std::vector<std::size_t> pieceof(firsts.size()); // by label
    for (unsigned addr = 0; addr < memlen; ++addr) {
        const unsigned l = labelled[addr];
        const bool areafirst = addr == areastart(addr);
        if (l && firsts[l] == addr) {
            pieceof[l] = pieces.size();
            pieces.push_back({addr, l, areafirst});
        } else if (!l && (areafirst || entered[addr])) {
            pieces.push_back({addr, 0, true});
        }
        if (l && entered[addr])
            pieces.back().begins = true;
    }

    // A label reached from another routine than the one above it begins
    // one too: which may cut the routines further, till nothing changes.
    std::vector<std::size_t> routine(pieces.size());
    for (bool more = true; more;) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            routine[i] = pieces[i].begins ? i : routine[i - 1];
        more = false;
        for (const auto &[from, to] : jumps) {
            const std::size_t p = pieceof[to];
            if (!pieces[p].begins && (from == 0 || routine[pieceof[from]] != routine[p])) {
                pieces[p].begins = true;
                more = true;
            }
        }
    }

    std::vector<routinespan> spans;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].begins)
            continue;
        if (!spans.empty())
            spans.back().last = pieces[i].first - 1;
        spans.push_back({pieces[i].first, memlen - 1, labelnames[pieces[i].label]});
    }
    for (routinespan &s : spans)
        if (s.name.empty())
            s.name = rangename(s.first, s.last);
    return spans;
}
