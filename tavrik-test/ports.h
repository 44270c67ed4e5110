// A test's ports as its run goes: the writes its out checks see, what its in gives, the speaker.
#ifndef TAVRIK_TEST_PORTS_H
#define TAVRIK_TEST_PORTS_H

#include <cstddef>
#include <vector>

#include "failure.h"
#include "spectrum.h"
#include "symbols.h"

// A port as a test names it: the 16-bit addresses whose bits under mask are
// those of port. A port up to 0xFF is an address's low byte, as OUT (n),A
// and IN A,(n) name it whatever the high byte (mask 0xFF); a larger one
// the whole address (mask 0xFFFF); a mask of its own says which bits
// decide, as a device decodes them ({ port = 0xFE, mask = 0x01 }: the ULA,
// every even port).
struct portmatch {
    unsigned port = 0, mask = 0xff;
    bool matches(unsigned addr) const
    {
        return ((addr ^ port) & mask) == 0;
    }
};

// The values written to a port, or read from it, in the order of the run.
struct portvalues {
    portmatch at;
    std::vector<unsigned char> values;
};

// An access to a port in the run: the value, the address of its
// instruction and its T-state from the run's start.
struct portaccess {
    unsigned char value;
    unsigned pc;
    unsigned long long tstate;
};

// The times the speaker may change in a run, min to max.
struct speakerrange {
    static constexpr unsigned long unbounded = ~0ul; // a max that none reaches
    unsigned long min = 0, max = unbounded;
};

// What a run does to the ports, heard as it goes: each write to an out's
// port, each read of an in's given its values in turn, and the changes of
// the speaker, the EAR bit (4) written to the ULA's port.
class portwatch : public portlistener {
  public:
    // The writes an out keeps beyond the values it expects, for its failure.
    static constexpr std::size_t keptpast = 16;

    // Starts a run whose T-states count from the clock() start: the writes
    // of outs to note, the reads that ins answer. An in's read takes its
    // values in turn, the first in that names the port and has values left
    // answering, and after them the port reads as it would. The speaker
    // starts as ula, the ULA's last write as the run begins, leaves it: a
    // .szx keeps it, a SNA and a .z80 keep it low.
    void begin(const std::vector<portvalues> &outs, const std::vector<portvalues> &ins,
               unsigned long long start, unsigned ula);

    void out(unsigned port, unsigned value, unsigned pc, unsigned long long clock) override;
    unsigned in(unsigned port, unsigned value, unsigned pc, unsigned long long clock) override;

    // For each out, the writes to its port, the first kept (its values'
    // count and keptpast more), and how many there were in all.
    std::vector<std::vector<portaccess>> written;
    std::vector<unsigned long long> writes;
    // For each in, the reads its values answered, in turn.
    std::vector<std::vector<portaccess>> read;
    unsigned long long edges = 0; // the speaker's changes

  private:
    const std::vector<portvalues> *outs = nullptr, *ins = nullptr;
    unsigned long long start = 0;
    unsigned ear = 0; // the speaker's bit as last written
};

// The ports a failure names: "port 0xFE", "port 0x7FFE", "port 0xFE, mask 0x01".
std::string porttext(const portmatch &m);

// The failure of out i of watch's run when its port's writes were not its
// values, all of them in order: the first that differs, or the first too
// many or missing; the writes found, each with its instruction's address,
// named by names, and its T-state.
void checkout(const symboltable &names, const portvalues &o, const portwatch &watch, std::size_t i,
              std::vector<failure> *failed);

// The failure of in i when its port was not read as often as it has values.
void checkin(const symboltable &names, const portvalues &n, const portwatch &watch, std::size_t i,
             std::vector<failure> *failed);

#endif
