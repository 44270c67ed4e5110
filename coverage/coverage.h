// What a run covered of a program's sources: each line's runs, its branches' ways, its routines.
#ifndef TAVRIK_COVERAGE_H
#define TAVRIK_COVERAGE_H

#include <string>
#include <vector>

#include "listings.h"
#include "symbols.h"
#include "tally.h"

// A conditional instruction of a line: the times it went (jumped, called,
// returned, looped) and went on to the next; ran is false when it never
// ran at all.
struct branchcount {
    unsigned long long went = 0, fell = 0;
    bool ran = false;

    unsigned long ways() const // of its two, those it took
    {
        return (went > 0 ? 1ul : 0ul) + (fell > 0 ? 1ul : 0ul);
    }
};

// A source line that holds instructions: the times the most run of them
// ran, and its conditional instructions in address order.
struct linecount {
    unsigned long line;
    unsigned long long hits;
    std::vector<branchcount> branches;
};

// A routine: a name of the symbols at an instruction, on the line that
// holds it; hits the times that instruction ran; lines those of its code,
// from its name to the next routine's.
struct routinecount {
    std::string name;
    unsigned long line;
    unsigned long long hits;
    std::vector<unsigned long> lines;
};

// A source's figures; its lines and routines in line order.
struct sourcecount {
    std::string path;
    std::vector<linecount> lines;
    std::vector<routinecount> routines;
};

// The totals of a source, or of all.
struct totals {
    unsigned long lines = 0, lineshit = 0;
    unsigned long branches = 0, brancheshit = 0; // the ways: two to a conditional instruction
    unsigned long routines = 0, routineshit = 0;
    void add(const sourcecount &s);
};

// The coverage of the programs of a run: one or many (a cases file each),
// the figures of a source that two of them share added together.
class coverage {
  public:
    // Adds what t counted of one program: the lines its listings tie to
    // instructions, the conditional instructions among those as mem (the
    // 64 KiB the program runs in, as it was loaded) holds them, and its
    // routines, the labels of names that are at an instruction. With no
    // listing, coverage is by routine: each label in RAM is a routine,
    // from its address up to the next one's, a line of its symbol file
    // that ran as often as the most run instruction there.
    void add(const tally &t, const listings &l, const symboltable &names, const unsigned char *mem);

    // The sources, in the order they were first added.
    const std::vector<sourcecount> &sources() const
    {
        return all;
    }

    totals sum() const;

  private:
    sourcecount &source(const std::string &path);
    std::vector<sourcecount> all;
};

#endif
