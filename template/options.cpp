// The command line of tavrik-template: its options, their checks and its help.
#include "options.h"

#include <string>
#include <vector>

#include "cmdline.h"
#include "decimal.h"
#include "maketemplate.h"
#include "romfile.h"

namespace {

// Turns the command line into an options struct and prints the help. readoptions hands optiondefs
// to readcmdline, which calls back a lambda for the options it meets; the lambda only stores flags
// and raw text, and the checks run afterwards in a fixed order. Addresses wait as text because the
// range of --start depends on --bare, which may come later on the line. A failed check ends the
// reading, so later checks can rely on the earlier ones. usage stands apart: it prints fixed text,
// and describe wraps the one entry put together at run time.
const std::vector<optiondef> optiondefs = {
    {"rom", 'r', true},    {"start", 's', true}, {"bare", 'b', false},    {"stack", 'S', true},
    {"force", 'f', false}, {"help", 'h', false}, {"version", 'V', false},
};

// Reads the decimal address text of the option opt into *addr, by the rule
// of readdecimal, when it lies in range; else complains.
bool readaddr(const std::string &opt, const char *text, addrrange range, long *addr)
{
    *addr = readdecimal(text);
    // The number is stored before this test, so *addr holds a refused value too and is of use only
    // after true.
    if (range.holds(*addr))
        return true;
    return complain(progname, opt + " needs a decimal address from " + std::to_string(range.first) +
                                  " to " + std::to_string(range.last) + ", not: " + text);
}

// Writes the option names opt, then text in lines of at most 79 columns,
// each from the column indent.
void describe(std::FILE *out, const char *opt, const std::string &text)
{
    constexpr std::size_t width = 79, indent = 20; // as the rest of the help
    // opt must be shorter than indent, as the padding fills but does not cut: "  -r, --rom FILE"
    // has 16 characters and gets 4 spaces. A longer one would put the text beyond the column that
    // col assumes.
    std::fprintf(out, "%-*s", static_cast<int>(indent), opt);
    std::size_t col = indent;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word. At col 70 a word of 8 letters ends at 79 and stays;
        // one of 9 moves to the next line. The first word of a line is printed whole even when it
        // is too wide, since words are not split.
        if (col > indent && col + 1 + word.size() > width) {
            std::fprintf(out, "\n%*s", static_cast<int>(indent), "");
            col = indent;
        } else if (col > indent) {
            std::fputc(' ', out);
            ++col;
        }
        std::fputs(word.c_str(), out);
        col += word.size();
        // Steps over the space; after the last word this passes text.size() and ends the loop.
        at = end + 1;
    }
    std::fputc('\n', out);
}

} // namespace

bool readoptions(int argc, char *argv[], options *o)
{
    const char *start = nullptr, *stack = nullptr;
    std::string startopt, stackopt; // as typed
    std::string emptied;            // the first option given an empty value
    std::vector<const char *> files;
    const auto take = [&](char letter, const std::string &opt, const char *value) {
        // An empty value is noted, not refused at once, so that a --help further along still wins.
        // It stays noted even if the option is repeated with a proper value.
        if (value && !*value && emptied.empty())
            emptied = opt;
        // A repeated option overwrites the earlier one: after -s 30000 -s 40000 the start text is
        // 40000.
        switch (letter) {
        case 'r':
            o->rom = value;
            break;
        case 's':
            start = value;
            startopt = opt;
            break;
        case 'S':
            stack = value;
            stackopt = opt;
            break;
        case 'b':
            o->bare = true;
            break;
        case 'f':
            o->force = true;
            break;
        case 'h':
            o->help = true;
            break;
        case 'V':
            o->version = true;
            break;
        }
        return true;
    };
    if (!readcmdline(progname, argc, argv, optiondefs, take, &files))
        return false;
    // The addresses are still unread text here, so a caller must look at help and version before
    // using the rest of *o.
    if (o->help || o->version)
        return true;
    if (!emptied.empty())
        return complain(progname, emptied + " needs a value, not an empty one");
    if (!files.empty())
        o->file = files[0];
    if (files.size() > 1)
        return complain(progname, std::string("one FILE at most; this is one more: ") + files[1]);
    if (!*o->file)
        return complain(progname, "FILE needs a name, not an empty one; without FILE the "
                                  "template is image.sna");

    // The whole line has been read by now, so o->bare is final and picks the right range wherever
    // --bare stood.
    if (start && !readaddr(startopt, start, startrange(o->bare), &o->start))
        return false;
    if (stack && !o->bare)
        return complain(progname, stackopt + " is for --bare templates: one that boots keeps "
                                             "BASIC's stack");
    if (stack && !readaddr(stackopt, stack, stackrange, &o->stack))
        return false;
    // Past this line a given --stack means that --bare and --start were given too, and that both
    // addresses are read, which the overlap test below needs.
    if (o->bare && !start)
        return complain(progname, "--bare needs --start ADDR");
    if (stack && stackonstart(o->start, o->stack)) {
        // With pclen 2 and a start of 32768, a stack of 32770 pushes at 32768 and 32769, over the
        // first instruction. 32771 pushes at 32769 and 32770, just clear of the start, and 32768
        // pushes below it. The higher choice is offered only while it is still a stack address.
        const long above = o->start + pclen + 1; // the first stack clear of the start
        return complain(
            progname,
            stackopt + " " + stack + " would push the program's address at " +
                std::to_string(o->stack - pclen) + " and " + std::to_string(o->stack - 1) +
                ", on its start at " + std::to_string(o->start) + "; take " +
                std::to_string(o->start) + " or less" +
                (stackrange.holds(above) ? ", or " + std::to_string(above) + " or more" : ""));
    }
    if (o->bare && o->rom)
        return complain(progname, "--bare boots no ROM, so it takes no --rom");
    // The default needs no overlap test: a start of 32768 puts the pushed address at 32766 and
    // 32767.
    if (o->bare && !stack)
        o->stack = o->start;
    return true;
}

void usage(std::FILE *out)
{
    std::fprintf(out,
                 "Usage: %s [--rom FILE] [--start ADDR] [--force] [FILE]\n"
                 "   or: %s --bare --start ADDR [--stack ADDR] [--force] [FILE]\n",
                 progname, progname);
    std::fputs("Writes a 48K SNA snapshot template for tavrik to FILE (image.sna by default).\n"
               "\n"
               "By default the machine is booted from a real 48K ROM until BASIC waits at its\n"
               "start-up screen, and saved as an emulator saves it: link code with tavrik,\n"
               "load the snapshot and start the code with RANDOMIZE USR.\n"
               "\n",
               out);
    describe(out, "  -r, --rom FILE",
             "the 16384-byte ROM to boot; by default the one Fuse uses, the first readable "
             "file of " +
                 romsearch() +
                 " (Debian's opense-basic installs opense.rom); Fuse looks in a roms folder "
                 "beside its own program too, tavrik-template does not");
    std::fputs("  -s, --start ADDR  start the program at ADDR (decimal) as soon as the\n"
               "                    snapshot loads, with the ROM's state intact and\n"
               "                    interrupts on; when it returns, BASIC goes on as it was\n"
               "  -b, --bare        a machine that never booted instead: no ROM needed,\n"
               "                    interrupts off, a white screen (needs --start)\n"
               "  -S, --stack ADDR  with --bare: the stack just below ADDR (decimal; by\n"
               "                    default the --start address), the program counter\n"
               "                    pushed at ADDR-2 and ADDR-1; 65536 is the top of RAM\n"
               "  -f, --force       replace FILE if it exists: a file, or a symbolic link\n"
               "                    (its target is left alone); never a folder, a device,\n"
               "                    a named pipe, a socket or the ROM to boot\n"
               "  -h, --help        show this help and exit\n"
               "  -V, --version     show the version and exit\n"
               "\n"
               "Load a booted template in an emulator that runs the same ROM: its stack and\n"
               "system variables point into that ROM. Fuse takes a ROM with --rom-48 FILE.\n"
               "A --start template keeps the RAM of its start-up code, the registers it saves\n"
               "and BASIC's machine stack, up to RAMTOP (65280 to 65367 with OpenSE BASIC),\n"
               "and refuses an ADDR there; the run prints the range it keeps.\n",
               out);
}
