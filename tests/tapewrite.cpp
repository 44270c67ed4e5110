// Each block allocated with libspectrum's allocator, its fields set, and the tape written by it.
#include "tapewrite.h"

#include <cstring>

namespace {

// The block methods pass their bytes through here because a block keeps the pointer it is given
// and libspectrum later frees it with its own allocator. The caller's string, or memory from new,
// must not be handed over directly.
libspectrum_byte *copied(const bytes &data)
{
    libspectrum_byte *b = libspectrum_new(libspectrum_byte, data.size());
    std::memcpy(b, data.data(), data.size());
    return b;
}

} // namespace

tapewriter::tapewriter()
{
    // The library has to be initialised before any other call to it.
    libspectrum_init();
    tape = libspectrum_tape_alloc();
}

tapewriter::~tapewriter()
{
    // Frees the appended blocks and their data, pulse and text arrays too, so no method frees what
    // it gave a block.
    libspectrum_tape_free(tape);
}

// Declares b, which APPEND then uses, so a method can make one block per scope.
#define TAPE_BLOCK(type) libspectrum_tape_block *b = libspectrum_tape_block_alloc(type)
// Two statements, the second a return: it must come last, and not under an if without braces.
// Returning *this lets calls be chained.
#define APPEND                                                                                     \
    libspectrum_tape_append_block(tape, b);                                                        \
    return *this

// The block type itself implies the pulse timing, so none is set. The data goes in as given;
// tapeblock() adds the flag and parity.
tapewriter &tapewriter::rom(const bytes &data, unsigned pausems)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_ROM);
    libspectrum_tape_block_set_data_length(b, data.size());
    libspectrum_tape_block_set_data(b, copied(data));
    libspectrum_tape_block_set_pause(b, pausems);
    APPEND;
}

tapewriter &tapewriter::turbo(const turbotiming &t, const bytes &data, unsigned pausems)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_TURBO);
    libspectrum_tape_block_set_pilot_length(b, t.pilot);
    libspectrum_tape_block_set_pilot_pulses(b, t.pilots);
    libspectrum_tape_block_set_sync1_length(b, t.sync1);
    libspectrum_tape_block_set_sync2_length(b, t.sync2);
    libspectrum_tape_block_set_bit0_length(b, t.bit0);
    libspectrum_tape_block_set_bit1_length(b, t.bit1);
    libspectrum_tape_block_set_bits_in_last_byte(b, 8);
    libspectrum_tape_block_set_data_length(b, data.size());
    libspectrum_tape_block_set_data(b, copied(data));
    libspectrum_tape_block_set_pause(b, pausems);
    APPEND;
}

tapewriter &tapewriter::puredata(unsigned bit0, unsigned bit1, const bytes &data, unsigned pausems)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_PURE_DATA);
    libspectrum_tape_block_set_bit0_length(b, bit0);
    libspectrum_tape_block_set_bit1_length(b, bit1);
    // Every bit of the last byte counts; a smaller number would cut the data short within it.
    libspectrum_tape_block_set_bits_in_last_byte(b, 8);
    libspectrum_tape_block_set_data_length(b, data.size());
    libspectrum_tape_block_set_data(b, copied(data));
    libspectrum_tape_block_set_pause(b, pausems);
    APPEND;
}

tapewriter &tapewriter::tone(unsigned length, unsigned count)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_PURE_TONE);
    libspectrum_tape_block_set_pulse_length(b, length);
    libspectrum_tape_block_set_count(b, count);
    APPEND;
}

// TZX holds the number of pulses in one byte, so at most 255 lengths fit in a block.
tapewriter &tapewriter::pulses(const std::vector<unsigned> &lengths)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_PULSES);
    libspectrum_dword *l = libspectrum_new(libspectrum_dword, lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        l[i] = lengths[i];
    libspectrum_tape_block_set_count(b, lengths.size());
    libspectrum_tape_block_set_pulse_lengths(b, l);
    APPEND;
}

// In TZX a pause of 0 ms means stop the tape, not a gap of no length.
tapewriter &tapewriter::pause(unsigned ms)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_PAUSE);
    libspectrum_tape_block_set_pause(b, ms);
    libspectrum_tape_block_set_level(b, 0); // a TZX pause, low; libspectrum leaves it unset
    APPEND;
}

tapewriter &tapewriter::stop48()
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_STOP48);
    APPEND;
}

// The offset counts blocks from this one: 1 goes to the next, -1 to the one before.
tapewriter &tapewriter::jump(int offset)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_JUMP);
    libspectrum_tape_block_set_offset(b, offset);
    APPEND;
}

// The blocks up to the matching loopend() are played count times in all.
tapewriter &tapewriter::loop(unsigned count)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_LOOP_START);
    libspectrum_tape_block_set_count(b, count);
    APPEND;
}

tapewriter &tapewriter::loopend()
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_LOOP_END);
    APPEND;
}

tapewriter &tapewriter::level(bool high)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_SET_SIGNAL_LEVEL);
    libspectrum_tape_block_set_level(b, high);
    APPEND;
}

tapewriter &tapewriter::comment(const std::string &text)
{
    TAPE_BLOCK(LIBSPECTRUM_TAPE_BLOCK_COMMENT);
    // The setter takes no length, so the terminating NUL must be copied as well.
    char *t = libspectrum_new(char, text.size() + 1);
    std::memcpy(t, text.c_str(), text.size() + 1);
    libspectrum_tape_block_set_text(b, t);
    APPEND;
}

bytes tapewriter::tzx() const
{
    // Null and 0 make libspectrum allocate the buffer, which is then the caller's to free.
    libspectrum_byte *buffer = nullptr;
    std::size_t length = 0;
    if (libspectrum_tape_write(&buffer, &length, tape, LIBSPECTRUM_ID_TAPE_TZX) !=
        LIBSPECTRUM_ERROR_NONE)
        return {};
    // Built with the length, since a tape's bytes include zeros.
    bytes b(reinterpret_cast<const char *>(buffer), length);
    libspectrum_free(buffer);
    return b;
}

bytes cswof(const bytes &file)
{
    libspectrum_init();
    libspectrum_tape *t = libspectrum_tape_alloc();
    libspectrum_byte *buffer = nullptr;
    std::size_t length = 0;
    bytes csw;
    // With no type and no file name given, the format is told from the bytes alone. The write runs
    // only if the read succeeded; after either failure csw stays empty and the tape is still freed
    // below.
    if (libspectrum_tape_read(t, reinterpret_cast<const libspectrum_byte *>(file.data()),
                              file.size(), LIBSPECTRUM_ID_UNKNOWN,
                              nullptr) == LIBSPECTRUM_ERROR_NONE &&
        libspectrum_tape_write(&buffer, &length, t, LIBSPECTRUM_ID_TAPE_CSW) ==
            LIBSPECTRUM_ERROR_NONE) {
        csw.assign(reinterpret_cast<const char *>(buffer), length);
        libspectrum_free(buffer);
    }
    libspectrum_tape_free(t);
    return csw;
}

bytes tapeblock(unsigned flag, const bytes &data)
{
    // The parity is the XOR of the flag and each data byte, so the whole block XORs to 0. Flag 255
    // with data 1, 2 gives 255^1^2 = 252, and the block 255, 1, 2, 252. Empty data gives the flag
    // twice.
    unsigned parity = flag;
    for (const char c : data)
        parity ^= static_cast<unsigned char>(c);
    return std::string(1, static_cast<char>(flag)) + data +
           std::string(1, static_cast<char>(parity));
}
