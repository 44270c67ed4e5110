// A snapshot started and saved by its format: a SNA by snafile's rules, the others as they are
// held.
#include "snapshot.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "emulated.h"
#include "savefile.h"
#include "snafile.h"

namespace {

// zx as a .z80 or .szx holds it.
heldmachine held(const spectrum &zx)
{
    heldmachine m;
    std::memcpy(m.ram.data(), zx.mem + imgaddr, imglen);
    m.regs = zx.regs();
    m.ula = zx.ula();
    m.tstate = zx.tstate();
    m.answered = zx.answered();
    m.afterei = zx.afterei();
    m.halted = zx.halted();
    m.issue2 = zx.issue == boardissue::two;
    // An EI just run, INT held: the interrupt is due after the next
    // instruction (the frame's, or again after one taken), and Fuse loads
    // no EI's wait where one is due: it looks at INT again only after an EI
    // it runs itself. So the machine is held as it stood before its EI,
    // which Fuse, and the machine, then run: 4 T-states earlier (INT is
    // held where no fetch waits for the ULA), interrupts off, R a fetch
    // back.
    constexpr unsigned ei = 0xfb;
    const unsigned before = (m.regs.pc - 1) & 0xffffu;
    if (m.afterei && interruptdue(m) && zx.mem[before] == ei) {
        m.regs.pc = before;
        m.regs.iff1 = m.regs.iff2 = false;
        m.regs.r = (m.regs.r & 0x80u) | ((m.regs.r - 1) & 0x7fu);
        m.tstate -= 4;
        m.afterei = false;
    }
    return m;
}

} // namespace

std::string snapextensions()
{
    std::string list;
    for (std::size_t i = 0; i < std::size(snapformats); ++i)
        list += (i == 0                            ? ""
                 : i + 1 == std::size(snapformats) ? " or "
                                                   : ", ") +
                std::string(snapformats[i].extension);
    return list;
}

bool interruptdue(const heldmachine &m)
{
    return m.tstate >= intat && m.tstate < intat + intlen && !m.answered && m.regs.iff1;
}

const unsigned char *snapshotram(const snapshot &s)
{
    return s.format == snapformat::sna ? s.sna.data() + headlen : s.held.ram.data();
}

void startsnapshot(const snapshot &s, const unsigned char *rom, spectrum &zx, long at)
{
    const bool own = at == fileat;
    // An issue 3 board, as Fuse's 48K unless a snapshot says otherwise: none
    // carried over from a snapshot run before.
    zx.issue = boardissue::three;
    if (s.format == snapformat::sna) {
        loadsna(s.sna.data(), rom, zx, own ? 0 : at);
        return;
    }
    const heldmachine &m = s.held;
    zx.poweron(rom, own ? m.tstate : at);
    std::memcpy(zx.mem + imgaddr, m.ram.data(), imglen);
    z80regs r = m.regs;
    // PC stands at the HALT, which the Z80 runs again; but an interrupt due
    // at once takes a halted Z80 past it, as Fuse's does.
    if (own && m.halted && !m.afterei && interruptdue(m))
        r.pc = (r.pc + 1) & 0xffffu;
    zx.setregs(r);
    // The ULA as the last write left it, and the snapshot's board from the
    // next write on, as Fuse loads one.
    zx.setula(m.ula);
    zx.issue = m.issue2 ? boardissue::two : boardissue::three;
    if (own)
        zx.resumeframe(m.answered, m.afterei);
}

bool namedas(const char *name, snapformat f)
{
    const char *base = std::strrchr(name, '/');
    const char *dot = std::strrchr(base ? base : name, '.');
    for (const snapformatentry &e : snapformats) {
        const std::size_t n = std::strlen(e.extension);
        if (e.format == f)
            return dot && std::strlen(dot) == n &&
                   std::equal(dot, dot + n, e.extension, [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) == b;
                   });
    }
    return false;
}

result saveformat(const char *name, snapformat *f)
{
    if (isstdout(name)) {
        *f = snapformat::sna;
        return {};
    }
    for (const snapformatentry &e : snapformats)
        if (namedas(name, e.format)) {
            *f = e.format;
            return {};
        }
    return result::failed("its name says no snapshot format: it ends in " + snapextensions() +
                          ", or is - for a SNA on standard output");
}

result savesnapshot(const spectrum &zx, snapformat f, std::vector<unsigned char> *bytes)
{
    if (f != snapformat::sna)
        return writeemulated(held(zx), f, bytes);
    if (const result r = savable(zx); !r)
        return r;
    bytes->resize(snalen);
    savesna(zx, bytes->data());
    return {};
}
