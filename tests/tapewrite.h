// Tapes the tests write with libspectrum's own tape API, block by block, as a .tzx, and
// recordings of tapes as a .csw.
#ifndef TAVRIK_TESTS_TAPEWRITE_H
#define TAVRIK_TESTS_TAPEWRITE_H

#include <libspectrum.h>

#include <string>
#include <vector>

#include "linkbytes.h"

// A tape made block by block; tzx() writes it as the bytes of a .tzx file.
class tapewriter {
  public:
    tapewriter();
    ~tapewriter();
    tapewriter(const tapewriter &) = delete;
    tapewriter &operator=(const tapewriter &) = delete;

    // A block at the ROM's timing (TZX's standard speed block), its bytes
    // the flag, the data and the parity as a TAP holds them.
    tapewriter &rom(const bytes &data, unsigned pausems = 1000);
    // A turbo speed block: pilot pulses of pilot T-states, the two sync
    // pulses, the bits' pulses, every bit of the last byte.
    struct turbotiming {
        unsigned pilot, pilots, sync1, sync2, bit0, bit1;
    };
    tapewriter &turbo(const turbotiming &t, const bytes &data, unsigned pausems);
    tapewriter &puredata(unsigned bit0, unsigned bit1, const bytes &data, unsigned pausems);
    tapewriter &tone(unsigned length, unsigned pulses);
    tapewriter &pulses(const std::vector<unsigned> &lengths);
    tapewriter &pause(unsigned ms);
    tapewriter &stop48();
    tapewriter &jump(int offset);
    tapewriter &loop(unsigned count);
    tapewriter &loopend();
    tapewriter &level(bool high);
    tapewriter &comment(const std::string &text);

    bytes tzx() const;

  private:
    libspectrum_tape *tape;
};

// A tape file's bytes (a .tap, a .tzx) read by libspectrum and written as a
// CSW recording of its pulses, as a sampler makes one of a real tape;
// empty when libspectrum cannot.
bytes cswof(const bytes &file);

// A ROM block's bytes for data under flag: the flag, the data, the parity.
bytes tapeblock(unsigned flag, const bytes &data);

#endif
