// The symbol files read in-process: each toolchain's lines, the rules of a name's lookup, the
// nearest name.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "symbols.h"

namespace {

namespace fs = std::filesystem;

// Lines as each tool writes them (z80asm and pasmo from examples/hello.asm
// and a program with a PROC, SDCC's from examples/c, nm's from
// examples/gnu-as), cut to a few.
const char z80asmlabels[] = "at:\tequ $0016\n"
                            "big:\tequ $11170\n"
                            "chanopen:\tequ $1601\n"
                            "loop:\tequ $8003\n"
                            "main:\tequ $8000\n"
                            "minus:\tequ $ffffffff\n"
                            "twice:\tequ $8020\n"
                            "clash:\tequ $8030\n"
                            "top:\tequ $ffff\n"
                            "zero:\tequ $0000\n"
                            "huge:\tequ $0001fffffffa\n";
const char pasmosymbols[] = "00000000\tEQU 08100H\n"
                            "inner\t\tEQU 08101H\n"
                            "twice\t\tEQU 08020H\n"
                            "clash\t\tEQU 08031H\n";
const char sdccnoi[] = "DEF .__.ABS. 0x0\n"
                       "DEF l__CODE 0x64\n"
                       "DEF s__HEADER 0x8000\n"
                       "DEF s__CODE 0x8010\n"
                       "DEF G$print_char$0$0 0x8010\n"
                       "DEF _print_char 0x8010\n"
                       "DEF _print 0x8012\n"
                       "DEF _main 0x801F\n"
                       "DEF __mulint 0x83C6\n"
                       "LOAD hello.ihx\n";
const char sdccmap[] =
    "\fASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
    "Hexadecimal  [32-Bits]\n"
    "\n"
    "Area                                    Addr        Size        Decimal Bytes (Attributes)\n"
    "--------------------------------        ----        ----        ------- ----- ------------\n"
    "_CODE                               00008010    00000064 =         100. bytes (REL,CON)\n"
    "\n"
    "      Value  Global                              Global Defined In Module\n"
    "      -----  --------------------------------   ------------------------\n"
    "     00000064  l__CODE                         \n"
    "     00008010  _print_char                        hello\n"
    "     00008012  _print                             hello\n"
    "\n"
    "Files Linked                              [ module(s) ]\n"
    "\n"
    "hello.rel                                 [ hello ]\n"
    "\n"
    "User Base Address Definitions\n"
    "\n"
    "_CODE = 0x8010\n";
const char nmlist[] = "00008000 t .text\n"
                      "0000802a T __Hbss\n"
                      "00008000 T __Ltext\n"
                      "0000800a t next\n"
                      "00008000 t start\n"
                      "         U undefined\n"
                      "00008015 t text\n"
                      "00008016 W defined\n"
                      "         w hook\n"
                      "         v object\n";

// A table of the files, each added under its name; a failure to add one is
// the test's.
symboltable tableof(const std::vector<std::pair<std::string, std::string>> &files)
{
    // Files go in one by one in the order given. That order shows in the results: messages list
    // definitions by it, and the nearest name uses it to choose between equals. A refused file
    // fails the test but does not stop it, so later checks run on a table without that file.
    symboltable t;
    for (const auto &f : files) {
        const result r = t.add(f.first, f.second);
        EXPECT_TRUE(r) << r.message();
    }
    return t;
}

// text looked up: "0x8003", or the message.
std::string lookedup(const symboltable &t, const std::string &text)
{
    unsigned addr = 0;
    if (const result r = t.resolve(text, &addr); !r)
        return r.message();
    char shown[16];
    // Padded to at least four digits, so 0 is shown as 0x0000. The widest 32-bit value takes 2 + 8
    // characters and the closing NUL, 11 of the 16 bytes.
    std::snprintf(shown, sizeof shown, "0x%04X", addr);
    return shown;
}

TEST(SymbolFormats, EachToolchainsLinesNameTheirAddresses)
{
    const struct {
        const char *tool, *text;
        const char *format; // its name
        std::vector<std::pair<const char *, const char *>> found;
    } cases[] = {
        {"z80asm",
         z80asmlabels,
         "z80asm's label file",
         {{"loop", "0x8003"}, {"chanopen", "0x1601"}, {"top", "0xFFFF"}}},
        // pasmo's local label named by a number is not a name.
        {"pasmo", pasmosymbols, "pasmo's symbol file", {{"inner", "0x8101"}, {"clash", "0x8031"}}},
        {"SDCC .noi",
         sdccnoi,
         "SDCC's .noi",
         {{"_main", "0x801F"},
          {"main", "0x801F"},
          {"print_char", "0x8010"},
          {"_mulint", "0x83C6"},
          {"__mulint", "0x83C6"},
          {"s__CODE", "0x8010"},
          {".__.ABS.", "0x0000"}}},
        {"SDCC .map", sdccmap, "SDCC's .map", {{"print", "0x8012"}, {"_print_char", "0x8010"}}},
        {"GNU nm",
         nmlist,
         "GNU nm's list",
         {{"start", "0x8000"},
          {"next", "0x800A"},
          {"defined", "0x8016"},
          {"__Ltext", "0x8000"},
          {".text", "0x8000"}}},
    };
    for (const auto &c : cases) {
        symreader r;
        std::vector<symline> names;
        const result first =
            r.take(std::string_view(c.text).substr(0, std::string_view(c.text).find('\n')), &names);
        ASSERT_TRUE(first) << c.tool << ": " << first.why();
        ASSERT_NE(r.format(), nullptr) << c.tool;
        EXPECT_STREQ(r.format()->name, c.format) << c.tool;
        const symboltable t = tableof({{c.tool, c.text}});
        for (const auto &f : c.found)
            EXPECT_EQ(lookedup(t, f.first), f.second) << c.tool << ": " << f.first;
    }
    // A line that a loose format's reader takes too is the strict one's: a
    // pasmo label in capitals is no NoICE command, nor is an nm value of the
    // letters A to F.
    const struct {
        const char *line, *format;
    } firsts[] = {{"LOOP\t\tEQU 08003H", "pasmo's symbol file"},
                  {"DEADBEEF t x", "GNU nm's list"},
                  {"LOAD hello.ihx", "SDCC's .noi"}};
    for (const auto &f : firsts) {
        symreader r;
        std::vector<symline> names;
        ASSERT_TRUE(r.take(f.line, &names)) << f.line;
        EXPECT_STREQ(r.format()->name, f.format) << f.line;
    }
    // What no user names: pasmo's numbered local, SDCC's debugger records,
    // a name nm's list says is undefined, weak or not (the linker gave it
    // no address), the map's area line and base address.
    const symboltable all = tableof(
        {{"a.sym", pasmosymbols}, {"b.noi", sdccnoi}, {"c.nm", nmlist}, {"d.map", sdccmap}});
    for (const char *name :
         {"00000000", "G$print_char$0$0", "undefined", "hook", "object", "_CODE", "CODE"})
        EXPECT_NE(lookedup(all, name).find("no symbol"), std::string::npos) << name;
}

// A format of the tests' own, as a listing read later may be: a line
// "a b = 8000" names a and b, the value in hexadecimal, and the file ends
// with END, after which no line comes.
constexpr int pastend = 1;
result toyline(std::string_view line, symstate *s, std::vector<symline> *names)
{
    if (s->stage == pastend)
        return result::failed("a line after END");
    if (line == "END") {
        s->stage = pastend;
        return {};
    }
    const std::size_t equals = line.find(" = ");
    if (equals == std::string_view::npos)
        return result::failed("");
    const unsigned long value = std::stoul(std::string(line.substr(equals + 3)), nullptr, 16);
    for (std::size_t at = 0; at < equals;) {
        const std::size_t space = std::min(line.find(' ', at), equals);
        names->push_back({line.substr(at, space - at), value});
        at = space + 1;
    }
    return {};
}
result toyend(const symstate &s)
{
    return s.stage == pastend ? result() : result::failed("it ends before its END line");
}
symkind toykind(std::string_view name, bool *cname)
{
    *cname = false;
    return name == "hidden" ? symkind::skipped : symkind::label;
}
const std::vector<symformat> toys = {
    {"a toy's list", "toy", ".lst", false, nullptr, toyline, toyend, toykind}};

TEST(SymbolFormats, AnEntryNamesSeveralALineAndChecksTheFilesEnd)
{
    const symboltable t = [] {
        symboltable toy(toys);
        const result r = toy.add("a.lst", "a b hidden = 8000\n\nc = 8002\nEND\n");
        EXPECT_TRUE(r) << r.message();
        return toy;
    }();
    EXPECT_EQ(lookedup(t, "a"), "0x8000");
    EXPECT_EQ(lookedup(t, "b+1"), "0x8001");
    EXPECT_EQ(lookedup(t, "c"), "0x8002");
    EXPECT_EQ(lookedup(t, "hidden"), "no symbol hidden in a.lst");
    EXPECT_EQ(t.nameat(0x8001), "a+1");
    const struct {
        const char *text, *want;
    } refused[] = {
        {"d = 9000\n", "b.lst: it ends before its END line"},
        {"d = 9000\nEND\ne = 9002\n", "b.lst:3: a line after END"},
        {"d = 9000\ne : 9002\n", "b.lst:2: not a line of a toy's list, as line 1 is: e : 9002"},
        {"loop:\tequ $8003\n",
         "b.lst:1: not a line of a symbol file of toy (.lst): loop:\tequ $8003"},
    };
    for (const auto &r : refused) {
        symboltable more = t;
        EXPECT_EQ(more.add("b.lst", r.text).message(), r.want) << r.text;
        EXPECT_EQ(more.files(), std::vector<std::string>{"a.lst"});
        EXPECT_EQ(lookedup(more, "d"), "no symbol d in a.lst");
    }
}

// Each page that lists the formats lists the table's, as the help and the
// messages do, once its markup is gone.
TEST(SymbolFormats, EachPageListsTheTablesFormats)
{
    const auto prose = [](const std::string &text) {
        std::string p;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\\' && i + 1 < text.size() && text[i + 1] == '-')
                p += '-', ++i;
            else if (c == '\\' && i + 2 < text.size() && text[i + 1] == 'f')
                i += 2;
            else if (std::isspace(static_cast<unsigned char>(c)))
                p += p.empty() || p.back() == ' ' ? "" : " ";
            else if (c != '`')
                p += c;
        }
        return p;
    };
    const std::string list = symformatlist();
    for (const char *page : {"tavrik-run.1", "tavrik-test.1", "testing.md", "toolchains.md"}) {
        std::ifstream f(std::string(PAGES_DIR) + "/" + page);
        const std::string text{std::istreambuf_iterator<char>(f), {}};
        ASSERT_FALSE(text.empty()) << page;
        EXPECT_NE(prose(text).find(list), std::string::npos) << page << " lists no: " << list;
    }
}

TEST(SymbolLookup, ANameItsOffsetAndWhatIsRefused)
{
    // examples/c's crt0 as if it had a label main beside C's.
    const symboltable t =
        tableof({{"a.lbl", z80asmlabels}, {"b.sym", pasmosymbols}, {"hello.noi", sdccnoi}});
    const struct {
        const char *text, *want;
    } cases[] = {
        {"loop", "0x8003"},
        {"loop+0", "0x8003"},
        {"loop+3", "0x8006"},
        {"loop+0x10", "0x8013"},
        {"loop+0X1f", "0x8022"},
        {"loop+007", "0x800A"},
        {"top+0", "0xFFFF"},
        {"zero+65535", "0xFFFF"},
        {"chanopen+32765", "0x95FE"},
        {"loop+", "loop+: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+0x", "loop+0x: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+x", "loop+x: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+1a", "loop+1a: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+0x1g", "loop+0x1g: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+ 1", "loop+ 1: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+-1", "loop+-1: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"loop+1+1", "loop+1+1: the N of NAME+N is decimal digits, or 0x and hexadecimal digits"},
        {"top+1", "top+1 is past 65535, the top of memory: top = 0xFFFF (a.lbl:9)"},
        {"zero+65536", "zero+65536 is past 65535, the top of memory: zero = 0x0000 (a.lbl:10)"},
        {"loop+32765", "loop+32765 is past 65535, the top of memory: loop = 0x8003 (a.lbl:4)"},
        {"loop+0x7FFC", "0xFFFF"},
        {"loop+0x7FFD", "loop+0x7FFD is past 65535, the top of memory: loop = 0x8003 (a.lbl:4)"},
        {"loop+99999999999999999999",
         "loop+99999999999999999999 is past 65535, the top of memory: loop = 0x8003 (a.lbl:4)"},
        {"big", "big is past 65535, not an address: big = 0x11170 (a.lbl:2)"},
        {"minus", "minus is past 65535, not an address: minus = 0xFFFFFFFF (a.lbl:6)"},
        // Past 32 bits, the value as written.
        {"huge", "huge is past 65535, not an address: huge = 0x1FFFFFFFA (a.lbl:11)"},
        {"l__CODE",
         "l__CODE is the length of an SDCC area, not an address: l__CODE = 0x0064 (hello.noi:2)"},
        // One value in two files is one address; two values are refused
        // with both definitions.
        {"twice", "0x8020"},
        {"clash",
         "clash is defined with two values: clash = 0x8030 (a.lbl:8), clash = 0x8031 (b.sym:4)"},
        // main is the label of a.lbl and C's main of hello.noi.
        {"main", "main is ambiguous, both a name and a C name: main = 0x8000 (a.lbl:5), _main = "
                 "0x801F (hello.noi:8)"},
        {"_main", "0x801F"},
        {"print+1", "0x8013"},
        {"Loop", "no symbol Loop in a.lbl, b.sym or hello.noi"},
        {"G$print_char$0$0", "no symbol G$print_char$0$0 in a.lbl, b.sym or hello.noi"},
        {"", "no name given"},
        {"+3", "no name before the + of +3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookedup(t, c.text), c.want) << c.text;
    EXPECT_EQ(lookedup(tableof({{"x.lbl", "clash:\tequ $8000\n"},
                                {"y.sym", pasmosymbols},
                                {"z.lbl", "clash:\tequ $8000\nfree:\tequ $8001\n"},
                                {"w.lbl", "clash:\tequ $8002\n"}}),
                       "clash"),
              "clash is defined with 3 values: clash = 0x8000 (x.lbl:1), clash = 0x8031 (y.sym:4), "
              "clash = 0x8000 (z.lbl:1), clash = 0x8002 (w.lbl:1)");
    // Two values past 32 bits are two, however many bits they take.
    EXPECT_EQ(
        lookedup(tableof({{"x.lbl", "far:\tequ $100000000\n"}, {"y.nm", "200000000 t far\n"}}),
                 "far"),
        "far is defined with two values: far = 0x100000000 (x.lbl:1), far = 0x200000000 "
        "(y.nm:1)");
    EXPECT_EQ(lookedup(symboltable(), "loop"), "no symbol loop: no symbol file was read");
    EXPECT_EQ(lookedup(tableof({{"one.lbl", "loop:\tequ $8003\n"}}), "main"),
              "no symbol main in one.lbl");
}

TEST(SymbolLookup, TheNearestNameAtOrBelowAnAddress)
{
    // Looked up in a copy, its original gone and its memory taken by others.
    symboltable original = tableof({{"hello.noi", sdccnoi},
                                    {"hello.nm", nmlist},
                                    {"more.lbl", "same:\tequ $8012\n"
                                                 "first:\tequ $8012\n"
                                                 "minus:\tequ $ffffffff\n"
                                                 "last:\tequ $fff0\n"
                                                 "top:\tequ $ffff\n"}});
    const symboltable t = original;
    original = tableof({{"other.lbl", z80asmlabels}});
    const struct {
        unsigned addr;
        const char *want;
    } cases[] = {
        {0x0000, ""}, // .__.ABS. is a mark
        {0x7FFF, ""},
        // start, not .text or __Ltext before it, which are the linker's.
        {0x8000, "start"},
        {0x8009, "start+9"},
        {0x800A, "next"},
        // C's print_char, not s__CODE nor SDCC's debugger's record.
        {0x8010, "print_char"},
        {0x8011, "print_char+1"},
        // The first of three at one address, in the order read.
        {0x8012, "print"},
        {0x8014, "print+2"},
        {0x8015, "text"},
        {0x801F, "main"},
        {0x83C6, "_mulint"},
        {0xFFEF, "_mulint+31785"},
        {0xFFF0, "last"},
        {0xFFFE, "last+14"},
        {0xFFFF, "top"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t.nameat(c.addr), c.want) << std::hex << c.addr;
    EXPECT_EQ(lookedup(t, "print"), "0x8012");
    EXPECT_EQ(lookedup(t, "last+15"), "0xFFFF");
    // Where another name makes C's main ambiguous, the linker's _main.
    const symboltable both = tableof({{"hello.noi", sdccnoi}, {"crt0.lbl", "main:\tequ $8000\n"}});
    EXPECT_EQ(both.nameat(0x8020), "_main+1");
    EXPECT_EQ(both.nameat(0x8000), "main");
    EXPECT_EQ(symboltable().nameat(0x8000), "");
}

TEST(SymbolFiles, ALineOfNoFormatIsRefusedWithItsFileAndLine)
{
    const struct {
        std::string text, want;
    } cases[] = {
        {"loop = 0x8003\n", "f:1: not a line of a symbol file of z80asm (--label), pasmo, SDCC "
                            "(.noi, .map) or GNU nm: loop = 0x8003"},
        {"\n  \nloop:\tequ $8003\nnext\t\tEQU 08005H\n",
         "f:4: not a line of z80asm's label file, as line 3 is: next\t\tEQU 08005H"},
        {"loop\t\tEQU 08003H\nnext\t\tEQU 8005\n",
         "f:2: not a line of pasmo's symbol file, as line 1 is: next\t\tEQU 8005"},
        {"loop:\tequ 8003\n", "f:1: not a line of a symbol file of z80asm (--label), pasmo, SDCC "
                              "(.noi, .map) or GNU nm: loop:\tequ 8003"},
        {"DEF _main 0x801F\nDEF _print 32786\n",
         "f:2: not a line of SDCC's .noi, as line 1 is: DEF _print 32786"},
        {"DEF _main 0x801F\r\nDEF _print\r\n",
         "f:2: not a line of SDCC's .noi, as line 1 is: DEF _print"},
        // A line with no name, or a name with no value.
        {"loop:\tequ $8003\n:\tequ $8004\n",
         "f:2: not a line of z80asm's label file, as line 1 is: :\tequ $8004"},
        {"loop:\tequ $8003\nnext:\tequ $\n",
         "f:2: not a line of z80asm's label file, as line 1 is: next:\tequ $"},
        {"loop\t\tEQU 08003H\nnext\t\tEQU H\n",
         "f:2: not a line of pasmo's symbol file, as line 1 is: next\t\tEQU H"},
        {"DEF _main 0x801F\nDEF _print 0x\n",
         "f:2: not a line of SDCC's .noi, as line 1 is: DEF _print 0x"},
        {"00008000 t start\n         T next\n",
         "f:2: not a line of GNU nm's list, as line 1 is:          T next"},
        {"00008000 t start\n         w\n",
         "f:2: not a line of GNU nm's list, as line 1 is:          w"},
        // Junk after a .noi's first line: no NoICE command.
        {"DEF _main 0x801F\n junk\n", "f:2: not a line of SDCC's .noi, as line 1 is:  junk"},
        {"DEF _main 0x801F\nLOADhello.ihx\n",
         "f:2: not a line of SDCC's .noi, as line 1 is: LOADhello.ihx"},
        {"00008000 t start\n8001 t next\n",
         "f:2: not a line of GNU nm's list, as line 1 is: 8001 t next"},
        {"00008000 t start\n00008001 t two words\n",
         "f:2: not a line of GNU nm's list, as line 1 is: 00008001 t two words"},
        {"ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\nDecimal  [32-Bits]\n",
         "f:2: a map in decimal: link with the hexadecimal map SDCC asks for, or read the .noi"},
        {"ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n     00032784  _main\n",
         "f:2: a symbol before the map's heading says its numbers are hexadecimal:      "
         "00032784  _main"},
        {"\x7f"
         "ELF\x02\x01\x01\n",
         "f:1: not a line of a symbol file of z80asm (--label), pasmo, SDCC (.noi, .map) or GNU "
         "nm: ?ELF???"},
        {"loop:\tequ $8003\n" + std::string(100, 'x') + "\n",
         "f:2: not a line of z80asm's label file, as line 1 is: "
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
    };
    for (const auto &c : cases) {
        // Refused, and the table as it was: its names, none of the file's.
        symboltable t = tableof({{"a.lbl", "before:\tequ $9000\n"}});
        const result r = t.add("f", c.text);
        EXPECT_FALSE(r) << c.text;
        EXPECT_EQ(r.message(), c.want) << c.text;
        EXPECT_EQ(t.files(), std::vector<std::string>{"a.lbl"});
        EXPECT_EQ(t.symbols().size(), 1u);
        EXPECT_EQ(lookedup(t, "loop"), "no symbol loop in a.lbl");
        EXPECT_EQ(t.nameat(0x8003), "");
    }
    // Blank lines, a last line without its end, CR LF line ends: read.
    const symboltable t = tableof({{"a", ""},
                                   {"b", "\n \t\n"},
                                   {"c", "loop:\tequ $8003"},
                                   {"d", "next:\tequ $8004\r\n\r\nwait:\tequ $8005\r\n"}});
    EXPECT_EQ(lookedup(t, "loop"), "0x8003");
    EXPECT_EQ(lookedup(t, "next"), "0x8004");
    EXPECT_EQ(lookedup(t, "wait"), "0x8005");
}

// Gives each test a new folder under /tmp and removes it with its contents afterwards, so files
// from one run cannot affect another.
class SymbolFile : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the six X's.
        char name[] = "/tmp/symbols_test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }

    void TearDown() override
    {
        fs::remove_all(dir);
    }

    // Writes a file into the test's folder and returns its full path, so that a call can stand
    // directly where a path is wanted. An existing file of that name is overwritten.
    std::string put(const std::string &name, const std::string &text)
    {
        std::ofstream f(dir / name, std::ios::binary);
        f << text;
        // Closed before the check, since closing flushes the buffer and a write error may only
        // show then.
        f.close();
        EXPECT_TRUE(f) << "could not write " << (dir / name);
        return (dir / name).string();
    }
};

TEST_F(SymbolFile, ReadFromDiskOrRefusedWithTheSystemsReason)
{
    symboltable t;
    // Read, or the test fails with the reason.
    const auto reads = [&t](const std::string &path) {
        const result r = t.read(path.c_str());
        EXPECT_TRUE(r) << r.message();
        return static_cast<bool>(r);
    };
    ASSERT_TRUE(reads(put("hello.lbl", "loop:\tequ $8003\n")));
    ASSERT_TRUE(reads(put("hello.noi", sdccnoi)));
    // A line of 4096 characters is read; one more is none of a symbol
    // file's.
    const std::string name(4096 - 11, 'n');
    ASSERT_TRUE(reads(put("long.lbl", name + ":\tequ $9000\n")));
    EXPECT_EQ(lookedup(t, name), "0x9000");
    // A file of 57 KB, read in pieces: its lines across the pieces' ends,
    // and its last, which has no line end.
    std::string many;
    for (unsigned i = 0; i < 3000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "n%u:\tequ $%04x\n", 10000 + i, 0xA000 + i);
        many += line;
    }
    many.pop_back();
    ASSERT_TRUE(reads(put("many.lbl", many)));
    for (unsigned i = 0; i < 3000; ++i) {
        char want[8];
        std::snprintf(want, sizeof want, "0x%04X", 0xA000 + i);
        ASSERT_EQ(lookedup(t, "n" + std::to_string(10000 + i)), want);
    }
    EXPECT_EQ(t.files().size(), 4u);
    const std::string path = (dir / "longer.lbl").string();
    const struct {
        std::string path, want;
    } cases[] = {
        {put("longer.lbl", "loop:\tequ $8003\n" + name + "n:\tequ $9000\n"),
         path + ":2: a line of more than 4096 characters, which no symbol file has"},
        // One of 6000 characters after 13384 blank lines, which may be read
        // in two pieces or more.
        {put("across.lbl", std::string(13384, '\n') + std::string(6000, 'x') + "\n"),
         (dir / "across.lbl").string() +
             ":13385: a line of more than 4096 characters, which no symbol file has"},
        {(dir / "missing").string(), (dir / "missing").string() + ": No such file or directory"},
        {dir.string(), dir.string() + ": it is a folder, not a file"},
        {put("broken.noi", "DEF _main 0x801F\nDEF\n"),
         (dir / "broken.noi").string() + ":2: not a line of SDCC's .noi, as line 1 is: DEF"},
        // A device endless with NUL bytes, read until the line is too long.
        {"/dev/zero", "/dev/zero:1: a line of more than 4096 characters, which no symbol file has"},
        // A file of 4 MiB is read (blank lines here); one byte more is too large.
        {put("large.lbl", std::string(4 * 1024 * 1024, '\n') + "\n"),
         (dir / "large.lbl").string() + ": it is larger than 4 MiB, which no symbol file is"},
    };
    for (const auto &c : cases) {
        const result r = t.read(c.path.c_str());
        EXPECT_FALSE(r) << c.path;
        EXPECT_EQ(r.message(), c.want);
        EXPECT_EQ(t.files().size(), 4u) << c.path;
    }
    EXPECT_EQ(lookedup(t, "main"), "0x801F");
    EXPECT_EQ(t.nameat(0x8004), "loop+1");
    // Read from a pipe, as <(z80-unknown-coff-nm prog) gives it, and from
    // an empty device.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string fifo = (dir / "fifo").string();
    const std::string command = "printf '00008000 t start\\n' >" + fifo + " &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(reads(fifo));
    EXPECT_TRUE(reads("/dev/null"));
    EXPECT_TRUE(reads(put("large.lbl", std::string(4 * 1024 * 1024, '\n'))));
    EXPECT_EQ(lookedup(t, "start"), "0x8000");
}

} // namespace
