// The symbol files the toolchains write, one entry each in a table, and a file's lines read by it.
#ifndef TAVRIK_SYMBOLS_FORMATS_H
#define TAVRIK_SYMBOLS_FORMATS_H

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

// What a symbol file's name stands for.
enum class symkind {
    label,  // an address in the program: looked up, and named in a trace
    mark,   // where a linker's section or area starts or ends: looked up, never named
    length, // the length of an SDCC area: not an address, refused when used
    skipped // nothing a user names: a debugger's record, a local label's inner name
};

// A name a line defines, the name a view into the line, never empty.
struct symline {
    std::string_view name;
    unsigned long value;          // as written, held at 0xFFFFFFFF past it
    std::string_view digits = {}; // the value's hexadecimal digits as written, for a message
};

// Where the reading of a file stands, for a format whose lines mean what
// earlier ones said: the format's own, 0 at the file's start.
struct symstate {
    int stage = 0;
};

// A toolchain's symbol file: how it is named, told apart and read, and what
// its names stand for. A format is one entry of symformats().
struct symformat {
    const char *name; // "z80asm's label file": the format in a message
    // The toolchain, and the file of its that this is, as the list of
    // formats names them: "SDCC" and ".noi"; file is "" where the tool
    // writes one symbol file only.
    const char *tool;
    const char *file;
    // Its lines take some of the others' (a NoICE command is any word in
    // capitals): a file is taken for it only when no other format fits.
    bool loose;
    // Whether a file's first line that is not blank is this format's; null
    // where that line is one its reader reads.
    bool (*opens)(std::string_view line);
    // Reads a line that is not blank, without its line end: adds each name
    // it defines to *names. Fails with an empty why when the line is not
    // one of the format's, which the reader tells with the line that decided
    // the format, or with a why of its own when the file is of no use (a map
    // in decimal).
    result (*line)(std::string_view line, symstate *s, std::vector<symline> *names);
    // Once every line is read: fails, naming nothing, when the file is cut
    // short. Null where a file may end anywhere.
    result (*end)(const symstate &s);
    // What a name of the format stands for; *cname is set when it is a C
    // name as SDCC's linker writes it, with a '_' before it, which a user
    // may write without.
    symkind (*kind)(std::string_view name, bool *cname);
};

// The formats the commands read, in the order the list names them.
const std::vector<symformat> &symformats();

// "z80asm (--label), pasmo, SDCC (.noi, .map) or GNU nm": the formats as
// the help, the messages and the pages list them, those of one tool
// together.
std::string symformatlist(const std::vector<symformat> &formats = symformats());

// Reads the lines of one file in order. The first line that is not blank
// decides the file's format; every later line must fit it too.
class symreader {
  public:
    explicit symreader(const std::vector<symformat> &known = symformats()) : formats(&known) {}

    // Reads a line, without its line end: *names set to the names it
    // defines, none for a blank line or a heading. Fails, naming nothing,
    // for the message after "file:line: ", when it is not a line of the
    // file's format.
    result take(std::string_view line, std::vector<symline> *names);

    // The file's end, once its every line is taken: fails, naming nothing,
    // when its format finds it cut short.
    result end() const;

    // The file's format; null until a line that is not blank decides it.
    const symformat *format() const
    {
        return fmt;
    }

  private:
    const std::vector<symformat> *formats;
    const symformat *fmt = nullptr;
    symstate state;
    unsigned long lines = 0;   // read so far
    unsigned long decided = 0; // the line that decided the format
};

#endif
