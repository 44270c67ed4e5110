// The lines of the symbol files the four toolchains write, read one at a time.
#ifndef TAVRIK_SYMBOLS_FORMATS_H
#define TAVRIK_SYMBOLS_FORMATS_H

#include <string>
#include <string_view>

#include "result.h"

// Who wrote a symbol file, as its lines show:
//   z80asm --label=FILE      loop:	equ $8003
//   pasmo SRC OBJ FILE       loop		EQU 08003H
//   SDCC's .noi              DEF _main 0x8010
//   SDCC's .map              (its page heading, then)  00008010  _main  hello
//   z80-unknown-coff-nm      00008000 t start
enum class symformat { unknown, z80asm, pasmo, noi, map, nm };

// "z80asm's label file" and the like, for a message.
const char *formatname(symformat f);

// What a symbol file's name stands for.
enum class symkind {
    label,  // an address in the program: looked up, and named in a trace
    mark,   // where a linker's section or area starts or ends: looked up, never named
    length, // the length of an SDCC area: not an address, refused when used
    skipped // nothing a user names: a debugger's record, a local label's inner name
};

// A line's definition, the name a view into the line.
struct symline {
    std::string_view name;
    unsigned long value;     // as written, held at 0xFFFFFFFF past it
    std::string_view digits; // the value's hexadecimal digits, as the line writes them
};

// Reads the lines of one file in order. The first line that fits one of
// the formats decides the file's; every later line must fit it too.
class symreader {
  public:
    // Reads a line, without its line end (a CR before it is dropped). Goes
    // with *def set when it defines a name, with def->name empty when it
    // defines nothing (a blank line, a heading); fails, naming nothing, for
    // the message after "file:line: ", when it is not a line of the file's
    // format.
    result take(std::string_view line, symline *def);

    symformat format() const
    {
        return fmt;
    }

  private:
    symformat fmt = symformat::unknown;
    unsigned long lines = 0;   // read so far
    unsigned long decided = 0; // the line that decided the format
    bool hexadecimal = false;  // a map's heading said its numbers are hexadecimal
};

// What name stands for in a file of format f; *cname is set when it is a C
// name as SDCC's linker writes it, with a '_' before it, which a user may
// write without.
symkind symkindof(symformat f, std::string_view name, bool *cname);

#endif
