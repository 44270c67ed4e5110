// libspectrum's snapshot held as the machine's state: its RAM pages, registers, ULA and T-state.
#include "emulated.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "messages.h"
#include "spectrumlib.h"

namespace {

// libspectrum's count where the machine's frame begins: intat before the interrupt.
constexpr unsigned long framebegins = frametstates - intat;

// The 16 KiB RAM pages of a 48K Spectrum, in address order from 16384.
constexpr int rampages[] = {5, 2, 0};
constexpr std::size_t pagelen = 16384;

// More than the bytes that libspectrum reads past a cut file's end.
constexpr std::size_t readpast = 256;

// The lengths of a 128K SNA, which libspectrum reads as one.
constexpr std::size_t sna128[] = {131103, 147487};

struct snapfree {
    void operator()(libspectrum_snap *s) const
    {
        libspectrum_snap_free(s);
    }
};
using snapptr = std::unique_ptr<libspectrum_snap, snapfree>;

// "a 128K snapshot", "an SE snapshot": libspectrum's name of the machine,
// "Spectrum" left out.
std::string machineof(libspectrum_machine m)
{
    std::string name = libspectrum_machine_name(m);
    const std::string spectrum = "Spectrum ";
    if (name.compare(0, spectrum.size(), spectrum) == 0)
        name.erase(0, spectrum.size());
    const bool vowel = name.compare(0, 2, "SE") == 0 || std::strchr("AEIOU", name[0]);
    return (vowel ? "an " : "a ") + name + " snapshot";
}

// "; tavrik-run takes .sna, .z80 and .szx snapshots", closing a refusal of a file it cannot take.
std::string takes()
{
    std::string list = snapextensions();
    list.replace(list.rfind(" or "), 4, " and ");
    return std::string("; ") + progname() + " takes " + list + " snapshots";
}

// What a file is that is no .z80 or .szx, by libspectrum's guess of its type.
std::string whatis(libspectrum_id_t type)
{
    libspectrum_class_t c = LIBSPECTRUM_CLASS_UNKNOWN;
    libspectrum_identify_class(&c, type);
    switch (c) {
    case LIBSPECTRUM_CLASS_TAPE:
        return "it is a tape, not a snapshot" + takes();
    case LIBSPECTRUM_CLASS_COMPRESSED:
        return "it is compressed: uncompress it first" + takes();
    case LIBSPECTRUM_CLASS_RECORDING:
        return "it is a recording of a run, not a snapshot" + takes();
    case LIBSPECTRUM_CLASS_SNAPSHOT:
        return "it is a snapshot of another format" + takes();
    default:
        return "it is no snapshot" + takes();
    }
}

// The machine's RAM, registers and ULA from snap, a 48K Spectrum's.
result held(libspectrum_snap *snap, heldmachine *m)
{
    for (std::size_t i = 0; i < std::size(rampages); ++i) {
        const libspectrum_byte *page = libspectrum_snap_pages(snap, rampages[i]);
        if (!page)
            return result::failed("it holds no RAM at " + std::to_string(imgaddr + i * pagelen) +
                                  " to " + std::to_string(imgaddr + (i + 1) * pagelen - 1));
        std::memcpy(m->ram.data() + i * pagelen, page, pagelen);
    }
    const auto pair = [](unsigned hi, unsigned lo) { return hi << 8 | lo; };
    z80regs &r = m->regs;
    r.af = pair(libspectrum_snap_a(snap), libspectrum_snap_f(snap));
    r.bc = libspectrum_snap_bc(snap);
    r.de = libspectrum_snap_de(snap);
    r.hl = libspectrum_snap_hl(snap);
    r.af_ = pair(libspectrum_snap_a_(snap), libspectrum_snap_f_(snap));
    r.bc_ = libspectrum_snap_bc_(snap);
    r.de_ = libspectrum_snap_de_(snap);
    r.hl_ = libspectrum_snap_hl_(snap);
    r.ix = libspectrum_snap_ix(snap);
    r.iy = libspectrum_snap_iy(snap);
    r.sp = libspectrum_snap_sp(snap);
    r.pc = libspectrum_snap_pc(snap);
    r.i = libspectrum_snap_i(snap);
    r.r = libspectrum_snap_r(snap);
    r.im = libspectrum_snap_im(snap);
    r.iff1 = libspectrum_snap_iff1(snap) != 0;
    r.iff2 = libspectrum_snap_iff2(snap) != 0;
    if (r.im > 2) // Fuse stops at the interrupt of a mode it does not know
        return result::failed("its interrupt mode is " + std::to_string(r.im) +
                              "; an emulator takes 0, 1 or 2");
    m->ula = libspectrum_snap_out_ula(snap);
    m->afterei = libspectrum_snap_last_instruction_ei(snap) != 0;
    m->halted = libspectrum_snap_halted(snap) != 0;
    m->issue2 = libspectrum_snap_issue2(snap) != 0;
    return machinetstate(libspectrum_snap_tstates(snap), r.iff1, &m->tstate, &m->answered);
}

// Whether the file is long enough for the .z80 header libspectrum reads,
// which it reads without looking at the file's length: 30 bytes, and from
// version 2 on (PC 0 in bytes 6 and 7) 57 more, the longest of the headers
// it takes, for it reads bytes of the longest in the shorter ones too.
result z80header(const std::vector<unsigned char> &file)
{
    constexpr std::size_t base = 30, extended = base + 2 + 55;
    const bool later = file.size() >= base && file[6] == 0 && file[7] == 0;
    if (file.size() >= (later ? extended : base))
        return {};
    return result::failed("it is too short for a .z80: its header is " + std::to_string(base) +
                          " bytes, " + std::to_string(extended) +
                          " from version 2 on, and this file has " + std::to_string(file.size()));
}

const libspectrum_byte *bytesof(const std::vector<unsigned char> &file)
{
    return reinterpret_cast<const libspectrum_byte *>(file.data());
}

} // namespace

unsigned long emulatedtstates(long tstate, bool due)
{
    const auto t = static_cast<unsigned long>(tstate);
    if (tstate < intat)
        return t + framebegins;
    return t - intat + (due ? frametstates : 0);
}

result machinetstate(unsigned long t, bool iff1, long *tstate, bool *answered)
{
    if (t >= frametstates + framebegins)
        return result::failed("its T-state is " + std::to_string(t) +
                              ", past the end of its frame and of the next (a frame is " +
                              std::to_string(frametstates) + ")");
    *answered = t < framebegins && iff1;
    *tstate = static_cast<long>(t < framebegins ? t + intat : t - framebegins);
    return {};
}

result reademulated(const std::vector<unsigned char> &file, const char *name, snapshot *s)
{
    if (const result r = readylibspectrum(); !r)
        return result::failed(r.why(), name);
    // A .szx says so in its first bytes, and a name of .sna says an SNA, of
    // another length here; else libspectrum guesses from the name and the
    // content.
    static const char szxmagic[] = "ZXST";
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    if (file.size() >= 4 && std::memcmp(file.data(), szxmagic, 4) == 0)
        type = LIBSPECTRUM_ID_SNAPSHOT_SZX;
    else if (namedas(name, snapformat::sna))
        type = LIBSPECTRUM_ID_SNAPSHOT_SNA;
    else if (libspectrum_identify_file_raw(&type, name, bytesof(file), file.size()) !=
             LIBSPECTRUM_ERROR_NONE)
        type = LIBSPECTRUM_ID_UNKNOWN;
    // A 128K SNA is read, to be refused with its machine named.
    if (type == LIBSPECTRUM_ID_SNAPSHOT_SNA &&
        std::find(std::begin(sna128), std::end(sna128), file.size()) == std::end(sna128))
        return result::failed("a 48K SNA snapshot is " + std::to_string(snalen) +
                                  " bytes, and this file has " + std::to_string(file.size()),
                              name);
    if (type != LIBSPECTRUM_ID_SNAPSHOT_Z80 && type != LIBSPECTRUM_ID_SNAPSHOT_SZX &&
        type != LIBSPECTRUM_ID_SNAPSHOT_SNA)
        return result::failed(whatis(type), name);

    if (type == LIBSPECTRUM_ID_SNAPSHOT_Z80)
        if (const result r = z80header(file); !r)
            return result::failed(r.why(), name);

    // libspectrum reads a few bytes past the end of a cut file (a block's
    // header) before it finds it cut: it reads these bytes with zeros after.
    std::vector<unsigned char> padded = file;
    padded.resize(file.size() + readpast);
    snapptr snap(libspectrum_snap_alloc());
    if (const result r = readylibspectrum(); !r) // what it said of the file's kind forgotten
        return result::failed(r.why(), name);
    if (libspectrum_snap_read(snap.get(), bytesof(padded), file.size(), type, name) !=
        LIBSPECTRUM_ERROR_NONE)
        return result::failed("libspectrum cannot read it: " + libspectrumsaid(), name);
    const libspectrum_machine machine = libspectrum_snap_machine(snap.get());
    if (machine != LIBSPECTRUM_MACHINE_48)
        return result::failed(machineof(machine) + ": " + progname() + " runs the 48K Spectrum",
                              name);
    s->format = type == LIBSPECTRUM_ID_SNAPSHOT_SZX ? snapformat::szx : snapformat::z80;
    if (const result r = held(snap.get(), &s->held); !r)
        return result::failed(r.why(), name);
    return {};
}

result writeemulated(const heldmachine &m, snapformat f, std::vector<unsigned char> *bytes)
{
    if (const result r = readylibspectrum(); !r)
        return r;
    const z80regs &r = m.regs;
    // The interrupt due as the machine stands: Fuse offers it where a
    // frame's end is due, a count that a .z80 cannot hold.
    const bool due = interruptdue(m);
    if (due && f == snapformat::z80)
        return result::failed(
            "the frame's interrupt is due as the machine stands, which a .z80 cannot hold; a .szx "
            "can");

    snapptr snap(libspectrum_snap_alloc());
    libspectrum_snap *s = snap.get();
    libspectrum_snap_set_machine(s, LIBSPECTRUM_MACHINE_48);
    for (std::size_t i = 0; i < std::size(rampages); ++i) {
        libspectrum_byte *page = libspectrum_new(libspectrum_byte, pagelen);
        std::memcpy(page, m.ram.data() + i * pagelen, pagelen);
        libspectrum_snap_set_pages(s, rampages[i], page);
    }
    const auto byte = [](unsigned v) { return static_cast<libspectrum_byte>(v & 0xffu); };
    const auto word = [](unsigned v) { return static_cast<libspectrum_word>(v & 0xffffu); };
    libspectrum_snap_set_a(s, byte(highbyte(r.af)));
    libspectrum_snap_set_f(s, byte(r.af));
    libspectrum_snap_set_bc(s, word(r.bc));
    libspectrum_snap_set_de(s, word(r.de));
    libspectrum_snap_set_hl(s, word(r.hl));
    libspectrum_snap_set_a_(s, byte(highbyte(r.af_)));
    libspectrum_snap_set_f_(s, byte(r.af_));
    libspectrum_snap_set_bc_(s, word(r.bc_));
    libspectrum_snap_set_de_(s, word(r.de_));
    libspectrum_snap_set_hl_(s, word(r.hl_));
    libspectrum_snap_set_ix(s, word(r.ix));
    libspectrum_snap_set_iy(s, word(r.iy));
    libspectrum_snap_set_sp(s, word(r.sp));
    libspectrum_snap_set_pc(s, word(r.pc));
    libspectrum_snap_set_i(s, byte(r.i));
    libspectrum_snap_set_r(s, byte(r.r));
    libspectrum_snap_set_im(s, byte(r.im));
    libspectrum_snap_set_iff1(s, r.iff1);
    libspectrum_snap_set_iff2(s, r.iff2);
    libspectrum_snap_set_out_ula(s, byte(m.ula));
    libspectrum_snap_set_issue2(s, m.issue2);
    libspectrum_snap_set_tstates(s, static_cast<libspectrum_dword>(emulatedtstates(m.tstate, due)));
    // A .z80 has no place for these: its Z80 runs its HALT again, and its
    // interrupt is never due where an EI's would wait.
    if (f == snapformat::szx) {
        libspectrum_snap_set_halted(s, m.halted);
        libspectrum_snap_set_last_instruction_ei(s, m.afterei);
    }

    libspectrum_byte *out = nullptr;
    std::size_t len = 0;
    int flags = 0;
    if (libspectrum_snap_write(&out, &len, &flags, s,
                               f == snapformat::szx ? LIBSPECTRUM_ID_SNAPSHOT_SZX
                                                    : LIBSPECTRUM_ID_SNAPSHOT_Z80,
                               nullptr, 0) != LIBSPECTRUM_ERROR_NONE)
        return result::failed("libspectrum cannot write it: " + libspectrumsaid());
    bytes->assign(out, out + len);
    libspectrum_free(out);
    return {};
}
