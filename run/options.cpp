// The command line of tavrik-run: its options, their checks and its help.
#include "options.h"

#include <string>

#include "cmdline.h"
#include "decimal.h"
#include "samefile.h"
#include "sna.h"

namespace {

// Options without a letter have '\0' there, and are told apart by name.
const std::vector<optiondef> optiondefs = {
    {"rom", 'r', true},    {"frames", 'n', true},       {"keys", 'k', true},
    {"type", '\0', true},  {"until-halt", '\0', false}, {"text", 't', false},
    {"peek", '\0', true},  {"png", 'p', true},          {"save", 's', true},
    {"force", 'f', false}, {"help", 'h', false},        {"version", 'V', false},
};

// A long, so that it compares with what readnumber reads without a change of sign.
constexpr long addrs = 65536; // the Z80's addresses, 0 to 65535

// Reads a whole decimal number from text, with at least one digit, to *n;
// *end (when given) is where it stops, else it must reach the end.
bool readnumber(const char *text, long *n, const char **end = nullptr)
{
    const char *stop;
    *n = readdecimal(text, &stop);
    // stop[-1] is looked at only once stop has moved past text, so an empty text is refused
    // without reading before its start. The last character taken must be a digit: whatever else
    // readdecimal may pass over does not count as a number by itself.
    const bool digits = stop > text && stop[-1] >= '0' && stop[-1] <= '9';
    if (end)
        *end = stop;
    // With end given, what follows the number is the caller's to check: "12x" succeeds with *end
    // at the x, and fails without end.
    return digits && (end || *stop == '\0');
}

// Takes ADDR or ADDR:LEN, and sets *p only when the whole value is good.
bool readpeek(const char *value, peek *p)
{
    // Without a colon len keeps this 1, a single byte.
    long addr, len = 1;
    const char *end;
    if (!readnumber(value, &addr, &end))
        return false;
    // No end is passed for the length, so it must run to the end of the value: "16384:" and
    // "16384:8x" are both refused.
    if (*end == ':' && !readnumber(end + 1, &len))
        return false;
    if (*end != ':' && *end != '\0')
        return false;
    // addr is known to be in range before the subtraction, which gives the bytes left from addr
    // on: 65535:1 passes, and 65535:2 fails as 2 > 65536 - 65535.
    if (addr < 0 || addr >= addrs || len < 1 || len > addrs - addr)
        return false;
    *p = {static_cast<unsigned>(addr), static_cast<unsigned>(len)};
    return true;
}

} // namespace

// Options are stored as they are met, while refusals and the rules on the whole line wait until
// all of it is read. With help or version set it returns true without having set the snapshot, so
// the caller must look at those two first.
bool readoptions(int argc, char *argv[], options *o)
{
    std::vector<const char *> files;
    // The first value refused, told only when no --help or --version asks
    // for the help whatever else the command line holds.
    std::string refused;
    // Returns true although the value is bad, so that take reports success and the reading goes on
    // to a later --help. Only the first refusal is kept.
    const auto refuse = [&](const std::string &what) {
        if (refused.empty())
            refused = what;
        return true;
    };
    // Called for each option with its letter, its name as messages show it and its value. The
    // value is looked into only for options that optiondefs says take one.
    const auto take = [&](char letter, const std::string &opt, const char *value) {
        std::string why;
        if ((letter == 'r' || letter == 'p' || letter == 's') && !*value)
            return refuse(opt + " needs a file name");
        switch (letter) {
        case 'r':
            o->rom = value;
            return true;
        case 'n': {
            long n;
            // The range is checked while n is signed: once cast to unsigned long, a negative
            // number would pass for a huge one.
            if (!readnumber(value, &n) || n < 0 || n > decimalbig)
                return refuse(opt + " needs a decimal number of frames from 0 to " +
                              std::to_string(decimalbig) + ", not: " + value);
            o->frames = static_cast<unsigned long>(n);
            return true;
        }
        case 'k':
            // True either way: a list that readkeys refuses is remembered by refuse, not returned
            // as a failure. --type fills the same presses, which keeps the keys of both options in
            // command line order.
            return readkeys(value, &o->presses, &why) || refuse(opt + ": " + why);
        case 't':
            o->text = true;
            return true;
        case 'p':
            o->png = value;
            return true;
        case 's':
            o->save = value;
            return true;
        case 'f':
            o->force = true;
            return true;
        case 'h':
            o->help = true;
            return true;
        case 'V':
            o->version = true;
            return true;
        }
        // Options without a letter all arrive here with '\0', which no case above takes, and are
        // told apart by name.
        if (opt == "--type")
            return typetext(value, &o->presses, &why) || refuse(opt + ": " + why);
        if (opt == "--until-halt") {
            o->untilhalt = true;
            return true;
        }
        // What is left can only be --peek, the one option not tested by name. A new option without
        // a letter needs its own test before this point, or its value would be read as a peek.
        peek p;
        if (!readpeek(value, &p))
            return refuse(opt +
                          " needs ADDR or ADDR:LEN in decimal, ADDR 0 to 65535 "
                          "and LEN 1 to 65536 - ADDR, not: " +
                          value);
        // Reached only when readpeek has set p. Repeated options add up, in their order.
        o->peeks.push_back(p);
        return true;
    };
    if (!readcmdline(progname, argc, argv, optiondefs, take, &files))
        return false;
    // This must stay ahead of the checks below, so that help is shown even when a value was
    // refused or no SNAPSHOT is named.
    if (o->help || o->version)
        return true;
    if (!refused.empty())
        return complain(progname, refused);
    if (files.empty())
        return complain(progname, "which SNAPSHOT to run?");
    if (files.size() > 1)
        return complain(progname, std::string("one SNAPSHOT only; this is one more: ") + files[1]);
    o->snapshot = files[0];
    if (!*o->snapshot)
        return complain(progname, "an empty name for the SNAPSHOT");
    // Compares the files the names lead to through sameentry, not just their spelling, and only
    // when both options are given: either pointer may be null.
    if (o->png && o->save && sameentry(o->png, o->save))
        return complain(progname, std::string("--png and --save name one file: ") + o->save);
    return true;
}

// The arguments after the text must keep the order and types of its conversions: %s for progname,
// %lu for defaultframes, %ld for snalen, then %lu for holdframes and upframes.
void usage(std::FILE *out)
{
    std::fprintf(out,
                 "Usage: %s [OPTIONS] SNAPSHOT\n"
                 "Runs a 48K SNA snapshot on a Spectrum without a window, typing keys, and shows\n"
                 "what it leaves: the screen as text or as a PNG, bytes of memory, the machine.\n"
                 "\n"
                 "  -r, --rom FILE      the 16384-byte ROM; by default the one Fuse uses (as\n"
                 "                      tavrik-template finds it)\n"
                 "  -n, --frames N      run N frames after the keys (default %lu; 50 a second)\n"
                 "  -k, --keys LIST     press keys, one press after another: space-separated\n"
                 "                      presses, each a key name or names joined by '+': a to z,\n"
                 "                      0 to 9, enter, space, caps, sym (caps+space is BREAK)\n"
                 "      --type TEXT     type TEXT as BASIC's L mode takes it: capitals with caps,\n"
                 "                      symbols with sym, \\n or a line end as enter\n"
                 "      --until-halt    stop as soon as the program halts with interrupts off;\n"
                 "                      fail when it does not within the keys' and N frames\n"
                 "  -t, --text          print the screen as 24 lines of text\n"
                 "      --peek ADDR[:LEN]\n"
                 "                      print LEN bytes (1 by default) from ADDR on, in decimal,\n"
                 "                      as a line \"ADDR: b b b\"; one line for each --peek\n"
                 "  -p, --png FILE      save the screen and its border as Fuse shows it, 320x240\n"
                 "  -s, --save FILE     save the machine at the end as a 48K SNA snapshot\n"
                 "  -f, --force         replace the files of --png and --save if they exist\n"
                 "  -h, --help          show this help and exit\n"
                 "  -V, --version       show the version and exit\n"
                 "\n"
                 "The SNAPSHOT is a 48K SNA file of %ld bytes. Numbers are decimal. Keys are\n"
                 "typed from the first frame, in the order the options give them; each press\n"
                 "is held for %lu frames and then let go for %lu, so that BASIC takes each once.\n"
                 "The text comes before the peeks; nothing else is printed. The files are\n"
                 "written whole or not at all.\n",
                 progname, defaultframes, snalen, holdframes, upframes);
}
