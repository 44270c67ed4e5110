// The file read whole, told apart by libspectrum, then read by it into blocks.
#include "tapefile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "filekind.h"
#include "readwhole.h"
#include "spectrumlib.h"

namespace {

// libspectrum's failure, in its words, the function that failed left out:
// "tzx_read: unknown block type 0x5a" is "unknown block type 0x5a".
std::string why(const char *doing)
{
    std::string said = libspectrumsaid();
    const std::size_t colon = said.find(": ");
    if (colon != std::string::npos && said.find(' ') > colon)
        said.erase(0, colon + 2);
    return std::string("libspectrum cannot ") + doing + (said.empty() ? "" : ": " + said);
}

// What a file of class c is, in a message's words, when it is no tape.
const char *kindof(libspectrum_class_t c)
{
    switch (c) {
    case LIBSPECTRUM_CLASS_SNAPSHOT:
        return "a snapshot, not a tape: run it as the SNAPSHOT";
    case LIBSPECTRUM_CLASS_RECORDING:
        return "an input recording, not a tape";
    case LIBSPECTRUM_CLASS_UNKNOWN:
        return nullptr;
    default:
        return "no tape, but a file of another kind that libspectrum knows (a disk, a cartridge, "
               "a screen)";
    }
}

// The T-states a block plays, where libspectrum can tell them: a
// recording's (a .csw, TZX's CSW block) counted here, as libspectrum plays
// it, since its own count takes a long pulse's escape (a 0, then the pulse
// in four bytes) for five short ones, and so leaves out each pause.
unsigned long long blocklength(libspectrum_tape_block *b)
{
    if (libspectrum_tape_block_type(b) != LIBSPECTRUM_TAPE_BLOCK_RLE_PULSE) {
        const libspectrum_dword len = libspectrum_tape_block_length(b);
        return len == static_cast<libspectrum_dword>(-1) ? 0 : len; // its words for "cannot tell"
    }
    constexpr std::size_t longpulse = 4; // the bytes of a pulse after its escape
    const libspectrum_byte *data = libspectrum_tape_block_data(b);
    const std::size_t size = libspectrum_tape_block_data_length(b);
    unsigned long long samples = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == 0 && i + longpulse < size) {
            for (std::size_t k = longpulse; k > 0; --k) // its bytes, the lowest first
                samples += static_cast<unsigned long long>(data[i + k]) << (8 * (k - 1));
            i += longpulse;
        } else
            samples += data[i];
    return samples * libspectrum_tape_block_scale(b);
}

} // namespace

tapefile::~tapefile()
{
    if (lib)
        libspectrum_tape_free(lib);
}

result tapefile::read(const char *name)
{
    // Only a regular file: a named pipe would wait for a writer, and
    // libspectrum tells a tape by its name as much as by its bytes.
    struct stat st;
    if (stat(name, &st) != 0)
        return result::failed(std::strerror(errno), name);
    if (kindof(st.st_mode))
        return result::failed(notafile(st.st_mode), name);
    std::string text;
    if (const result r = readupto(name, tapemost, &text, "tape"); !r)
        return r;
    bytes.assign(text.begin(), text.end());
    if (const result r = readylibspectrum(); !r)
        return result::failed(r.why(), name);
    type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    if (libspectrum_identify_file_with_class(&type, &kind, name, bytes.data(), bytes.size()) !=
        LIBSPECTRUM_ERROR_NONE)
        return result::failed(why("tell what it is"), name);
    if (kind != LIBSPECTRUM_CLASS_TAPE) {
        const char *is = kindof(kind);
        return result::failed(is ? std::string("it is ") + is
                                 : "libspectrum does not take it for a tape: a tape is a .tap, "
                                   ".tzx, .pzx or .csw file",
                              name);
    }
    if (lib)
        libspectrum_tape_free(lib);
    lib = libspectrum_tape_alloc();
    if (libspectrum_tape_read(lib, bytes.data(), bytes.size(), type, name) !=
        LIBSPECTRUM_ERROR_NONE)
        return result::failed(why("read it as a tape"), name);
    path = name;
    count = 0;
    tstates = 0;
    // A loop's blocks count as many times as it plays them (a loop not
    // ended, once); a jump's are not taken.
    unsigned long long inloop = 0, *sum = &tstates;
    std::size_t turns = 1;
    libspectrum_tape_iterator it;
    for (libspectrum_tape_block *b = libspectrum_tape_iterator_init(&it, lib); b;
         b = libspectrum_tape_iterator_next(&it)) {
        ++count;
        const libspectrum_tape_type blocktype = libspectrum_tape_block_type(b);
        if (blocktype == LIBSPECTRUM_TAPE_BLOCK_LOOP_START) {
            tstates += inloop;
            inloop = 0;
            turns = std::max<std::size_t>(libspectrum_tape_block_count(b), 1);
            sum = &inloop;
        } else if (blocktype == LIBSPECTRUM_TAPE_BLOCK_LOOP_END && sum == &inloop) {
            tstates += inloop * turns;
            inloop = 0;
            sum = &tstates;
        }
        *sum += blocklength(b);
    }
    tstates += inloop;
    if (tstates == 0)
        return result::failed(count ? "its blocks play no pulse" : "it holds no block", name);
    return {};
}

void tapefile::rewind()
{
    libspectrum_tape_free(lib);
    lib = libspectrum_tape_alloc();
    libspectrum_tape_read(lib, bytes.data(), bytes.size(), type, path.c_str()); // as read before
}
