// Each toolchain's line read by hand, as the tool writes it, and what its names stand for.
#include "formats.h"

namespace {

constexpr unsigned long heldat = 0xFFFFFFFF;

// A read along one line.
struct cursor {
    std::string_view s;
    std::size_t at = 0;

    bool done() const
    {
        return at == s.size();
    }

    // One or more spaces or tabs.
    bool blanks()
    {
        const std::size_t from = at;
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
            ++at;
        return at > from;
    }

    bool word(std::string_view w)
    {
        if (s.substr(at, w.size()) != w)
            return false;
        at += w.size();
        return true;
    }

    // The characters up to a space, a tab or the line's end; none is a
    // control character.
    std::string_view name()
    {
        const std::size_t from = at;
        while (at < s.size() && static_cast<unsigned char>(s[at]) > ' ' && s[at] != '\x7f')
            ++at;
        return s.substr(from, at - from);
    }

    // One or more hexadecimal digits, of either case: def's value, and its digits.
    bool hex(symline *def)
    {
        const std::size_t from = at;
        unsigned long n = 0;
        for (; at < s.size(); ++at) {
            const char c = s[at];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
            else
                break;
            n = n > (heldat - d) / 16 ? heldat : n * 16 + d;
        }
        def->value = n;
        def->digits = s.substr(from, at - from);
        return at > from;
    }
};

bool isdigit(char c)
{
    return c >= '0' && c <= '9';
}

// z80asm: "loop:\tequ $8003".
bool z80asmline(std::string_view line, symline *def)
{
    cursor c{line};
    std::string_view name = c.name();
    if (name.size() < 2 || name.back() != ':')
        return false;
    def->name = name.substr(0, name.size() - 1);
    return c.blanks() && c.word("equ") && c.blanks() && c.word("$") && c.hex(def) && c.done();
}

// pasmo: "loop\t\tEQU 08003H".
bool pasmoline(std::string_view line, symline *def)
{
    cursor c{line};
    def->name = c.name();
    return !def->name.empty() && c.blanks() && c.word("EQU") && c.blanks() && c.hex(def) &&
           c.word("H") && c.done();
}

// The NoICE commands of SDCC's .noi: "DEF _main 0x8010" defines a name;
// the others ("LOAD hello.ihx") define nothing a user names.
bool noiline(std::string_view line, symline *def)
{
    cursor c{line};
    if (c.word("DEF")) {
        def->name = c.blanks() ? c.name() : std::string_view();
        return !def->name.empty() && c.blanks() && c.word("0x") && c.hex(def) && c.done();
    }
    def->name = {};
    std::size_t letters = 0;
    while (!c.done() && line[c.at] >= 'A' && line[c.at] <= 'Z')
        ++c.at, ++letters;
    return letters > 0 && (c.done() || c.blanks());
}

// The first line of SDCC's .map, and of each of its pages: the linker's name.
bool mapheading(std::string_view line)
{
    cursor c{line};
    c.word("\f");
    return c.word("ASxxxx Linker");
}

// A global of a .map's table: "     00008010  _main     hello" (the module
// may be missing, and spaces may follow).
bool mapsymbol(std::string_view line, symline *def)
{
    cursor c{line};
    if (!c.blanks() || !c.hex(def) || !c.blanks())
        return false;
    def->name = c.name();
    if (def->name.empty())
        return false;
    if (c.blanks() && !c.done()) {
        c.name();
        c.blanks();
    }
    return c.done();
}

// nm: "00008000 t start", the value in 8 digits (16 for a 64-bit file),
// or, for a name the file uses and does not define, "         U name".
bool nmline(std::string_view line, symline *def)
{
    cursor c{line};
    const bool valued = c.hex(def) && c.at >= 8;
    if (!c.blanks() || c.done() || c.s[c.at] == ' ' || c.s[c.at] == '\t')
        return false;
    const char type = c.s[c.at++];
    def->name = c.blanks() ? c.name() : std::string_view();
    if (def->name.empty() || !c.done())
        return false;
    if (!valued) {
        def->name = {};
        return type == 'U' || type == 'w' || type == 'v';
    }
    return true;
}

// The line as a message shows it: at most 60 characters, control
// characters but the tab as '?'.
std::string quoted(std::string_view line)
{
    constexpr std::size_t most = 60;
    std::string q;
    for (std::size_t i = 0; i < line.size() && i < most; ++i) {
        const char c = line[i];
        q += (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == '\x7f' ? '?' : c;
    }
    return line.size() > most ? q + "..." : q;
}

bool isblank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

const char *formatname(symformat f)
{
    switch (f) {
    case symformat::z80asm:
        return "z80asm's label file";
    case symformat::pasmo:
        return "pasmo's symbol file";
    case symformat::noi:
        return "SDCC's .noi";
    case symformat::map:
        return "SDCC's .map";
    case symformat::nm:
        return "GNU nm's list";
    case symformat::unknown:
        break;
    }
    return "a symbol file";
}

result symreader::take(std::string_view line, symline *def)
{
    ++lines;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    *def = {};
    bool fits = false;
    switch (fmt) {
    case symformat::unknown:
        if (isblank(line))
            return {};
        // Tried in this order, the strictest first: a line fits one only.
        if (z80asmline(line, def))
            fmt = symformat::z80asm;
        else if (pasmoline(line, def))
            fmt = symformat::pasmo;
        else if (mapheading(line))
            fmt = symformat::map;
        else if (nmline(line, def))
            fmt = symformat::nm;
        else if (noiline(line, def))
            fmt = symformat::noi;
        else
            return result::failed(
                "not a line of a symbol file of z80asm (--label), pasmo, SDCC (.noi, .map) "
                "or GNU nm: " +
                quoted(line));
        decided = lines;
        return {};
    case symformat::z80asm:
        fits = isblank(line) || z80asmline(line, def);
        break;
    case symformat::pasmo:
        fits = isblank(line) || pasmoline(line, def);
        break;
    case symformat::noi:
        fits = isblank(line) || noiline(line, def);
        break;
    case symformat::nm:
        fits = isblank(line) || nmline(line, def);
        break;
    case symformat::map:
        // The numbers of a map are in the radix its pages' headings name;
        // SDCC has the linker write hexadecimal ones.
        if (line.substr(0, 11) == "Hexadecimal") {
            hexadecimal = true;
        } else if (line.substr(0, 7) == "Decimal" || line.substr(0, 5) == "Octal") {
            return result::failed(
                "a map in " + std::string(line[0] == 'D' ? "decimal" : "octal") +
                ": link with the hexadecimal map SDCC asks for, or read the .noi");
        } else if (mapsymbol(line, def)) {
            if (!hexadecimal)
                return result::failed(
                    "a symbol before the map's heading says its numbers are hexadecimal: " +
                    quoted(line));
        } else {
            *def = {}; // a heading, a table's rule, an area, a file linked
        }
        return {};
    }
    if (fits)
        return {};
    *def = {};
    return result::failed(std::string("not a line of ") + formatname(fmt) + ", as line " +
                          std::to_string(decided) + " is: " + quoted(line));
}

symkind symkindof(symformat f, std::string_view name, bool *cname)
{
    *cname = false;
    switch (f) {
    case symformat::z80asm:
    case symformat::pasmo:
        // pasmo names a LOCAL label of a PROC by a number.
        return isdigit(name[0]) ? symkind::skipped : symkind::label;
    case symformat::noi:
    case symformat::map:
        // sdcc --debug has the linker write a record of each line, module
        // and scope (C$hello.c$12$..., G$main$0$0): a '$' is in none of
        // the names a program defines. The linker makes s__AREA and
        // l__AREA, an area's start and length, and .__.ABS.
        if (name.find('$') != std::string_view::npos)
            return symkind::skipped;
        if (name.substr(0, 3) == "l__")
            return symkind::length;
        if (name.substr(0, 3) == "s__" || name[0] == '.')
            return symkind::mark;
        *cname = name.size() > 1 && name[0] == '_';
        return symkind::label;
    case symformat::nm:
        // A section's own symbol (.text), and the bounds GNU ld's default
        // script for the Z80 sets around each section (z80-unknown-coff-ld
        // --verbose).
        if (name[0] == '.')
            return symkind::mark;
        if (name.size() > 3 && name.substr(0, 2) == "__" && (name[2] == 'L' || name[2] == 'H')) {
            const std::string_view section = name.substr(3);
            if (section == "abs" || section == "text" || section == "data" || section == "bss")
                return symkind::mark;
        }
        return symkind::label;
    case symformat::unknown:
        break;
    }
    return symkind::skipped;
}
