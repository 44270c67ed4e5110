// The options through readcmdline, each address checked against its range; the help wrapped.
#include "templateargs.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "cmdline.h"
#include "maketemplate.h"
#include "messages.h"
#include "romfile.h"
#include "savefile.h"

namespace {

// Reads the command line in two stages, then prints the help. While readcmdline runs, take stores
// the flags, the ROM name and the raw text of the addresses, choosing by these ids; only
// afterwards are the addresses turned into numbers and the combinations checked, since the range
// of --start depends on --bare, which may come later. The first failed check ends the reading with
// a complaint, so later checks may rely on the earlier ones.
enum optid { rom, start, bare, stack, force };

// The id in each row is what take switches on, and the flag at the end marks the options whose
// value take uses. A new option needs an id, a row, a case in take and its lines in templateusage.
const std::vector<optiondef> optiondefs = {
    {"rom", 'r', rom, true},     {"start", 's', start, true},  {"bare", 'b', bare, false},
    {"stack", 'S', stack, true}, {"force", 'f', force, false},
};

// Reads the address of the option opt into *addr; complains unless it lies in range.
bool readaddr(const std::string &opt, const char *text, addrrange range, long *addr)
{
    unsigned long n;
    // *addr is written only when both tests pass, so a refused address leaves the -1 that stands
    // for none.
    if (readnumber(text, &n) && range.holds(static_cast<long>(n))) {
        *addr = static_cast<long>(n);
        return true;
    }
    return complain(opt + " needs an address from " + std::to_string(range.first) + " to " +
                    std::to_string(range.last) + ", not: " + text);
}

// Writes opt, then text in lines of at most 79 columns from the column indent.
void describe(std::FILE *out, const char *opt, const std::string &text)
{
    // The hand-wrapped lines in templateusage start their text at column 20 too, so a change of
    // indent must be made there as well.
    constexpr std::size_t width = 79, indent = 20; // as the rest of the help
    // The padding does not shorten a longer opt, and col would then be wrong: opt must fit in 20
    // columns. "  -r, --rom FILE" takes 16 and gets 4 spaces.
    std::fprintf(out, "%-*s", static_cast<int>(indent), opt);
    std::size_t col = indent;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        // Without this, npos + 1 would wrap to 0 and the loop would start over for ever.
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word. At column 70 a word of 8 letters ends at 79 and
        // stays; one of 9 moves to the next line. The first word of a line is never moved, so one
        // too long for any line is still printed.
        if (col > indent && col + 1 + word.size() > width) {
            std::fprintf(out, "\n%*s", static_cast<int>(indent), "");
            col = indent;
        } else if (col > indent) {
            std::fputc(' ', out);
            ++col;
        }
        std::fputs(word.c_str(), out);
        col += word.size();
        at = end + 1;
    }
    std::fputc('\n', out);
}

} // namespace

bool readtemplateargs(int argc, char *argv[], templateargs *a)
{
    // Kept as text until every option is read; null afterwards means that the option was not
    // given.
    const char *startat = nullptr, *stackat = nullptr;
    std::string startopt, stackopt; // as typed
    cmdline c;
    const auto take = [&](int id, const std::string &opt, const char *value) -> std::string {
        // A flag without a value comes with null and passes; only a value that is there but empty
        // is refused.
        if (value && !*value)
            return opt + " needs a value, not an empty one";
        switch (id) {
        case rom:
            a->rom = value;
            break;
        case start:
            startat = value;
            startopt = opt;
            break;
        case stack:
            stackat = value;
            stackopt = opt;
            break;
        case bare:
            a->bare = true;
            break;
        case force:
            a->force = true;
            break;
        }
        return "";
    };
    if (!readcmdline(argc, argv, optiondefs, take, &c))
        return false;
    a->help = c.help;
    a->version = c.version;
    // Leaves before the checks below, so help is given even beside options that do not go
    // together.
    if (a->help || a->version)
        return true;
    if (!c.operands.empty())
        a->file = c.operands[0];
    if (c.operands.size() > 1)
        return complain(std::string("one FILE at most; this is one more: ") + c.operands[1]);
    if (!*a->file)
        return complain("FILE needs a name, not an empty one; without FILE the template is "
                        "image.sna");

    if (startat && !readaddr(startopt, startat, startrange(a->bare), &a->start))
        return false;
    // Past this line a stack address implies a start address, which stackonstart below needs.
    if (stackat && !startat)
        return complain(stackopt + " needs --start ADDR: it is the stack the program starts with");
    if (stackat && !readaddr(stackopt, stackat, stackrange, &a->stack))
        return false;
    if (a->bare && !startat)
        return complain("--bare needs --start ADDR");
    // With --start 32768, a stack at 32769 would push at 32767 and 32768, over the program's first
    // byte; at 32768 the push takes 32766 and 32767, just below it.
    if (stackat && stackonstart(a->start, a->stack))
        return complain(stackopt + " " + stackat + ": would push " +
                        (a->bare ? "the program's address" : "the return address") + " at " +
                        std::to_string(a->stack - pclen) + " and " + std::to_string(a->stack - 1) +
                        ", on its start at " + std::to_string(a->start) + "; take " +
                        std::to_string(a->start) + " or less, below the program" +
                        (a->start + pclen + 1 <= stackrange.last
                             ? ", or one at least 2 above its last byte"
                             : ""));
    if (a->bare && a->rom)
        return complain("--bare boots no ROM, so it takes no --rom");
    // The push then lands in the two bytes below the program. Without --bare, stack stays -1 when
    // not given.
    if (a->bare && !stackat)
        a->stack = a->start;
    if (isstdout(a->file) && isatty(STDOUT_FILENO))
        return complain("standard output is a terminal: send the template to a file or a pipe");
    return true;
}

void templateusage(std::FILE *out)
{
    std::fprintf(out,
                 "Usage: %s [--rom FILE] [--start ADDR [--stack ADDR]] [--force]\n"
                 "                       [FILE]\n"
                 "   or: %s --bare --start ADDR [--stack ADDR] [--force] [FILE]\n",
                 progname(), progname());
    std::fputs("Writes a 48K SNA snapshot template for tavrik to FILE (image.sna by default;\n"
               "- for standard output).\n"
               "\n"
               "By default the machine is booted from a real 48K ROM until BASIC waits at its\n"
               "start-up screen, and saved as an emulator saves it: link code with tavrik,\n"
               "load the snapshot and start the code with RANDOMIZE USR.\n"
               "\n",
               out);
    // Wrapped at run time, because the length of the text depends on what romsearch yields.
    describe(out, "  -r, --rom FILE",
             "the 16384-byte ROM to boot; by default the one Fuse uses, the first readable "
             "file of " +
                 romsearch() +
                 " (Debian's opense-basic installs opense.rom); Fuse looks in a roms folder "
                 "beside its own program too, tavrik-template does not");
    // The addresses quoted near the end are plain text, not worked out from startuse: a change in
    // the length of the start-up code or in what it saves must be carried over by hand.
    std::fputs("  -s, --start ADDR  start the program at ADDR as soon as the snapshot loads,\n"
               "                    with the ROM's state intact and interrupts on; when it\n"
               "                    returns, BASIC goes on as it was\n"
               "  -b, --bare        a machine that never booted instead: no ROM needed,\n"
               "                    interrupts off, a white screen (needs --start)\n"
               "  -S, --stack ADDR  the program's stack just below ADDR (65536, the top of\n"
               "                    RAM, for a bare one): with --bare, the PC is\n"
               "                    pushed at ADDR-2 and ADDR-1 (by default ADDR is the\n"
               "                    --start address); booted, the start-up code calls the\n"
               "                    program with SP at ADDR, and puts BASIC's back after\n"
               "  -f, --force       replace FILE if it exists: a file, or a symbolic link\n"
               "                    (its target is left alone); never a folder, a device,\n"
               "                    a named pipe, a socket, a link to one, or the ROM\n"
               "  -h, --help        show this help and exit\n"
               "  -V, --version     show the version and exit\n"
               "\n"
               "Load a booted template in an emulator that runs the same ROM: its stack and\n"
               "system variables point into that ROM. Fuse takes a ROM with --rom-48 FILE.\n"
               "A --start template keeps the RAM of its start-up code, the registers it saves\n"
               "and BASIC's machine stack, up to RAMTOP (65284 to 65367 with OpenSE BASIC,\n"
               "65280 with --stack), and refuses an ADDR there, or a --stack above its lowest\n"
               "byte; the run prints the range it keeps. An ADDR is decimal digits, or 0x and\n"
               "hex digits.\n",
               out);
}
