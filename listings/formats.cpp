// The formats' table, each toolchain's listing read by hand as it writes it.
#include "formats.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace {

// The refusal of a line that is not one of the format's, at listing line n.
result unfit(const char *format, unsigned long n, std::string_view line)
{
    constexpr std::size_t most = 60;
    std::string shown;
    for (std::size_t i = 0; i < line.size() && i < most; ++i)
        shown += static_cast<unsigned char>(line[i]) < ' ' && line[i] != '\t' ? '?' : line[i];
    if (line.size() > most)
        shown += "...";
    return result::failed(std::string("not a line of ") + format + ": " + shown, std::to_string(n));
}

bool ishex(char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Hexadecimal digits, all of text, held at 0xFFFFFFFF past it.
bool readhex(std::string_view text, unsigned long *v)
{
    if (text.empty())
        return false;
    unsigned long n = 0;
    for (const char c : text) {
        if (!ishex(c))
            return false;
        const unsigned d = c <= '9' ? static_cast<unsigned>(c - '0')
                                    : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        n = n > (0xFFFFFFFFul - d) / 16 ? 0xFFFFFFFFul : n * 16 + d;
    }
    *v = n;
    return true;
}

// Decimal digits, all of text.
bool readdecimal(std::string_view text, unsigned long *v)
{
    if (text.empty() || text.size() > 9)
        return false;
    unsigned long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    *v = n;
    return true;
}

// The lines of a text, each without its line end (and a '\r' before it),
// numbered from 1; false from f stops the walk.
template <class F> void eachline(std::string_view text, F f)
{
    unsigned long n = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!f(++n, line))
            return;
    }
}

// ---- z80asm --list=FILE

constexpr char z80asmname[] = "z80asm's list file";

// The instructions of the Z80 as z80asm writes them, each a line's word
// that makes its bytes an instruction's, not data's (defb, defm, defs).
constexpr const char *mnemonics[] = {
    "adc",  "add",  "and",  "bit",  "call", "ccf",  "cp",  "cpd",  "cpdr", "cpi",  "cpir", "cpl",
    "daa",  "dec",  "di",   "djnz", "ei",   "ex",   "exx", "halt", "im",   "in",   "inc",  "ind",
    "indr", "ini",  "inir", "jp",   "jr",   "ld",   "ldd", "lddr", "ldi",  "ldir", "neg",  "nop",
    "or",   "otdr", "otir", "out",  "outd", "outi", "pop", "push", "res",  "ret",  "reti", "retn",
    "rl",   "rla",  "rlc",  "rlca", "rld",  "rr",   "rra", "rrc",  "rrca", "rrd",  "rst",  "sbc",
    "scf",  "set",  "sla",  "sli",  "sll",  "sra",  "srl", "sub",  "xor"};

std::string lower(std::string_view w)
{
    std::string s(w);
    for (char &c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// A source line's words up to its comment: "loop:", "djnz", "loop". A
// quote holds its ';' (ld a,';'); af' is no quote's start.
std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> w;
    char quote = 0;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : ' ';
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == ';' && start == std::string_view::npos)
            break;
        if (c == ' ' || c == '\t' || c == ';') {
            if (start != std::string_view::npos)
                w.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
            if (c == ';')
                break;
            continue;
        }
        if ((c == '"' || c == '\'') && !(c == '\'' && i > 0 && (s[i - 1] | 0x20) == 'f'))
            quote = c;
        if (start == std::string_view::npos)
            start = i;
    }
    return w;
}

// A line's statement: its label ("sum" of "sum: xor a"), and the word after
// it, which says what the line is.
struct statement {
    std::string_view label, word;
    std::vector<std::string_view> all;
};

statement parse(std::string_view source)
{
    statement s;
    s.all = words(source);
    std::size_t i = 0;
    if (!s.all.empty() && s.all[0].back() == ':') {
        s.label = s.all[0].substr(0, s.all[0].size() - 1);
        i = 1;
    }
    if (i < s.all.size())
        s.word = s.all[i];
    return s;
}

bool opensz80asm(std::string_view bytes)
{
    return bytes.substr(0, 7) == "# File ";
}

// z80asm --list=FILE: "# File calc.asm", then each line of the source as
// "8003 86\t\t\tsumnext: add a,(hl) ": its address, the bytes it put there
// (".." and "00..." where they are too many to show), tabs to column 24,
// and the line with a space after it. A file it includes follows its
// include line, and ends "# End of file inc.inc"; a macro's expansion
// follows the line that uses it, and ends "# End of macro NAME". The last
// line is the address the program ends at.
result readz80asm(std::string_view bytes, const std::string &, listed *out)
{
    struct file {
        std::size_t source;
        std::string name;
        unsigned long line;
    };
    std::vector<file> files;
    std::vector<std::string> macros;
    unsigned expanding = 0;       // macros within macros, while their lines are listed
    unsigned long invocation = 0; // the line that uses the outermost macro
    result got;
    eachline(bytes, [&](unsigned long n, std::string_view line) {
        const auto refuse = [&] {
            got = unfit(z80asmname, n, line);
            return false;
        };
        if (line.substr(0, 7) == "# File ") {
            const std::string name(line.substr(7));
            files.push_back({out->source(name), name, 0});
            return true;
        }
        if (line.substr(0, 14) == "# End of file ") {
            if (files.empty() || files.back().name != line.substr(14) || expanding)
                return refuse();
            files.pop_back();
            return true;
        }
        if (line.substr(0, 15) == "# End of macro ") {
            if (!expanding)
                return refuse();
            --expanding;
            return true;
        }
        unsigned long addr;
        if (line.size() < 4 || !readhex(line.substr(0, 4), &addr))
            return refuse();
        if (line.size() == 4)
            return files.empty() || refuse(); // the end's address, once every file has ended
        if (files.empty())
            return refuse();
        // The bytes, then the tabs to column 24 (one at the least).
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return refuse();
        std::size_t column = tab, at = tab;
        do {
            if (at == line.size() || line[at] != '\t')
                return refuse();
            column = column / 8 * 8 + 8;
            ++at;
        } while (column < 24);
        std::string_view source = line.substr(at);
        if (!source.empty() && source.back() == ' ')
            source.remove_suffix(1);
        const std::string_view shown = line.substr(4, tab - 4);
        bool pairs = !shown.empty();
        for (std::size_t i = 0; i < shown.size(); i += 3)
            pairs = pairs && i + 3 <= shown.size() && shown[i] == ' ' && ishex(shown[i + 1]) &&
                    ishex(shown[i + 2]);
        file &f = files.back();
        if (!expanding)
            ++f.line;
        const statement s = parse(source);
        const std::string word = lower(s.word);
        if (pairs &&
            std::find(std::begin(mnemonics), std::end(mnemonics), word) != std::end(mnemonics))
            out->lines.push_back(
                {addr, f.source, expanding ? invocation : f.line, false, n, false});
        if (!s.label.empty() && word == "macro")
            macros.emplace_back(s.label);
        else if (std::find(macros.begin(), macros.end(), s.word) != macros.end()) {
            if (!expanding++)
                invocation = f.line;
        } else if (!expanding && word == "include" && s.all.size() > (s.label.empty() ? 1u : 2u)) {
            std::string_view name = s.all[s.label.empty() ? 1 : 2];
            if (name.size() >= 2 && (name[0] == '"' || name[0] == '\''))
                name = name.substr(1, name.size() - 2);
            files.push_back({out->source(std::string(name)), std::string(name), 0});
        }
        return true;
    });
    if (got && !files.empty())
        return result::failed("it ends within " + files.back().name +
                              ", which z80asm's list ends with # End of file");
    return got;
}

// ---- sdcc --debug: the .cdb

constexpr char cdbname[] = "SDCC's debug file";

bool openscdb(std::string_view bytes)
{
    return bytes.substr(0, 2) == "M:";
}

// The source of a module that the .cdb names only so: the assembler's file
// beside it, as SDCC writes it for a C file (hello.asm), or as sdasz80 was
// given it (crt0.s).
std::string modulesource(const std::string &module, const std::string &folder)
{
    for (const char *ext : {".asm", ".s", ".z80"}) {
        struct stat st;
        if (stat((folder + module + ext).c_str(), &st) == 0)
            return module + ext;
    }
    return module + ".asm";
}

// sdcc --debug writes NAME.cdb beside the program, its records a line each
// ("M:hello" a module, "F:", "S:", "T:" its functions, symbols and types,
// "L:" the linker's addresses). Two of those tie addresses to lines:
// "L:C$hello.c$29$1_0$14:801B", where the code of a line of C starts, and
// "L:A$hello$79:801B", an instruction of the assembler's file of a module
// (hello.asm, which SDCC wrote; crt0.s, assembled with sdasz80 -y). A line
// of C holds the module's instructions from its address up to the next
// line of C's.
result readcdb(std::string_view bytes, const std::string &folder, listed *out)
{
    struct record {
        unsigned long addr;
        std::size_t source, module;
        unsigned long line, at;
        std::string_view scope; // of a line of C: its function's, the record's last field
    };
    std::vector<record> clines, alines;
    std::vector<std::string> modules;
    const auto moduleof = [&](std::string_view name) {
        const auto m = std::find(modules.begin(), modules.end(), name);
        if (m != modules.end())
            return static_cast<std::size_t>(m - modules.begin());
        modules.emplace_back(name);
        return modules.size() - 1;
    };
    std::size_t module = moduleof("");
    std::vector<std::size_t> modulesources; // by module, once one of its lines is read
    result got;
    eachline(bytes, [&](unsigned long n, std::string_view line) {
        if (line.empty())
            return true;
        if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || line[1] != ':') {
            got = unfit(cdbname, n, line);
            return false;
        }
        if (line[0] == 'M') {
            module = moduleof(line.substr(2));
            return true;
        }
        const bool c = line.substr(0, 4) == "L:C$", a = line.substr(0, 4) == "L:A$";
        if (!c && !a)
            return true;
        // The fields between '$', then ':' and the address.
        const std::size_t colon = line.rfind(':');
        std::vector<std::string_view> fields;
        std::string_view rest = line.substr(4, colon - 4);
        for (std::size_t d; (d = rest.find('$')) != std::string_view::npos;) {
            fields.push_back(rest.substr(0, d));
            rest.remove_prefix(d + 1);
        }
        fields.push_back(rest);
        record r = {0, 0, module, 0, n, fields.back()};
        // C: file, line, level, block; A: module, line.
        const std::size_t linefield = c ? fields.size() - 3 : 1;
        if (colon < 4 || fields.size() < (c ? 4u : 2u) || (a && fields.size() != 2) ||
            fields[0].empty() || !readhex(line.substr(colon + 1), &r.addr) ||
            !readdecimal(fields[linefield], &r.line) || r.line == 0) {
            got = unfit(cdbname, n, line);
            return false;
        }
        if (c) {
            std::string file(fields[0]);
            for (std::size_t i = 1; i < linefield; ++i)
                file += "$" + std::string(fields[i]);
            r.source = out->source(file);
            clines.push_back(r);
        } else {
            r.module = moduleof(fields[0]);
            if (modulesources.size() <= r.module)
                modulesources.resize(modules.size(), ~std::size_t{0});
            if (modulesources[r.module] == ~std::size_t{0})
                modulesources[r.module] = out->source(modulesource(modules[r.module], folder));
            r.source = modulesources[r.module];
            alines.push_back(r);
        }
        return true;
    });
    if (!got)
        return got;
    for (const record &r : alines)
        out->lines.push_back({r.addr, r.source, r.line, false, r.at, false});
    // Each line of C with the instructions it holds: the assembler's lines
    // of its module from its address on, up to the next line of C or one
    // of another module. Of lines of C that start at one address (a
    // function's heading and its first statement), the last holds them;
    // one of another function there (the closing brace of one that is
    // __naked, put at the next one's start) holds none, and is no line of
    // code. A C module's records name it by the file SDCC compiled, hello
    // for hello.c: the M: line before them.
    const auto byaddr = [](const record &x, const record &y) { return x.addr < y.addr; };
    std::stable_sort(clines.begin(), clines.end(), byaddr);
    std::stable_sort(alines.begin(), alines.end(), byaddr);
    for (std::size_t i = 0; i < clines.size(); ++i) {
        const record &r = clines[i];
        const bool last = i + 1 == clines.size() || clines[i + 1].addr != r.addr;
        std::size_t owner = i;
        while (owner + 1 < clines.size() && clines[owner + 1].addr == r.addr)
            ++owner;
        if (clines[owner].scope != r.scope)
            continue;
        out->lines.push_back({r.addr, r.source, r.line, !last, r.at, true});
        if (!last)
            continue;
        const unsigned long end = i + 1 < clines.size() ? clines[i + 1].addr : ~0ul;
        const std::string &cmodule = modules[r.module];
        auto a = std::lower_bound(alines.begin(), alines.end(), r, byaddr);
        for (; a != alines.end() && a->addr < end && modules[a->module] == cmodule; ++a)
            if (a->addr != r.addr)
                out->lines.push_back({a->addr, r.source, r.line, false, r.at, true});
    }
    return {};
}

// ---- z80-unknown-coff-as -g: the COFF program GNU ld links

constexpr char coffname[] = "a COFF program of GNU as";
constexpr unsigned z80magic = 0x805a;
constexpr std::size_t fileheader = 20, sectionheader = 40, stabsize = 12;

// The stabs the assembler writes into the program's .stab section for -g.
constexpr unsigned nundf = 0x00, nsline = 0x44, nso = 0x64, nsol = 0x84;

unsigned get16(std::string_view b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]) | unsigned{static_cast<unsigned char>(b[at + 1])} << 8;
}

unsigned long get32(std::string_view b, std::size_t at)
{
    return get16(b, at) | static_cast<unsigned long>(get16(b, at + 2)) << 16;
}

bool openscoff(std::string_view bytes)
{
    return bytes.size() >= 2 && get16(bytes, 0) == z80magic;
}

// A COFF file of the Z80, as z80-unknown-coff-ld writes one: its header, its
// sections' headers, each section's bytes where its header says. With -g
// the assembler writes the source's lines as stabs, in a .stab section
// whose strings are in .stabstr: for each file assembled a header (its
// strings' size), N_SO naming the source, N_SOL a file it includes (or the
// source again after it), and N_SLINE for each line that holds an
// instruction, with its address, which z80-unknown-coff-addr2line reads.
// GNU as writes no line for a NOP.
result readcoff(std::string_view bytes, const std::string &, listed *out)
{
    const auto cut = [] { return result::failed("a COFF file cut short"); };
    if (bytes.size() < fileheader)
        return cut();
    const unsigned sections = get16(bytes, 2), optional = get16(bytes, 16);
    std::string_view stab, stabstr;
    bool found = false;
    for (unsigned i = 0; i < sections; ++i) {
        const std::size_t h = fileheader + optional + i * sectionheader;
        if (h + sectionheader > bytes.size())
            return cut();
        const std::string_view name = bytes.substr(h, 8);
        const std::string_view bare = name.substr(0, name.find('\0'));
        const unsigned long size = get32(bytes, h + 16), at = get32(bytes, h + 20);
        if (bare != ".stab" && bare != ".stabstr")
            continue;
        if (at > bytes.size() || size > bytes.size() - at)
            return cut();
        (bare == ".stab" ? stab : stabstr) = bytes.substr(at, size);
        found = found || bare == ".stab";
    }
    std::size_t file = ~std::size_t{0};
    std::string folder;
    std::size_t strings = 0, nextstrings = 0; // where this unit's strings start, and the next's
    for (std::size_t at = 0; found && at + stabsize <= stab.size(); at += stabsize) {
        const unsigned long strx = get32(stab, at), value = get32(stab, at + 8);
        const unsigned type = static_cast<unsigned char>(stab[at + 4]), desc = get16(stab, at + 6);
        std::string name;
        if (type == nso || type == nsol) {
            const std::size_t from = strings + strx;
            if (from >= stabstr.size())
                return cut();
            name = std::string(stabstr.substr(from, stabstr.find('\0', from) - from));
        }
        if (type == nundf) {
            strings = nextstrings;
            nextstrings += value;
            folder.clear();
            file = ~std::size_t{0};
        } else if (type == nso && !name.empty() && name.back() == '/') {
            folder = name;
        } else if ((type == nso || type == nsol) && !name.empty()) {
            file = out->source(name[0] == '/' ? name : folder + name);
        } else if (type == nsline && file != ~std::size_t{0}) {
            out->lines.push_back({value, file, desc, false, 0, false});
        }
    }
    if (out->lines.empty())
        return result::failed("it has no line numbers: assemble its sources with "
                              "z80-unknown-coff-as -g");
    return {};
}

} // namespace

std::size_t listed::source(const std::string &name)
{
    const auto s = std::find(sources.begin(), sources.end(), name);
    if (s != sources.end())
        return static_cast<std::size_t>(s - sources.begin());
    sources.push_back(name);
    return sources.size() - 1;
}

const std::vector<listingformat> &listingformats()
{
    // name, tool, how, opens, read
    static const std::vector<listingformat> table = {
        {z80asmname, "z80asm", "--list", opensz80asm, readz80asm},
        {cdbname, "SDCC", "--debug", openscdb, readcdb},
        {coffname, "GNU as", "-g", openscoff, readcoff},
    };
    return table;
}

std::string listingformatlist()
{
    const std::vector<listingformat> &formats = listingformats();
    std::string list;
    for (std::size_t i = 0; i < formats.size(); ++i)
        list += (i == 0                    ? ""
                 : i + 1 == formats.size() ? " or "
                                           : ", ") +
                std::string(formats[i].name) + " (" + formats[i].how + ")";
    return list;
}
