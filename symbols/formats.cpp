// The formats' table, each toolchain's lines read by hand as it writes them, and the file's reader.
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

// The refusal of a line that is not one of its format's, which the reader words.
result unfit()
{
    return result::failed("");
}

// A line that fits defines def, or, with def.name empty, nothing.
result fitted(bool fits, const symline &def, std::vector<symline> *names)
{
    if (!fits)
        return unfit();
    if (!def.name.empty())
        names->push_back(def);
    return {};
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

// z80asm --label=FILE: "loop:\tequ $8003".
result z80asmline(std::string_view line, symstate *, std::vector<symline> *names)
{
    cursor c{line};
    const std::string_view name = c.name();
    if (name.size() < 2 || name.back() != ':')
        return unfit();
    symline def{name.substr(0, name.size() - 1), 0};
    return fitted(c.blanks() && c.word("equ") && c.blanks() && c.word("$") && c.hex(&def) &&
                      c.done(),
                  def, names);
}

// pasmo SRC OBJ FILE: "loop\t\tEQU 08003H".
result pasmoline(std::string_view line, symstate *, std::vector<symline> *names)
{
    cursor c{line};
    symline def{c.name(), 0};
    return fitted(!def.name.empty() && c.blanks() && c.word("EQU") && c.blanks() && c.hex(&def) &&
                      c.word("H") && c.done(),
                  def, names);
}

// An assembler's label: pasmo names a LOCAL label of a PROC by a number.
symkind assemblerkind(std::string_view name, bool *cname)
{
    *cname = false;
    return isdigit(name[0]) ? symkind::skipped : symkind::label;
}

// The NoICE commands of SDCC's .noi: "DEF _main 0x8010" defines a name;
// the others ("LOAD hello.ihx") define nothing a user names.
result noiline(std::string_view line, symstate *, std::vector<symline> *names)
{
    cursor c{line};
    if (c.word("DEF")) {
        symline def{c.blanks() ? c.name() : std::string_view(), 0};
        return fitted(!def.name.empty() && c.blanks() && c.word("0x") && c.hex(&def) && c.done(),
                      def, names);
    }
    std::size_t letters = 0;
    while (!c.done() && line[c.at] >= 'A' && line[c.at] <= 'Z')
        ++c.at, ++letters;
    return fitted(letters > 0 && (c.done() || c.blanks()), {}, names);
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

// Where a map stands: its numbers in hexadecimal once a page's heading says so.
constexpr int maphexadecimal = 1;

// SDCC's .map: the globals of its table; its other lines (a heading, a
// table's rule, an area, a file linked) define nothing. The numbers are in
// the radix its pages' headings name; SDCC has the linker write
// hexadecimal ones.
result mapline(std::string_view line, symstate *s, std::vector<symline> *names)
{
    if (line.substr(0, 11) == "Hexadecimal") {
        s->stage = maphexadecimal;
        return {};
    }
    if (line.substr(0, 7) == "Decimal" || line.substr(0, 5) == "Octal")
        return result::failed("a map in " + std::string(line[0] == 'D' ? "decimal" : "octal") +
                              ": link with the hexadecimal map SDCC asks for, or read the .noi");
    symline def{};
    if (!mapsymbol(line, &def))
        return {};
    if (s->stage != maphexadecimal)
        return result::failed(
            "a symbol before the map's heading says its numbers are hexadecimal: " + quoted(line));
    names->push_back(def);
    return {};
}

// An SDCC name. sdcc --debug has the linker write a record of each line,
// module and scope (C$hello.c$12$..., G$main$0$0): a '$' is in none of the
// names a program defines. The linker makes s__AREA and l__AREA, an area's
// start and length, and .__.ABS.
symkind sdcckind(std::string_view name, bool *cname)
{
    *cname = false;
    if (name.find('$') != std::string_view::npos)
        return symkind::skipped;
    if (name.substr(0, 3) == "l__")
        return symkind::length;
    if (name.substr(0, 3) == "s__" || name[0] == '.')
        return symkind::mark;
    *cname = name.size() > 1 && name[0] == '_';
    return symkind::label;
}

// z80-unknown-coff-nm PROG: "00008000 t start", the value in 8 digits (16
// for a 64-bit file). A name the program uses and does not define has no
// value, "         U name", and defines nothing; so does an undefined weak
// one (w, v), for which the linker put no address.
result nmline(std::string_view line, symstate *, std::vector<symline> *names)
{
    cursor c{line};
    symline def{};
    const bool valued = c.hex(&def) && c.at >= 8;
    if (!c.blanks() || c.done() || c.s[c.at] == ' ' || c.s[c.at] == '\t')
        return unfit();
    const char type = c.s[c.at++];
    def.name = c.blanks() ? c.name() : std::string_view();
    if (def.name.empty() || !c.done())
        return unfit();
    if (!valued)
        return fitted(type == 'U' || type == 'w' || type == 'v', {}, names);
    names->push_back(def);
    return {};
}

// A GNU name: a section's own symbol (.text), and the bounds GNU ld's
// default script for the Z80 sets around each section
// (z80-unknown-coff-ld --verbose), are the linker's.
symkind nmkind(std::string_view name, bool *cname)
{
    *cname = false;
    if (name[0] == '.')
        return symkind::mark;
    if (name.size() > 3 && name.substr(0, 2) == "__" && (name[2] == 'L' || name[2] == 'H')) {
        const std::string_view section = name.substr(3);
        if (section == "abs" || section == "text" || section == "data" || section == "bss")
            return symkind::mark;
    }
    return symkind::label;
}

// The format of a file whose first line that is not blank is line: the
// strict ones tried first, in the table's order, for no two of them have
// a line in common.
const symformat *opening(const std::vector<symformat> &formats, std::string_view line)
{
    for (const bool loose : {false, true})
        for (const symformat &f : formats) {
            symstate start;
            std::vector<symline> names;
            if (f.loose == loose && (f.opens ? f.opens(line) : bool(f.line(line, &start, &names))))
                return &f;
        }
    return nullptr;
}

} // namespace

const std::vector<symformat> &symformats()
{
    // name, tool, file, loose, opens, line, end, kind
    static const std::vector<symformat> table = {
        {"z80asm's label file", "z80asm", "--label", false, nullptr, z80asmline, nullptr,
         assemblerkind},
        {"pasmo's symbol file", "pasmo", "", false, nullptr, pasmoline, nullptr, assemblerkind},
        {"SDCC's .noi", "SDCC", ".noi", true, nullptr, noiline, nullptr, sdcckind},
        {"SDCC's .map", "SDCC", ".map", false, mapheading, mapline, nullptr, sdcckind},
        {"GNU nm's list", "GNU nm", "", false, nullptr, nmline, nullptr, nmkind},
    };
    return table;
}

std::string symformatlist(const std::vector<symformat> &formats)
{
    // Each tool once, with the files of its that are read: "SDCC (.noi, .map)".
    std::vector<std::string> tools;
    for (std::size_t i = 0; i < formats.size();) {
        std::string files;
        const std::string_view tool = formats[i].tool;
        for (; i < formats.size() && formats[i].tool == tool; ++i)
            if (*formats[i].file)
                files += (files.empty() ? "" : ", ") + std::string(formats[i].file);
        tools.push_back(std::string(tool) + (files.empty() ? "" : " (" + files + ")"));
    }
    std::string list;
    for (std::size_t i = 0; i < tools.size(); ++i)
        list += (i == 0 ? "" : i + 1 == tools.size() ? " or " : ", ") + tools[i];
    return list;
}

result symreader::take(std::string_view line, std::vector<symline> *names)
{
    ++lines;
    names->clear();
    if (isblank(line))
        return {};
    if (!fmt) {
        fmt = opening(*formats, line);
        if (!fmt)
            return result::failed("not a line of a symbol file of " + symformatlist(*formats) +
                                  ": " + quoted(line));
        decided = lines;
    }
    const result read = fmt->line(line, &state, names);
    if (read)
        return {};
    names->clear();
    if (!read.why().empty())
        return read;
    return result::failed(std::string("not a line of ") + fmt->name + ", as line " +
                          std::to_string(decided) + " is: " + quoted(line));
}

result symreader::end() const
{
    return fmt && fmt->end ? fmt->end(state) : result();
}
