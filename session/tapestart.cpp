// The booted template loaded, the ROM's way with keywords tried on a copy, and LOAD "" typed.
#include "tapestart.h"

#include <memory>

#include "boot.h"
#include "fastload.h"
#include "session.h"
#include "snafile.h"
#include "sysvars.h"

namespace {

constexpr unsigned loadtoken = 0xef; // LOAD, as the edit line holds it

// Whether the ROM takes a keyword from its key, as Sinclair's does at the
// start of a line: the J typed into a copy of the booted machine sna is
// LOAD in the line.
bool keywordkeys(const unsigned char sna[snalen], const unsigned char *rom)
{
    const auto copy = std::make_unique<spectrum>();
    if (!*copy)
        return false;
    loadsna(sna, rom, *copy);
    std::vector<keystep> j;
    if (!readkeys("j", &j))
        return false;
    runsession(*copy, j, 0, stops(), records());
    return copy->mem[copy->peek16(sveline)] == loadtoken;
}

} // namespace

result bootforload(spectrum &zx, const unsigned char *rom, tapestart *start)
{
    if (const result r = bootbasic(zx, rom); !r)
        return r;
    static unsigned char sna[snalen];
    savesna(zx, sna);
    const bool keyword = keywordkeys(sna, rom);
    loadsna(sna, rom, zx);
    start->keys.clear();
    const result typed = keyword ? readkeys("j sym+p sym+p enter", &start->keys)
                                 : typetext("LOAD \"\"\n", &start->keys);
    if (!typed)
        return typed;
    start->at = zx.clock() + (keyframes(start->keys) - pressframes) *
                                 static_cast<unsigned long long>(frametstates);
    return {};
}

result playtape(spectrum &zx, tapefile *t, const tapestart &start, bool fast, tapedeck *deck)
{
    deck->insert(t);
    deck->start(start.at);
    if (!zx.listen(deck))
        return result::failed("the machine hears too many ports to play a tape too");
    if (fast)
        fastload(zx, *deck);
    else
        zx.trap(0, nullptr, nullptr);
    return {};
}
