// A cases file of tavrik-test, read and checked whole: its snapshots, its names, its tests.
#ifndef TAVRIK_TEST_CASES_H
#define TAVRIK_TEST_CASES_H

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "keys.h"
#include "listings.h"
#include "ports.h"
#include "registers.h"
#include "result.h"
#include "screen.h"
#include "setup.h"
#include "snapshot.h"
#include "symbols.h"

// The frames a test with a stop (call, until, until_halt) may run before it
// fails for not reaching it, unless its frames say otherwise.
constexpr unsigned long defaultbound = 500;

// The most frames a test may run, as tavrik-run's -n takes them.
constexpr unsigned long mostframes = 99999999;

// The bytes a peek expects from an address on.
struct bytesat {
    unsigned addr;
    std::vector<unsigned char> bytes;
};

// A register a test sets or expects, its name as it is written ("HL", "A").
struct regset {
    regvalue v;
    std::string name;
};

// The time a test allows its run: none, at most, or exactly so many T-states.
struct budget {
    enum { none, max, exact } kind = none;
    unsigned long tstates = 0;
};

// A routine a test replaces: a call of it, or any jump that reaches it,
// returns at once as RET would, with its registers set, in 10 T-states
// (and the ULA's waits) of its own.
struct stub {
    unsigned at;
    std::vector<regset> set; // in the order written; never SP or PC
};

// How many times a test's run must reach an address: start an
// instruction there, stubbed or not.
struct callcount {
    std::string name; // as the file writes it: "wait_key", "0x15D4"
    bool named;       // a name of the symbols, not a number
    unsigned at;
    unsigned long times;
};

// The RAM a test's run may write, when it is confined: the first write
// elsewhere fails it, and ends the run.
struct writable {
    bool confined = false;
    std::vector<std::pair<unsigned, unsigned>> ranges; // the first and last bytes of each
    // The bytes below the SP the run starts with, down to the lowest SP a
    // write of the run has found.
    bool stack = false;
};

// One check of a test, which its failure is told by: a register of expect
// or of keep, or an entry of peek, out, in or calls, by its index there, or
// the test's tstates, text, png, border or speaker.
struct check {
    enum { reg, peek, tstates, text, png, out, in, keep, border, speaker, calls } what;
    std::size_t index = 0;
};

// One [[test]]: what it runs, how, and what it checks at the end.
struct testcase {
    std::string name;
    std::string at;           // "calc.toml:7", where its [[test]] stands
    std::size_t snapshot = 0; // in casefile::snapshots

    // The setup, in this order: the pokes, the registers (in the order the
    // file writes them, so that a pair and then its byte is both), the call.
    std::vector<poke> pokes;
    std::vector<regset> set;
    long call = -1; // the routine's address; -1: none

    // What the run goes through: the routines it stubs, and the RAM it may
    // write.
    std::vector<stub> stubs;
    writable writes;

    // The stops: the run ends at the first it reaches, and fails when it
    // reaches none in frames frames after the keys. Without a stop it
    // runs the keys and then frames frames.
    std::vector<unsigned> until;
    bool untilhalt = false;
    unsigned long frames = 0;
    std::vector<keystep> keys; // input, as --wait, --keys and --type

    // The checks, each in checks in the order the file writes them, in
    // which their failures are told.
    std::vector<check> checks;
    std::vector<regset> expect; // in the order written
    std::vector<bytesat> peeks;
    budget tstates;
    std::vector<std::string> text;   // rows of the screen in a row, trailing spaces dropped
    std::size_t picture = nopicture; // in casefile::pictures
    static constexpr std::size_t nopicture = ~std::size_t{0};
    std::vector<portvalues> outs; // every value written to each port, in order
    std::vector<portvalues> ins;  // what each port's reads give, in turn
    std::vector<regset> keep;     // registers the run leaves as it found them; the values unused
    unsigned border = 0;          // the border's colour at the end
    speakerrange speaker;         // the speaker's changes
    std::vector<callcount> calls; // in the order written

    bool stops() const
    {
        return call >= 0 || !until.empty() || untilhalt;
    }
};

// A snapshot the tests of a file run, read once.
struct snapshotimage {
    std::string path; // as the file names it, made relative to the current folder
    snapshot snap;
};

// An expected picture, as tavrik-run --png makes it: red, green and blue a pixel.
struct expectedpicture {
    std::string path;
    std::array<unsigned char, picturelen> rgb;
};

struct casefile {
    std::string path; // as given
    std::vector<testcase> tests;
    std::vector<snapshotimage> snapshots;
    std::vector<expectedpicture> pictures;
    symboltable symbols; // the --symbols files and the file's own
    listings listed;     // the --listing files and the file's own
};

// Reads the cases file at path into *f: TOML, every key known, every name
// in the symbols (those of given, the files of --symbols, and the file's
// own), every snapshot, listing and picture read (its listings with those
// of givenlistings, the files of --listing). Paths in the file are taken
// from its folder. Fails naming the file, or "file:line:column" wherever a
// place in the file tells it.
result readcasefile(const char *path, const symboltable &given, const listings &givenlistings,
                    casefile *f);

#endif
