// The options, one row each with its help and its take; then each address checked against its
// range.
#include "templateargs.h"

#include <unistd.h>

#include <string>

#include "cmdline.h"
#include "maketemplate.h"
#include "messages.h"
#include "romfile.h"
#include "savefile.h"

namespace {

result takerom(templateargs *a, const std::string &, const char *value)
{
    a->rom = value;
    return {};
}

// The member pointer picks the field to fill, so this one function serves both --start and
// --stack. The value stays text, with the option as typed, because the range of --start depends on
// --bare, which may come later on the command line; readtemplateargs turns it into a number once
// everything is read.
template <typedvalue templateargs::*given>
result keep(templateargs *a, const std::string &opt, const char *value)
{
    a->*given = {opt, value};
    return {};
}

// A value may not be empty.
template <result (*take)(templateargs *, const std::string &, const char *)>
result nonempty(templateargs *a, const std::string &opt, const char *value)
{
    // A null value goes on to take; only a value that is present and has no characters is refused.
    if (value && !*value)
        return result::failed(opt + " needs a value, not an empty one");
    return take(a, opt, value);
}

// The table is built on the first call, when romsearch() supplies the folders named in the help of
// --rom, and is kept from then on. Parsing and help both use it, so a row added here is accepted
// and described at once.
const optiontable<templateargs> &templateoptions()
{
    static const optiontable<templateargs> table = {{
        nullptr,
        {
            {{"rom", 'r', "FILE", once,
              "the 16384-byte ROM to boot; by default the one Fuse uses, the first readable "
              "file of " +
                  romsearch() +
                  " (Debian's opense-basic installs opense.rom); Fuse looks in a roms folder "
                  "beside its own program too, tavrik-template does not"},
             nonempty<takerom>},
            {{"start", 's', "ADDR", once,
              "start the program at ADDR as soon as the snapshot loads, with the ROM's state "
              "intact and interrupts on; when it returns, BASIC goes on as it was"},
             nonempty<keep<&templateargs::startgiven>>},
            {{"bare", 'b', nullptr, once,
              "a machine that never booted instead: no ROM needed, interrupts off, a white "
              "screen (needs --start)"},
             setflag<&templateargs::bare>},
            {{"stack", 'S', "ADDR", once,
              "the program's stack just below ADDR (65536, the top of RAM, for a bare one): "
              "with --bare, the PC is pushed at ADDR-2 and ADDR-1 (by default ADDR is the "
              "--start address); booted, the start-up code calls the program with SP at ADDR, "
              "and puts BASIC's back after"},
             nonempty<keep<&templateargs::stackgiven>>},
            {{"force", 'f', nullptr, once,
              "replace FILE if it exists: a file, or a symbolic link (its target is left "
              "alone); never a folder, a device, a named pipe, a socket, a link to one, or the "
              "ROM"},
             setflag<&templateargs::force>},
        },
    }};
    return table;
}

// Reads the address given into *addr; fails unless it lies in range.
result readaddr(const typedvalue &given, addrrange range, long *addr)
{
    unsigned long n;
    // The && matters: n holds nothing until readnumber succeeds. *addr is written only for a
    // number in range, so a refused option leaves the field at its -1.
    if (readnumber(given.value, &n) && range.holds(static_cast<long>(n))) {
        *addr = static_cast<long>(n);
        return {};
    }
    return result::failed(given.opt + " needs an address from " + std::to_string(range.first) +
                          " to " + std::to_string(range.last) + ", not: " + given.value);
}

} // namespace

result readtemplateargs(int argc, char *argv[], templateargs *a)
{
    cmdline c;
    // With --help or --version this returns the successful r early, so the caller must look at
    // those two flags before it relies on any other field.
    if (const result r = readcmdline(argc, argv, templateoptions(), a, &c);
        !r || a->help || a->version)
        return r;
    if (!c.operands.empty())
        a->file = c.operands[0];
    if (c.operands.size() > 1)
        return result::failed(std::string("one FILE at most; this is one more: ") + c.operands[1]);
    if (!*a->file)
        return result::failed("FILE needs a name, not an empty one; without FILE the template is "
                              "image.sna");

    const typedvalue &start = a->startgiven, &stack = a->stackgiven;
    // This needs a->bare settled, since a bare template's range begins two bytes higher. It also
    // comes before the stack, because the overlap check further down compares the two numbers.
    if (start.value)
        if (const result r = readaddr(start, startrange(a->bare), &a->start); !r)
            return r;
    if (stack.value && !start.value)
        return result::failed(stack.opt +
                              " needs --start ADDR: it is the stack the program starts with");
    if (stack.value)
        if (const result r = readaddr(stack, stackrange, &a->stack); !r)
            return r;
    if (a->bare && !start.value)
        return result::failed("--bare needs --start ADDR");
    // With --start 32768 --stack 32769 the two bytes pushed would be 32767 and 32768, the second
    // on the program's first byte, so it is refused. --stack 32768 passes: its bytes are 32766 and
    // 32767. a->start is a real address here, as --stack without --start has already been turned
    // away.
    if (stack.value && stackonstart(a->start, a->stack))
        return result::failed(
            stack.opt + " " + stack.value + ": would push " +
            (a->bare ? "the program's address" : "the return address") + " at " +
            std::to_string(a->stack - pclen) + " and " + std::to_string(a->stack - 1) +
            ", on its start at " + std::to_string(a->start) + "; take " + std::to_string(a->start) +
            " or less, below the program" +
            (a->start + pclen + 1 <= stackrange.last ? ", or one at least 2 above its last byte"
                                                     : ""));
    if (a->bare && a->rom)
        return result::failed("--bare boots no ROM, so it takes no --rom");
    // The stack defaults to the start address, so the program counter goes in the two bytes just
    // below the program. startrange(true) begins two bytes into RAM, which leaves room for them
    // even at the lowest start.
    if (a->bare && !stack.value)
        a->stack = a->start;
    // Only a terminal is refused; standard output sent to a file or a pipe passes.
    if (isstdout(a->file) && isatty(STDOUT_FILENO))
        return result::failed(
            "standard output is a terminal: send the template to a file or a pipe");
    return {};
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
    // The option list comes from the parser's own table, but the usage lines above and the text
    // below are written by hand and must be changed along with it.
    describe(out, templateoptions());
    std::fputs("\n"
               "Load a booted template in an emulator that runs the same ROM: its stack and\n"
               "system variables point into that ROM. Fuse takes a ROM with --rom-48 FILE.\n"
               "A --start template keeps the RAM of its start-up code, the registers it saves\n"
               "and BASIC's machine stack, up to RAMTOP (65282 to 65367 with OpenSE BASIC,\n"
               "65278 with --stack), and refuses an ADDR there, or a --stack above its lowest\n"
               "byte; the run prints the range it keeps. An ADDR is decimal digits, or 0x and\n"
               "hex digits; an option with a value is given once at most.\n",
               out);
}
