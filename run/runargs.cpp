// The command line of tavrik-run: its options, their checks and its help.
#include "runargs.h"

#include <unistd.h>

#include <string>

#include "cmdline.h"
#include "decimal.h"
#include "messages.h"
#include "samefile.h"
#include "savefile.h"
#include "sna.h"

namespace {

enum optid { rom, frames, keys, type, wait, untilhalt, text, peekat, png, save, force };

const std::vector<optiondef> optiondefs = {
    {"rom", 'r', rom, true},      {"frames", 'n', frames, true},
    {"keys", 'k', keys, true},    {"type", '\0', type, true},
    {"wait", '\0', wait, true},   {"until-halt", '\0', untilhalt, false},
    {"text", 't', text, false},   {"peek", '\0', peekat, true},
    {"png", 'p', png, true},      {"save", 's', save, true},
    {"force", 'f', force, false},
};

// Reads a whole decimal number from text, with at least one digit, to *n;
// *end (when given) is where it stops, else it must reach the end.
bool readnumber(const char *text, long *n, const char **end = nullptr)
{
    const char *stop;
    *n = readdecimal(text, &stop);
    const bool digits = stop > text && stop[-1] >= '0' && stop[-1] <= '9';
    if (end)
        *end = stop;
    return digits && (end || *stop == '\0');
}

// A count of frames, 0 to decimalbig.
bool readframes(const char *text, unsigned long *n)
{
    long v;
    if (!readnumber(text, &v) || v < 0 || v > decimalbig)
        return false;
    *n = static_cast<unsigned long>(v);
    return true;
}

std::string framesrefused(const std::string &opt, const char *value)
{
    return opt + " needs a decimal number of frames from 0 to " + std::to_string(decimalbig) +
           ", not: " + value;
}

bool readpeek(const char *value, peek *p)
{
    long addr, len = 1;
    const char *end;
    if (!readnumber(value, &addr, &end))
        return false;
    if (*end == ':' && !readnumber(end + 1, &len))
        return false;
    if (*end != ':' && *end != '\0')
        return false;
    if (addr < 0 || addr >= memlen || len < 1 || len > memlen - addr)
        return false;
    *p = {static_cast<unsigned>(addr), static_cast<unsigned>(len)};
    return true;
}

std::string take(runargs *a, int id, const std::string &opt, const char *value)
{
    std::string why;
    switch (id) {
    case rom:
    case png:
    case save:
        if (!*value)
            return opt + " needs a file name";
        (id == rom ? a->rom : id == png ? a->png : a->save) = value;
        return "";
    case frames:
        return readframes(value, &a->frames) ? "" : framesrefused(opt, value);
    case keys:
        return readkeys(value, &a->keys, &why) ? "" : opt + ": " + why;
    case type:
        return typetext(value, &a->keys, &why) ? "" : opt + ": " + why;
    case wait: {
        unsigned long n;
        if (!readframes(value, &n))
            return framesrefused(opt, value);
        a->keys.push_back({{}, n});
        return "";
    }
    case untilhalt:
        a->untilhalt = true;
        return "";
    case text:
        a->text = true;
        return "";
    case peekat: {
        peek p;
        if (!readpeek(value, &p))
            return opt +
                   " needs ADDR or ADDR:LEN in decimal, ADDR 0 to 65535 and LEN 1 to 65536 - "
                   "ADDR, not: " +
                   value;
        a->peeks.push_back(p);
        return "";
    }
    case force:
        a->force = true;
        return "";
    }
    return "";
}

} // namespace

bool readrunargs(int argc, char *argv[], runargs *a)
{
    cmdline c;
    const auto taken = [a](int id, const std::string &opt, const char *value) {
        return take(a, id, opt, value);
    };
    if (!readcmdline(argc, argv, optiondefs, taken, &c))
        return false;
    a->help = c.help;
    a->version = c.version;
    if (a->help || a->version)
        return true;
    if (c.operands.empty())
        return complain("which SNAPSHOT to run?");
    if (c.operands.size() > 1)
        return complain(std::string("one SNAPSHOT only; this is one more: ") + c.operands[1]);
    a->snapshot = c.operands[0];
    if (!*a->snapshot)
        return complain("an empty name for the SNAPSHOT");
    if (a->png && a->save && isstdout(a->png) && isstdout(a->save))
        return complain("--png and --save cannot both go to standard output");
    if (a->png && a->save && !isstdout(a->png) && sameentry(a->png, a->save))
        return complain(std::string("--png and --save name one file: ") + a->save);
    for (const char *file : {a->png, a->save}) {
        if (!file || !isstdout(file))
            continue;
        if (a->text || !a->peeks.empty())
            return complain("standard output takes either the report of --text and --peek or a "
                            "file, not both");
        if (isatty(STDOUT_FILENO))
            return complain("standard output is a terminal: send it to a file or a pipe");
    }
    return true;
}

void runusage(std::FILE *out)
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
                 "      --wait N        press no key for N frames, at that point of the keys\n"
                 "      --until-halt    stop as soon as the program halts with interrupts off;\n"
                 "                      fail when it does not within the keys' and N frames\n"
                 "  -t, --text          print the screen as 24 lines of text\n"
                 "      --peek ADDR[:LEN]\n"
                 "                      print LEN bytes (1 by default) from ADDR on, in decimal,\n"
                 "                      as a line \"ADDR: b b b\"; one line for each --peek\n"
                 "  -p, --png FILE      save the screen and its border, 320x240, as Fuse shows\n"
                 "                      them at the end of the last frame\n"
                 "  -s, --save FILE     save the machine at the end as a 48K SNA snapshot\n"
                 "  -f, --force         replace the files of --png and --save if they exist\n"
                 "  -h, --help          show this help and exit\n"
                 "  -V, --version       show the version and exit\n"
                 "\n"
                 "The SNAPSHOT is a 48K SNA file of %ld bytes. Numbers are decimal. The keys,\n"
                 "the waits and the typing go in the order the options give them, from the\n"
                 "first frame on; a program sees a key only once it runs and reads the keyboard,\n"
                 "so give it --wait to set itself up. Each press is held for %lu frames and then\n"
                 "let go for %lu, so that BASIC takes each once. The text comes before the\n"
                 "peeks; nothing else is printed. The files are written whole or not at all;\n"
                 "a FILE of - is standard output.\n",
                 progname(), defaultframes, snalen, holdframes, upframes);
}
