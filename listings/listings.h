// A program's listings, read together: each instruction's address tied to its source lines.
#ifndef TAVRIK_LISTINGS_H
#define TAVRIK_LISTINGS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats.h"
#include "result.h"

// A source line that holds the instruction at addr, of the listings read.
struct codeline {
    unsigned addr;      // 16384 to 65535: a listing covers the program in RAM
    std::size_t source; // in listings::sources()
    unsigned long line; // from 1
    bool shares;        // a line of C that starts where a later one does (listedline::shares)
    bool c;             // a line of C, beside the assembler's line of the instruction
};

// The listings of one program, read together. An address may be a line's
// of each of several sources (a line of C, and the assembler's line that
// SDCC made of it), but two listings that both cover an address must tie
// it to the same lines.
class listings {
  public:
    // Reads a listing of any of the formats, which its bytes tell, and adds
    // its lines. Its sources are named from the listing's folder, as its
    // tool named them from the folder it ran in: "examples/calc.asm" for a
    // list examples/calc.lst names calc.asm. Fails naming the file, or
    // "file:line"; the listings are then as they were.
    result read(const char *path);

    // The same for the bytes of a file, named file in messages and for its folder.
    result add(const std::string &file, std::string_view bytes);

    // The sources named, in the order read.
    const std::vector<std::string> &sources() const
    {
        return names;
    }

    // The lines, by address, then source and line; one line at an address
    // once, however many listings tie it there.
    const std::vector<codeline> &lines() const
    {
        return code;
    }

    // The lines that hold the instruction at addr.
    std::pair<const codeline *, const codeline *> at(unsigned addr) const;

    // The listing files read.
    const std::vector<std::string> &files() const
    {
        return read_;
    }

    bool empty() const
    {
        return read_.empty();
    }

  private:
    std::vector<std::string> read_;  // the files
    std::vector<std::string> names;  // the sources
    std::vector<codeline> code;      // by address, source, line
    std::vector<std::size_t> origin; // by line of code: the file that tied it first
    std::vector<unsigned long> told; // and where in that file, its line (0: none)
};

#endif
