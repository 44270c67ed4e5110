// The command line of tavrik-run: its options, their checks and its help.
#ifndef TAVRIK_RUNARGS_H
#define TAVRIK_RUNARGS_H

#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

#include "cmdline.h"
#include "keys.h"
#include "listings.h"
#include "registers.h"
#include "result.h"
#include "runfiles.h"
#include "setup.h"
#include "sna.h"
#include "symbols.h"

// --peek ADDR:LEN: len bytes from addr on, addr + len at most 65536.
struct peek {
    unsigned addr, len;
};

// An address the command line gives as a name, NAME or NAME+N, looked up
// once the --symbols files are read: the option that gave it, and where its
// address goes.
struct namedaddr {
    std::string option; // as typed: "--call"
    std::string name;
    enum place { call, untilpc, poke, peek, reg } where;
    std::size_t index = 0; // the poke's, peek's or register's in its list
    std::string regname;
};

struct runargs {
    const char *snapshot = nullptr;
    const char *rom = nullptr; // null: the one Fuse would use
    unsigned long frames = defaultframes;
    std::vector<keystep> keys;      // --keys, --type and --wait, in the order given
    bool untilhalt = false;         // --until-halt
    std::bitset<memlen> untilpc;    // --until-pc
    std::vector<unsigned> untilpcs; // the same, in the order given
    long call = -1;                 // -1: none
    std::vector<regvalue> regs;     // --reg
    std::vector<poke> pokes;

    // The program's names: the files of --symbols, the addresses given as
    // names, and the table readnames reads.
    std::vector<const char *> symbolfiles;
    std::vector<namedaddr> named;
    symboltable symbols;

    // The report: --text, --peek, --regs and --tstates.
    bool text = false;
    std::vector<peek> peeks;
    bool reportregs = false;    // --regs
    bool reporttstates = false; // --tstates

    // The program's source lines, for --coverage: the files of --listing,
    // and the listings readnames reads.
    std::vector<const char *> listingfiles;
    listings listed;

    // The files, as runfiles lists them; null for none.
    const char *files[filecount] = {};
    unsigned long every = 0; // --every; 0 until it is read, then 1 unless given
    bool force = false;

    bool help = false, version = false;

    // Whether the run asks for a stop: --until-halt, --until-pc or --call.
    bool asksstop() const
    {
        return untilhalt || !untilpcs.empty() || call >= 0;
    }
};

// Reads the command line into *a and checks what can be checked before the
// run: the numbers, the keys, the registers, one SNAPSHOT, no two files of
// one name, and standard output taken by one thing only. With --help or
// --version only the options' names and values are read. Fails with what
// is wrong, to be complained of.
result readrunargs(int argc, char *argv[], runargs *a);

// Reads the --symbols files and puts the address of each name given where
// it goes, checked as a number there is; then the --listing files. Fails
// naming the option, or --symbols or --listing.
result readnames(runargs *a);

// The options, a row each, in the help's order; a file's from runfiles.
const optiontable<runargs> &runoptions();

void runusage(std::FILE *out);

#endif
