// Calls pushed and popped by where their return addresses stand on the stack.
#include "profile.h"

#include <algorithm>

profile::profile(const routinemap &m) : map(&m), costs(memlen), running(memlen) {}

void profile::start(unsigned pc)
{
    finish();
    backto = -1;
    entered.set(pc);
}

void profile::call(unsigned site, unsigned target, unsigned slot, unsigned ret, bool started)
{
    // The frames whose return address the push wrote over.
    const unsigned long at = stackplace(slot);
    while (!frames.empty() && frames.back().slot + 1 >= at && frames.back().slot <= at + 1)
        pop();
    const auto [made_at, fresh] = callat.try_emplace(
        std::uint64_t{started} << 32 | std::uint64_t{site} << 16 | target, made.size());
    if (fresh)
        made.push_back({site, target, started, 0, {}});
    ++made[made_at->second].count;
    // The routine called begins at its target, as every call's does.
    ++running[target];
    frames.push_back({made_at->second, at, target, ret, spent, off::no});
    entered.set(target);
}

void profile::unwind(unsigned long sp, stackmove how)
{
    if (how == stackmove::ret) {
        // The frame whose return address the return took, and those above it.
        std::size_t took = frames.size();
        while (took > 0 && frames[took - 1].slot + 2 != sp)
            --took;
        if (took > 0) {
            while (frames.size() >= took)
                pop();
            return;
        }
    }
    // Those popped an instruction ago end; those off the stack now are
    // popped, or moved from, or back on it.
    while (!frames.empty() && frames.back().slot < sp && frames.back().off == off::popped)
        pop();
    for (std::size_t i = frames.size(); i > 0; --i) {
        frame &f = frames[i - 1];
        if (f.slot >= sp) {
            f.off = off::no;
            break;
        }
        if (how == stackmove::moved)
            f.off = off::moved;
        else if (f.off == off::no)
            f.off = off::popped;
    }
}

void profile::pop()
{
    const frame &f = frames.back();
    if (--running[f.routine] == 0)
        made[f.call].inclusive += spent - f.began;
    backto = f.ret;
    frames.pop_back();
}

void profile::finish()
{
    while (!frames.empty())
        pop();
}

void profile::jumped(unsigned from, unsigned to)
{
    const bool back = backto == static_cast<long>(to);
    backto = -1;
    if (!back)
        leaps.insert(from << 16 | to);
}

std::vector<jump> profile::jumps() const
{
    std::vector<jump> all;
    for (const std::uint32_t j : leaps)
        all.push_back({j >> 16, j & 0xffffu});
    std::sort(all.begin(), all.end());
    return all;
}
