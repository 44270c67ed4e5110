// The command line of tavrik-template: its options, their checks and its help.
#include "options.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "maketemplate.h"

namespace {

constexpr char shortopts[] = ":r:s:bfhV";
const option longopts[] = {
    {"rom", required_argument, nullptr, 'r'},
    {"start", required_argument, nullptr, 's'},
    {"bare", no_argument, nullptr, 'b'},
    {"force", no_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

bool complain(const char *what, const char *arg)
{
    std::fprintf(stderr, "%s: %s%s\nTry '%s --help' for more information.\n", progname, what, arg,
                 progname);
    return false;
}

// A decimal address: digits only, at most five of them.
bool readaddr(const char *text, long *addr)
{
    const std::size_t n = std::strlen(text);
    if (n == 0 || n > 5 || std::strspn(text, "0123456789") != n)
        return false;
    *addr = std::strtol(text, nullptr, 10);
    return true;
}

} // namespace

bool readoptions(int argc, char *argv[], options *o)
{
    opterr = 0; // the messages below name the command, not argv[0]
    const char *start = nullptr;
    for (int c; (c = getopt_long(argc, argv, shortopts, longopts, nullptr)) != -1;) {
        switch (c) {
        case 'r':
            o->rom = optarg;
            break;
        case 's':
            start = optarg;
            break;
        case 'b':
            o->bare = true;
            break;
        case 'f':
            o->force = true;
            break;
        case 'h':
            o->help = true;
            return true;
        case 'V':
            o->version = true;
            return true;
        case ':':
            return complain("this option needs a value: ", argv[optind - 1]);
        default:
            return complain("unknown option: ", argv[optind - 1]);
        }
    }
    if (optind < argc)
        o->file = argv[optind++];
    if (optind < argc)
        return complain("one FILE at most; this is one more: ", argv[optind]);

    const long low = o->bare ? long{bareaddrmin} : imgaddr;
    if (start &&
        (!readaddr(start, &o->start) || o->start < low || o->start > imgaddr + imglen - 1)) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "--start needs a decimal address from %ld to %ld, not: ", low,
                      imgaddr + imglen - 1);
        return complain(what, start);
    }
    if (o->bare && !start)
        return complain("--bare needs --start ADDR", "");
    if (o->bare && o->rom)
        return complain("--bare boots no ROM, so it takes no --rom", "");
    return true;
}

void usage(std::FILE *out)
{
    std::fprintf(out, "Usage: %s [--rom FILE] [--start ADDR] [--bare] [--force] [FILE]\n",
                 progname);
    std::fputs("Writes a 48K SNA snapshot template for tavrik to FILE (image.sna by default).\n"
               "\n"
               "By default the machine is booted from a real 48K ROM until BASIC waits at its\n"
               "start-up screen, and saved as an emulator saves it: link code with tavrik,\n"
               "load the snapshot and start the code with RANDOMIZE USR.\n"
               "\n"
               "  -r, --rom FILE    the 16384-byte ROM to boot; by default the one Fuse uses:\n"
               "                    the first 48.rom, else the first opense.rom, in\n"
               "                    ~/.spectrum-roms, /usr/local/share/spectrum-roms and\n"
               "                    /usr/share/spectrum-roms (Debian's opense-basic)\n"
               "  -s, --start ADDR  start the program at ADDR (decimal) as soon as the\n"
               "                    snapshot loads, with the ROM's state intact; when it\n"
               "                    returns, BASIC goes on as it was\n"
               "  -b, --bare        a machine that never booted instead: no ROM needed,\n"
               "                    interrupts off, a white screen, the stack just below\n"
               "                    ADDR (needs --start)\n"
               "  -f, --force       replace FILE if it exists\n"
               "  -h, --help        show this help and exit\n"
               "  -V, --version     show the version and exit\n"
               "\n"
               "Load a booted template in an emulator that runs the same ROM: its stack and\n"
               "system variables point into that ROM. Fuse takes a ROM with --rom-48 FILE.\n"
               "A --start template keeps a few dozen bytes below BASIC's machine stack for\n"
               "its start-up code, and refuses an ADDR there; the run says which.\n",
               out);
}
