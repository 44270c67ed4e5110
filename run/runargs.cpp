// Each option's value checked as it is taken; then the operand, and the files against each other.
#include "runargs.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "cmdline.h"
#include "decimal.h"
#include "messages.h"
#include "savefile.h"

namespace {

// Turns the command line into a checked runargs. readcmdline passes each option to take, which
// parses the value with the small readers below and stores it, or returns the message that refuses
// it; an empty string means taken. Once all the options are in, readrunargs checks what no single
// option can decide: the one operand, --every without --gif, and files that clash with each other
// or with the report on standard output. These ids tie the option table to the switch in take.
enum optid {
    rom,
    frames,
    keys,
    type,
    wait,
    untilhalt,
    untilpc,
    call,
    reg,
    pokeat,
    text,
    peekat,
    regs,
    tstates,
    png,
    save,
    trace,
    wav,
    gif,
    every,
    force
};

// Each row gives the long name, the short letter or '\0' for none, the id passed to take, and
// whether a value follows. A new option needs an id, a row here and a case in take, which
// otherwise accepts it and stores nothing.
const std::vector<optiondef> optiondefs = {
    {"rom", 'r', rom, true},           {"frames", 'n', frames, true},
    {"keys", 'k', keys, true},         {"type", '\0', type, true},
    {"wait", '\0', wait, true},        {"until-halt", '\0', untilhalt, false},
    {"until-pc", '\0', untilpc, true}, {"call", '\0', call, true},
    {"reg", '\0', reg, true},          {"poke", '\0', pokeat, true},
    {"text", 't', text, false},        {"peek", '\0', peekat, true},
    {"regs", '\0', regs, false},       {"tstates", '\0', tstates, false},
    {"png", 'p', png, true},           {"save", 's', save, true},
    {"trace", '\0', trace, true},      {"wav", '\0', wav, true},
    {"gif", '\0', gif, true},          {"every", '\0', every, true},
    {"force", 'f', force, false},
};

// A number that is the whole of text, in first..last.
bool readinrange(const char *text, unsigned long first, unsigned long last, unsigned long *n)
{
    // Both ends are included: with 0 and memlen - 1, 65535 is taken and 65536 refused. *n is
    // compared only after readnumber has succeeded.
    return readnumber(text, n) && *n >= first && *n <= last;
}

// Shared by --frames and --wait, which both accept 0; --every starts at 1 and so words its own
// refusal.
std::string framesrefused(const std::string &opt, const char *value)
{
    return opt + " needs a number of frames from 0 to " + std::to_string(decimalbig) +
           ", not: " + value;
}

// Shared by --until-pc and --call, which take the same range of addresses.
std::string addrrefused(const std::string &opt, const char *value)
{
    return opt + " needs an address from 0 to 65535 (0xFFFF), not: " + value;
}

bool readpeek(const char *value, peek *p)
{
    // The length stays 1 when the value has no colon.
    unsigned long addr, len = 1;
    const char *end;
    // The first number may end at a colon, and then the rest must be a number as a whole, or at
    // the end of the text. Anything else after it is refused.
    const bool read =
        readnumber(value, &addr, &end) && (*end == ':' ? readnumber(end + 1, &len) : *end == '\0');
    // The address is tested first so that memlen - addr cannot wrap below zero, and the length is
    // compared with the room left because adding a huge length to addr could overflow. 65535:1
    // passes, as 1 byte is left; 65535:2 does not.
    if (!read || addr >= memlen || len < 1 || len > memlen - addr)
        return false;
    *p = {static_cast<unsigned>(addr), static_cast<unsigned>(len)};
    return true;
}

// Appends the --poke of value; "" when taken, else why not.
std::string readpoke(const std::string &opt, const char *value, std::vector<poke> *pokes)
{
    poke p;
    // Built up front because every mistake in the form gives this same message; the two range
    // errors further down have their own.
    const std::string form = opt +
                             " needs ADDR,VALUE[,VALUE...], the address in RAM (16384 to 65535) "
                             "and each value 0 to 255, not: " +
                             value;
    unsigned long addr;
    const char *at;
    // At least one value is required, so the address must be followed by a comma.
    if (!readnumber(value, &addr, &at) || *at != ',' || addr >= memlen)
        return form;
    p.addr = static_cast<unsigned>(addr);
    // at stands on the comma before each value, and readnumber moves it to whatever follows that
    // value. For 30000,1,0xFF the loop runs twice and collects 1 and 255, then ends on the
    // terminator.
    while (*at == ',') {
        unsigned long v;
        if (!readnumber(at + 1, &v, &at) || v > 255)
            return form;
        p.bytes.push_back(static_cast<unsigned char>(v));
    }
    // The loop ends at the first character that is not a comma; unless that is the end of the
    // text, something stray follows a value.
    if (*at != '\0')
        return form;
    // Checked after the form, so a malformed value is told about its form even when its address is
    // in the ROM too.
    if (addr < imgaddr)
        return opt + ": " + std::to_string(addr) +
               " is in the ROM, which a program cannot change: RAM is 16384 to 65535";
    // The sum is one past the last byte written, so it may equal memlen. 65535,1 gives 65536 and
    // passes; 65535,1,2 gives 65537 and is refused.
    if (addr + p.bytes.size() > memlen)
        return opt + ": " + std::to_string(p.bytes.size()) + " bytes from " + std::to_string(addr) +
               " run past 65535, the top of RAM";
    // Appended only after every check, so a refused value leaves the list as it was.
    pokes->push_back(p);
    return "";
}

// Appends the --reg of value; "" when taken, else why not.
std::string readregopt(const std::string &opt, const char *value, std::vector<regvalue> *values)
{
    const char *eq = std::strchr(value, '=');
    // Splits at the first equals sign; one at the very start would leave the register without a
    // name.
    if (!eq || eq == value)
        return opt + " needs NAME=VALUE, a register as --regs names it and a number, not: " + value;
    std::string why;
    regvalue v;
    // readreg judges both the name and the value, and its reason is shown after the option's name.
    if (!readreg(std::string(value, eq), eq + 1, &v, &why))
        return opt + ": " + why;
    values->push_back(v);
    return "";
}

// Returns an empty string when the option is taken, else the whole message. Given twice, an option
// with a single value keeps the last one, while keys, stops, registers, pokes and peeks add up in
// the order given.
std::string take(runargs *a, int id, const std::string &opt, const char *value)
{
    std::string why;
    unsigned long n;
    switch (id) {
    case rom:
    case png:
    case save:
    case trace:
    case wav:
    case gif:
        // An empty name is refused for all six file options alike. The chosen field then keeps the
        // pointer itself, not a copy, so the argument's text must outlive *a.
        if (!*value)
            return opt + " needs a file name";
        (id == rom     ? a->rom
         : id == png   ? a->png
         : id == save  ? a->save
         : id == trace ? a->trace
         : id == wav   ? a->wav
                       : a->gif) = value;
        return "";
    case frames:
        if (!readinrange(value, 0, decimalbig, &n))
            return framesrefused(opt, value);
        a->frames = n;
        return "";
    case wait:
        if (!readinrange(value, 0, decimalbig, &n))
            return framesrefused(opt, value);
        // A wait is a step with no key held, put in the same list that --keys and --type add to,
        // which is what keeps the three in command-line order.
        a->keys.push_back({{}, n});
        return "";
    case every:
        // Zero is refused, so every is at least 1 wherever it is used as a count of frames.
        if (!readinrange(value, 1, decimalbig, &n))
            return opt + " needs a number of frames from 1 to " + std::to_string(decimalbig) +
                   ", not: " + value;
        a->every = n;
        return "";
    case keys:
        return readkeys(value, &a->keys, &why) ? "" : opt + ": " + why;
    case type:
        return typetext(value, &a->keys, &why) ? "" : opt + ": " + why;
    case untilhalt:
        a->untilhalt = true;
        return "";
    case untilpc:
        if (!readinrange(value, 0, memlen - 1, &n))
            return addrrefused(opt, value);
        // The bitset answers whether an address is a stop, and the vector keeps the order given. A
        // repeated address sets one bit but is listed twice. The range check above keeps n within
        // the bitset.
        a->untilpc.set(n);
        a->untilpcs.push_back(static_cast<unsigned>(n));
        return "";
    case call:
        if (!readinrange(value, 0, memlen - 1, &n))
            return addrrefused(opt, value);
        // The field is signed because -1 stands for no call; address 0 is a valid routine.
        a->call = static_cast<long>(n);
        return "";
    case reg:
        return readregopt(opt, value, &a->regs);
    case pokeat:
        return readpoke(opt, value, &a->pokes);
    case text:
        a->text = true;
        return "";
    case peekat: {
        peek p;
        if (!readpeek(value, &p))
            return opt +
                   " needs ADDR or ADDR:LEN, ADDR 0 to 65535 and LEN 1 to 65536 - ADDR, not: " +
                   value;
        a->peeks.push_back(p);
        return "";
    }
    case regs:
        a->reportregs = true;
        return "";
    case tstates:
        a->reporttstates = true;
        return "";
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
    bool everygiven = false;
    // Wraps take to note that --every was seen. Its default is 1, so the stored value alone cannot
    // tell --every 1 from no option at all.
    const auto taken = [&](int id, const std::string &opt, const char *value) {
        everygiven = everygiven || id == every;
        return take(a, id, opt, value);
    };
    if (!readcmdline(argc, argv, optiondefs, taken, &c))
        return false;
    a->help = c.help;
    a->version = c.version;
    // Returns before the operand and the files are checked, so --help and --version need no
    // SNAPSHOT.
    if (a->help || a->version)
        return true;
    if (c.operands.empty())
        return complain("which SNAPSHOT to run?");
    if (c.operands.size() > 1)
        return complain(std::string("one SNAPSHOT only; this is one more: ") + c.operands[1]);
    a->snapshot = c.operands[0];
    // An empty argument still counts as an operand, so the check for a missing one does not catch
    // it.
    if (!*a->snapshot)
        return complain("an empty name for the SNAPSHOT");
    // Has to wait until all the options are read, since --gif may come after --every.
    if (everygiven && !a->gif)
        return complain("--every is for --gif: the frames to each of its pictures");

    // The files, each its own, and standard output for one thing only.
    const bool report = a->text || !a->peeks.empty() || a->reportregs || a->reporttstates;
    // Null until a file claims standard output, then the option that did, for the message about a
    // second one.
    const char *tostdout = nullptr;
    for (std::size_t i = 0; i < filecount; ++i) {
        const runfile &f = runfiles[i];
        // The table holds pointers to members of runargs, so one loop covers every file option;
        // null means the option was not given.
        const char *name = a->*f.name;
        if (!name)
            continue;
        if (isstdout(name)) {
            // Tested before the clash with the report, so that two files sent to standard output
            // are both named.
            if (tostdout)
                return complain(std::string(tostdout) + " and " + f.option +
                                " cannot both go to standard output");
            tostdout = f.option;
            if (report)
                return complain("standard output takes either the report of --text, --peek, "
                                "--regs and --tstates or a file, not both");
            // Only the formats that binary() reports are kept off a terminal; others may be shown
            // there.
            if (binary(f.format) && isatty(STDOUT_FILENO))
                return complain("standard output is a terminal: send it to a file or a pipe");
            continue;
        }
        // Looks only at earlier files, so each pair is compared once and the message names them in
        // table order. Names meaning standard output are left out, as they were dealt with above.
        for (std::size_t j = 0; j < i; ++j) {
            const char *other = a->*runfiles[j].name;
            if (other && !isstdout(other) && sameplace(other, name))
                return complain(std::string(runfiles[j].option) + " and " + f.option +
                                " name one file: " + name);
        }
    }
    return true;
}

void runusage(std::FILE *out)
{
    // The arguments at the end must match the conversions in order and type: %s for the program's
    // name, %lu for the default frames, %ld for the snapshot's length, and %lu twice for the
    // frames a key is held and let go. A literal percent sign added to this text must be doubled.
    std::fprintf(out,
                 "Usage: %s [OPTIONS] SNAPSHOT\n"
                 "Runs a 48K SNA snapshot on a Spectrum without a window, typing keys, and shows\n"
                 "what it does: the screen as text or as a picture, memory, the registers, the\n"
                 "instructions it runs, its sound and its moving picture, the machine at the end.\n"
                 "\n"
                 "The run:\n"
                 "  -r, --rom FILE      the 16384-byte ROM; by default the one Fuse uses (as\n"
                 "                      tavrik-template finds it)\n"
                 "  -n, --frames N      run N frames after the keys (default %lu; 50 a second)\n"
                 "  -k, --keys LIST     press keys, one press after another: space-separated\n"
                 "                      presses, each a key name or names joined by '+': a to z,\n"
                 "                      0 to 9, enter, space, caps, sym (caps+space is BREAK)\n"
                 "      --type TEXT     type TEXT as BASIC's L mode takes it: capitals with caps,\n"
                 "                      symbols with sym, \\n or a line end as enter\n"
                 "      --wait N        press no key for N frames, at that point of the keys\n"
                 "      --until-halt    stop as soon as the program halts with interrupts off\n"
                 "      --until-pc ADDR stop before the instruction at ADDR runs (repeatable)\n"
                 "      --call ADDR     run the routine at ADDR as if called from where the\n"
                 "                      snapshot stands, and stop once it returns there\n"
                 "      --reg NAME=VALUE\n"
                 "                      set a register first, as --regs names it (repeatable)\n"
                 "      --poke ADDR,VALUE[,VALUE...]\n"
                 "                      write bytes into RAM first (repeatable)\n"
                 "\n"
                 "What it shows, in this order:\n"
                 "  -t, --text          the screen as 24 lines of text\n"
                 "      --peek ADDR[:LEN]\n"
                 "                      LEN bytes (1 by default) from ADDR on, in decimal, as a\n"
                 "                      line \"ADDR: b b b\"; one line for each --peek\n"
                 "      --regs          the registers: PC=8000 SP=FF4A AF=... IFF1=1 IFF2=1\n"
                 "      --tstates       T-states: N, instructions: M, from the run's start\n"
                 "\n"
                 "The files it writes:\n"
                 "  -p, --png FILE      the screen and its border, 320x240, as Fuse shows them\n"
                 "  -s, --save FILE     the machine at the end as a 48K SNA snapshot\n"
                 "      --trace FILE    each instruction run: T-state, address, bytes, mnemonic,\n"
                 "                      the registers after it; interrupts taken marked INT\n"
                 "      --wav FILE      the speaker as a 44100 Hz 16-bit mono WAV\n"
                 "      --gif FILE      the screen and its border as an animated GIF\n"
                 "      --every N       a picture of the GIF each N frames (default 1)\n"
                 "  -f, --force         replace the files if they exist\n"
                 "  -h, --help          show this help and exit\n"
                 "  -V, --version       show the version and exit\n"
                 "\n"
                 "The SNAPSHOT is a 48K SNA file of %ld bytes. Numbers are decimal digits, or\n"
                 "0x and hex digits. The keys, the waits and the typing go in the order the\n"
                 "options give them, from the first frame on; a program sees a key only once it\n"
                 "runs and reads the keyboard, so give it --wait to set itself up. Each press\n"
                 "is held for %lu frames and then let go for %lu, so that BASIC takes each once.\n"
                 "A run that asks for a stop fails when it reaches none within its keys and\n"
                 "frames.\n"
                 "The files are written whole or not at all, all of them or none; a FILE of -\n"
                 "is standard output, which takes a trace or a GIF as the run goes and other\n"
                 "files at its end. The machine keeps a 48K Spectrum's timing, as Fuse does:\n"
                 "code waits for contended memory and ports, and the picture is drawn as the\n"
                 "beam passes.\n",
                 progname(), defaultframes, snalen, holdframes, upframes);
}
