// A program's names, read from the symbol files of its toolchain, looked up by name and by address.
#ifndef TAVRIK_SYMBOLS_H
#define TAVRIK_SYMBOLS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats.h"
#include "result.h"

// A name as a file defines it.
struct symbol {
    std::string name;    // as the file writes it
    unsigned long value; // as the file writes it: past 65535 it is refused when used
    std::string past;    // past 0xFFFFFFFF, where value is held, its digits (upper case,
                         // no leading zeros); else ""
    symkind kind;        // never symkind::skipped: those are not kept
    bool cname;          // SDCC's name of a C name: "_main" is C's main
    std::size_t file;    // in symboltable::files()
    unsigned long line;
};

// An address's nearest name at or below it, for a trace: name, or
// name+offset. name is null when none is.
struct nearname {
    const char *name;
    unsigned offset;

    // "", "name" or "name+offset" (the offset in decimal, as NAME+N takes it).
    std::string text() const;
};

// The names of the files read, together. A name is looked up only when
// used: two files may define one that is never used with two values.
class symboltable {
  public:
    // A table of the files of the formats given, the toolchains' by default.
    explicit symboltable(const std::vector<symformat> &known = symformats()) : formats(&known) {}

    // Reads a symbol file of any of the formats, which its lines tell, and
    // adds its names. Fails naming the file, or "file:line"; the table is
    // then as it was.
    result read(const char *path);

    // The same for the text of a file, named file in messages.
    result add(const std::string &file, std::string_view text);

    // The address that text, NAME or NAME+N, stands for: N in decimal, or
    // 0x (0X) and hexadecimal digits; the sum 65535 at most. NAME is a name
    // as a file writes it, or a C name as C writes it (main for SDCC's
    // _main). Fails, naming nothing, for a name that is in no file; one
    // with two values, or a bare C name that another name has with another
    // value, with each definition's value, file and line; an SDCC area's
    // length; a value or a sum past 65535.
    result resolve(std::string_view text, unsigned *addr) const;

    // The nearest name at or below addr: the first in the order read of the
    // labels at the highest address not above it; a C name as C writes it
    // unless another name makes that ambiguous. The name lives in the
    // table, until its next read or add.
    nearname near(unsigned addr) const;

    // near(addr).text().
    std::string nameat(unsigned addr) const;

    const std::vector<std::string> &files() const
    {
        return names;
    }

    const std::vector<symbol> &symbols() const
    {
        return syms;
    }

  private:
    // A name symbols are looked up by: a symbol's own, or a C name's bare
    // one. Held as the symbol's place, so that a copy of the table keeps
    // its keys.
    struct key {
        std::size_t sym;
        bool bare;
    };
    using keyrange = std::pair<std::vector<key>::const_iterator, std::vector<key>::const_iterator>;

    // A file as it is read: its lines cut from its bytes as they come, each
    // read by its format. Defined in symbols.cpp.
    struct reading;
    // The lines that bytes, the next of the file's, end; the last line,
    // which may lack its line end, at the file's end. Each fails naming
    // "file:line", or the file.
    result more(reading *r, std::string_view bytes);
    result end(reading *r);
    // A line of the file, without its line end; fails naming "file:line".
    result take(reading *r, std::string_view line);
    // The file's names kept, once it is read, or dropped where it failed.
    result done(std::size_t had, result got);
    // The keys, the labels by address and the names a trace shows, worked
    // out again once a file is read.
    void index();
    keyrange lookup(std::string_view name) const;
    std::string_view nameof(const key &k) const;
    // "loop = 0x8003 (hello.lbl:3)".
    std::string definition(const symbol &s) const;

    const std::vector<symformat> *formats;
    std::vector<std::string> names;  // the files, in the order read
    std::vector<symbol> syms;        // in the order read
    std::vector<key> keys;           // sorted by name, then in the order read
    std::vector<std::size_t> traced; // the labels of 0..65535, by address, then in the order read
    std::vector<bool> bare;          // by symbol: a trace names it as C writes it
};

#endif
