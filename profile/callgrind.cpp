// Each program's routines in address order, with their costs, then their calls, at each address.
#include "callgrind.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "text.h"

namespace {

const std::string unlisted = "???";   // the file of code no listing names, as callgrind names it
const std::string runcall = "(call)"; // the function the call a run starts with is made from

// Where the listings tie the code at an address: its source and line;
// source null where they do not.
struct sourceline {
    const std::string *file = nullptr;
    unsigned long line = 0;
};

// Of several lines at an address, a line of C rather than the assembler's
// line made of it, and of two lines of C the one that holds the
// instructions from there.
sourceline lineof(const listings &l, unsigned addr)
{
    const auto [first, last] = l.at(addr);
    const codeline *best = first;
    for (const codeline *c = first; c != last; ++c)
        if (std::make_pair(c->c, !c->shares) > std::make_pair(best->c, !best->shares))
            best = c;
    return best == last ? sourceline() : sourceline{&l.sources()[best->source], best->line};
}

void costline(std::string *out, unsigned addr, unsigned long line, const cost &c)
{
    char text[96];
    std::snprintf(text, sizeof text, "0x%04X %lu %llu %llu\n", addr, line, c.tstates,
                  c.instructions);
    *out += text;
}

} // namespace

callgrind::callgrind(const std::string &creator, const std::string &command)
{
    out = "# callgrind format\n"
          "version: 1\n"
          "creator: " +
          oneline(creator) +
          "\n"
          "cmd: " +
          oneline(command) +
          "\n"
          "positions: instr line\n"
          "event: Tstates : T-states\n"
          "event: Instructions : Instructions\n"
          "events: Tstates Instructions\n";
}

void callgrind::name(const char *key, std::map<std::string, unsigned> &ids, const std::string &text)
{
    const auto [at, fresh] = ids.try_emplace(oneline(text), ids.size() + 1);
    out += key;
    out += "=(" + std::to_string(at->second) + ")";
    if (fresh)
        out += " " + at->first;
    out += "\n";
}

void callgrind::add(const std::string &object, const profile &p, const routinemap &map,
                    const listings &lines)
{
    const auto lineat = [&lines](unsigned addr) { return lineof(lines, addr); };
    const std::vector<routinespan> spans = map.cut(p.entries(), p.jumps());
    std::vector<unsigned> spanof(memlen);
    for (std::size_t i = 0; i < spans.size(); ++i)
        std::fill(spanof.begin() + spans[i].first, spanof.begin() + spans[i].last + 1,
                  static_cast<unsigned>(i));
    // A routine's file: that of its first address a listing names.
    std::vector<const std::string *> fileof(spans.size(), nullptr);
    const auto routinefile = [&](unsigned span) -> const std::string & {
        if (!fileof[span]) {
            fileof[span] = &unlisted;
            for (unsigned a = spans[span].first; a <= spans[span].last; ++a)
                if (const sourceline l = lineat(a); l.file) {
                    fileof[span] = l.file;
                    break;
                }
        }
        return *fileof[span];
    };
    // The calls in address order; those the runs start with first, from a
    // function of their own.
    std::vector<const callcost *> calls;
    for (const callcost &c : p.calls())
        calls.push_back(&c);
    std::sort(calls.begin(), calls.end(), [](const callcost *a, const callcost *b) {
        if (a->started != b->started)
            return a->started;
        return a->site != b->site ? a->site < b->site : a->target < b->target;
    });
    const auto callline = [&](const callcost &k, unsigned long line) {
        const unsigned callee = spanof[k.target];
        name("cfi", files, routinefile(callee));
        name("cfn", functions, spans[callee].name);
        char text[48];
        std::snprintf(text, sizeof text, "calls=%llu 0x%04X %lu\n", k.count, k.target,
                      lineat(k.target).line);
        out += text;
        costline(&out, k.site, line, k.inclusive);
    };

    out += "\n";
    name("ob", objects, object);
    auto call = calls.begin();
    if (call != calls.end() && (*call)->started) {
        name("fl", files, unlisted);
        name("fn", functions, runcall);
        for (; call != calls.end() && (*call)->started; ++call)
            callline(**call, 0);
    }
    for (unsigned span = 0; span < spans.size(); ++span) {
        const routinespan &r = spans[span];
        const std::string *file = nullptr; // the current one, once the routine has begun
        for (unsigned a = r.first; a <= r.last; ++a) {
            const cost &c = p.at(a);
            const bool calling = call != calls.end() && (*call)->site == a;
            if (c == cost() && !calling)
                continue;
            const sourceline l = lineat(a);
            if (!file) {
                file = &routinefile(span);
                name("fl", files, *file);
                name("fn", functions, r.name);
            }
            if (l.file && *l.file != *file) {
                file = l.file;
                name("fi", files, *file);
            }
            if (!(c == cost()))
                costline(&out, a, l.line, c);
            for (; call != calls.end() && (*call)->site == a; ++call)
                callline(**call, l.line);
        }
    }
    sum += p.total();
}

std::string callgrind::text() const
{
    return out + "\ntotals: " + std::to_string(sum.tstates) + " " +
           std::to_string(sum.instructions) + "\n";
}
