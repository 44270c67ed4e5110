// The listings the toolchains write, which tie a program's addresses to its source lines: one
// entry each in a table.
#ifndef TAVRIK_LISTINGS_FORMATS_H
#define TAVRIK_LISTINGS_FORMATS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

// A source line that holds an instruction, as a listing tells it: the
// instruction at addr is the line's (one of its own, where a line holds
// several, as a line of C or a macro does).
struct listedline {
    unsigned long addr; // as the listing writes it, checked against RAM by its reader
    std::size_t source; // in listed::sources
    unsigned long line; // in the source, from 1
    // A line of C that starts at the same address as a later one, which
    // holds the instructions from there: it runs as that one does, but
    // the conditional instructions are the later one's.
    bool shares;
    unsigned long at; // where the listing tells it: its line, 0 where it has none
    // A line of C, whose instructions are also the assembler's lines of the
    // file the compiler made of it.
    bool c;
};

// What one listing tells: its sources, named as it names them (from the
// folder its tool ran in), and their lines that hold instructions.
struct listed {
    std::vector<std::string> sources;
    std::vector<listedline> lines;

    // The source's index, added the first time.
    std::size_t source(const std::string &name);
};

// A toolchain's listing: how it is named, told apart and read.
struct listingformat {
    const char *name; // "z80asm's list file": the format in a message
    const char *tool; // "z80asm"
    const char *how;  // how the tool is asked for it: "--list"
    // Whether a file's bytes are this format's, by their first line or
    // their header.
    bool (*opens)(std::string_view bytes);
    // Reads a file of the format, its sources named from folder (where
    // the listing is, "" or ending in '/'), which the reader may look in
    // for a source the listing names only by its module. Fails with the
    // listing's line ("12") as what() where one tells the fault.
    result (*read)(std::string_view bytes, const std::string &folder, listed *out);
};

// The formats, in the order the list names them.
const std::vector<listingformat> &listingformats();

// "z80asm's list file (--list), SDCC's debug file (--debug) or a COFF
// program of GNU as (-g)": the formats as the help, the messages and the
// pages list them.
std::string listingformatlist();

#endif
