// Each option a row of its help and its take; then the operand, and the files against each other.
#include "runargs.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "cmdline.h"
#include "decimal.h"
#include "formats.h"
#include "listings.h"
#include "messages.h"
#include "samefile.h"
#include "savefile.h"
#include "snapshot.h"

namespace {

// A number that is the whole of text, in first..last.
bool readinrange(const char *text, unsigned long first, unsigned long last, unsigned long *n)
{
    // A failed read stops here, before *n is compared. A number out of range may already stand in
    // *n, so a caller that reads straight into runargs has to fail, as takeframes and takeevery
    // do.
    return readnumber(text, n) && *n >= first && *n <= last;
}

// Takes the same lower bound as the check that failed, 0 for --frames and --wait and 1 for
// --every, so the message states the range really applied.
result framesrefused(const std::string &opt, unsigned long first, const char *value)
{
    return result::failed(opt + " needs a number of frames from " + std::to_string(first) + " to " +
                          std::to_string(decimalbig) + ", not: " + value);
}

// Whether an address is given as a name of the symbols: a name begins with
// a letter, or with one of the marks the toolchains' names may begin with.
bool isname(const char *value)
{
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61). The test
    // of c before strchr matters for an empty value, as strchr would find the string's own end and
    // call it a name. A digit is no name, so 0x8000 is read as a number.
    const char c = *value;
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c && std::strchr("_.$@?", c));
}

// Notes the name of an address, to be looked up once the symbols are read.
void noteaddr(runargs *a, const std::string &opt, const std::string &name, namedaddr::place where,
              std::size_t index = 0, const std::string &reg = "")
{
    // For a poke, peek or register, index is the place its entry is about to take in its list. The
    // callers pass the list's size, so they must note the name before they push the entry.
    a->named.push_back({opt, name, where, index, reg});
}

// An address that is the whole of value, into *addr.
result readaddr(const std::string &opt, const char *value, unsigned *addr)
{
    unsigned long n;
    // *addr is set only on success; the top address is memlen - 1, that is 65535.
    if (!readinrange(value, 0, memlen - 1, &n))
        return result::failed(opt + " needs an address from 0 to 65535 (0xFFFF), not: " + value);
    *addr = static_cast<unsigned>(n);
    return {};
}

result takeframes(runargs *a, const std::string &opt, const char *value)
{
    // Zero is accepted here: the run then gets no frames beyond those of its keys.
    if (!readinrange(value, 0, decimalbig, &a->frames))
        return framesrefused(opt, 0, value);
    return {};
}

result takewait(runargs *a, const std::string &opt, const char *value)
{
    unsigned long n;
    if (!readinrange(value, 0, decimalbig, &n))
        return framesrefused(opt, 0, value);
    // A wait is a step with no keys in the same list as the presses, which is what keeps --keys a
    // --wait 50 --keys b in that order.
    a->keys.push_back({{}, n});
    return {};
}

result takeevery(runargs *a, const std::string &opt, const char *value)
{
    // Zero is refused because readrunargs takes an every of 0 to mean that the option was not
    // given.
    if (!readinrange(value, 1, decimalbig, &a->every))
        return framesrefused(opt, 1, value);
    return {};
}

result takekeys(runargs *a, const std::string &opt, const char *value)
{
    // The steps go onto the list that --type and --wait share. A refusal is wrapped again so that
    // it names the option it came from.
    const result r = readkeys(value, &a->keys);
    return r ? r : result::failed(r.message(), opt);
}

result taketype(runargs *a, const std::string &opt, const char *value)
{
    const result r = typetext(value, &a->keys);
    return r ? r : result::failed(r.message(), opt);
}

result takeuntilpc(runargs *a, const std::string &opt, const char *value)
{
    // Nothing is set for a name yet; readnames sets both the bit and the list entry once it has
    // the address.
    if (isname(value)) {
        noteaddr(a, opt, value, namedaddr::untilpc);
        return {};
    }
    unsigned addr = 0;
    const result r = readaddr(opt, value, &addr);
    if (r) {
        // The set and the list must be changed together, here and in readnames: asksstop() looks
        // at the list alone. An address given twice sets one bit but stands twice in the list.
        a->untilpc.set(addr);
        a->untilpcs.push_back(addr);
    }
    return r;
}

result takecall(runargs *a, const std::string &opt, const char *value)
{
    if (isname(value)) {
        // Any value from 0 up means that a call is asked for, so asksstop() is already true before
        // readnames puts the real address in place of this 0.
        a->call = 0;
        noteaddr(a, opt, value, namedaddr::call);
        return {};
    }
    unsigned addr = 0;
    const result r = readaddr(opt, value, &addr);
    if (r)
        a->call = addr;
    return r;
}

result takereg(runargs *a, const std::string &opt, const char *value)
{
    const char *eq = std::strchr(value, '=');
    // Refuses a value without '=' and one that begins with it, such as =5, which has no register
    // name.
    if (!eq || eq == value)
        return result::failed(opt + " needs NAME=VALUE, a register and a number, not: " + value);
    regvalue v;
    const std::string name(value, eq);
    // A name is looked up later, the register checked now with a number.
    if (const result r = readreg(name, isname(eq + 1) ? "0" : eq + 1, &v); !r)
        return result::failed(r.message(), opt);
    if (isname(eq + 1))
        noteaddr(a, opt, eq + 1, namedaddr::reg, a->regs.size(), name);
    a->regs.push_back(v);
    return {};
}

result takepoke(runargs *a, const std::string &opt, const char *value)
{
    // Built once up front, as three of the checks below give this same refusal.
    const result form =
        result::failed(opt +
                       " needs ADDR,VALUE[,VALUE...], the address in RAM (16384 to 65535) "
                       "and each value 0 to 255, not: " +
                       value);
    poke p;
    unsigned long addr;
    const char *at = std::strchr(value, ',');
    std::string name;
    // A name needs its comma to be cut off here. Without one, the value falls to the number branch
    // and is refused there, since no number begins as a name does.
    if (isname(value) && at) {
        name.assign(value, at);
        // 16384 is the lowest address that passes the ROM check below, so a name gets through
        // until readnames knows better.
        addr = imgaddr; // for now: the address is checked again once looked up
    } else if (!readnumber(value, &addr, &at) || *at != ',' || addr >= memlen) {
        return form;
    }
    p.addr = static_cast<unsigned>(addr);
    // Each turn starts on a comma and leaves at just past the value: 30000,1,2 takes two turns and
    // ends on the string's end. A trailing comma fails in readnumber, as no digits follow it.
    while (*at == ',') {
        unsigned long v;
        if (!readnumber(at + 1, &v, &at) || v > 255)
            return form;
        p.bytes.push_back(static_cast<unsigned char>(v));
    }
    // Catches what is left after a value, such as the x of 30000,1x.
    if (*at != '\0')
        return form;
    if (addr < imgaddr)
        return result::failed(std::to_string(addr) +
                                  " is in the ROM, which a program cannot change: RAM is 16384 to "
                                  "65535",
                              opt);
    // The sum may equal 65536, one past the last byte: 65535,1 gives 65536 and passes, 65535,1,2
    // gives 65537 and is refused.
    if (addr + p.bytes.size() > memlen)
        return result::failed(std::to_string(p.bytes.size()) + " bytes from " +
                                  std::to_string(addr) + " run past 65535, the top of RAM",
                              opt);
    // The size is taken before the push, so it is the index of the poke added next.
    if (!name.empty())
        noteaddr(a, opt, name, namedaddr::poke, a->pokes.size());
    a->pokes.push_back(p);
    return {};
}

result takepeek(runargs *a, const std::string &opt, const char *value)
{
    // len stays 1 when no :LEN follows.
    unsigned long addr, len = 1;
    const char *end = std::strchr(value, ':');
    std::string name;
    if (isname(value)) {
        name.assign(value, end ? end : value + std::strlen(value));
        addr = 0; // for now: the address is checked again once looked up
        // end now stands on the colon or on the string's end, just where readnumber leaves it
        // after a number, so one test below serves both forms.
        end = end ? end : value + std::strlen(value);
    } else if (!readnumber(value, &addr, &end)) {
        // Null marks an address that could not be read; the test below then stops before it looks
        // at *end or addr.
        end = nullptr;
    }
    const bool read = end && (*end == ':' ? readnumber(end + 1, &len) : *end == '\0');
    // The address is checked before the subtraction, which would otherwise wrap for one above
    // 65536. For 65535 one byte is left, so 65535:1 passes and 65535:2 does not. A name counts as
    // 0 here, which lets through up to 65536 bytes; readnames checks the length against the true
    // address.
    if (!read || addr >= memlen || len < 1 || len > memlen - addr)
        return result::failed(
            opt +
            " needs ADDR or ADDR:LEN, ADDR 0 to 65535 and LEN 1 to 65536 - ADDR, not: " + value);
    if (!name.empty())
        noteaddr(a, opt, name, namedaddr::peek, a->peeks.size());
    a->peeks.push_back({static_cast<unsigned>(addr), static_cast<unsigned>(len)});
    return {};
}

// A take function is not told which option called it, so the row is built into the function: each
// row gets a takeoutput of its own that writes files[row].
template <std::size_t row> result takeoutput(runargs *a, const std::string &opt, const char *value)
{
    return takename(opt, value, &a->files[row]);
}

// The options of the files, a row of runfiles each, and those that go with them.
template <std::size_t... row> std::vector<option<runargs>> fileoptions(std::index_sequence<row...>)
{
    // The pack expands to one option for each row of runfiles, with the same row number in the
    // option and its take. That keeps files[i] and runfiles[i] speaking of the same file, which
    // openfiles, savefiles and checkfiles rely on.
    return {
        {{runfiles[row].name, runfiles[row].letter, "FILE", once, runfiles[row].help},
         takeoutput<row>}...,
        {{"every", '\0', "N", once, "a picture of the GIF each N frames (default 1)"}, takeevery},
        {{"listing", '\0', "FILE", repeatable,
          "the program's source lines for --coverage and --profile, from " + listingformatlist()},
         takefiles<&runargs::listingfiles>},
        {{"force", 'f', nullptr, once, "replace the files if they exist"},
         setflag<&runargs::force>},
    };
}

} // namespace

const optiontable<runargs> &runoptions()
{
    // Built at the first call and kept from then on. readrunargs parses by this table and runusage
    // prints it, so an option added here is both accepted and explained.
    static const optiontable<runargs> table = {
        {"The run:",
         {
             {{"rom", 'r', "FILE", once,
               "the 16384-byte ROM; by default the one Fuse uses (as tavrik-template finds it)"},
              takefile<&runargs::rom>},
             {{"frames", 'n', "N", once,
               "run N frames after the keys (default " + std::to_string(defaultframes) +
                   "; 50 a second)"},
              takeframes},
             {{"keys", 'k', "LIST", repeatable,
               "press keys, one press after another: space-separated presses, each a key name "
               "or names joined by '+': a to z, 0 to 9, enter, space, caps, sym (caps+space is "
               "BREAK)"},
              takekeys},
             {{"type", '\0', "TEXT", repeatable,
               "type TEXT as BASIC's L mode takes it: capitals with caps, symbols with sym, \\n "
               "or a line end as enter"},
              taketype},
             {{"wait", '\0', "N", repeatable,
               "press no key for N frames, at that point of the keys"},
              takewait},
             {{"until-halt", '\0', nullptr, once,
               "stop as soon as the program halts with interrupts off"},
              setflag<&runargs::untilhalt>},
             {{"until-pc", '\0', "ADDR", repeatable, "stop before the instruction at ADDR runs"},
              takeuntilpc},
             {{"call", '\0', "ADDR", once,
               "run the routine at ADDR as if called from where the snapshot stands, and stop "
               "once it returns there"},
              takecall},
             {{"reg", '\0', "NAME=VALUE", repeatable,
               "set a register first: one that --regs shows, or A, F, B, C, D, E, H, L, IXH, "
               "IXL, IYH or IYL"},
              takereg},
             {{"poke", '\0', "ADDR,VALUE[,VALUE...]", repeatable, "write bytes into RAM first"},
              takepoke},
             {{"symbols", '\0', "FILE", repeatable,
               "the program's names, from a symbol file of " + symformatlist() +
                   ": an ADDR may then be NAME or NAME+N, and the trace names each address"},
              takefiles<&runargs::symbolfiles>},
         }},
        {"What it shows, in this order:",
         {
             {{"text", 't', nullptr, once, "the screen as 24 lines of text"},
              setflag<&runargs::text>},
             {{"peek", '\0', "ADDR[:LEN]", repeatable,
               "LEN bytes (1 by default) from ADDR on, in decimal, as a line \"ADDR: b b b\"; one "
               "line for each --peek"},
              takepeek},
             {{"regs", '\0', nullptr, once, "the registers: PC=8000 SP=FF4A AF=... IFF1=1 IFF2=1"},
              setflag<&runargs::reportregs>},
             {{"tstates", '\0', nullptr, once,
               "T-states: N, instructions: M, interrupts: K, from the run's start"},
              setflag<&runargs::reporttstates>},
         }},
        {"The files it writes:", fileoptions(std::make_index_sequence<filecount>())},
    };
    return table;
}

namespace {

// Each file its own, and standard output for one thing only; a clash told
// in the order the files are saved.
result checkfiles(const runargs &a)
{
    // Any one of the four report options claims standard output for the report.
    const bool report = a.text || !a.peeks.empty() || a.reportregs || a.reporttstates;
    const auto option = [](std::size_t row) { return std::string("--") + runfiles[row].name; };
    // Worked out as it runs: in the sanitizers' build a function's address
    // (the rows' makers, which saveorder compares) is no constant.
    const auto order = saveorder();
    std::string tostdout; // the option of the file that goes there
    for (std::size_t k = 0; k < filecount; ++k) {
        // Walks the save order rather than the rows, so k and j count places in that order and i
        // is the row.
        const std::size_t i = order[k];
        const char *name = a.files[i];
        if (!name)
            continue;
        if (isstdout(name)) {
            // The first file bound for standard output is remembered by its option, and a second
            // is refused with both named. So at most one file is left for the last pass of
            // savefiles.
            if (!tostdout.empty())
                return result::failed(tostdout + " and " + option(i) +
                                      " cannot both go to standard output");
            tostdout = option(i);
            if (report)
                return result::failed("standard output takes either the report of --text, --peek, "
                                      "--regs and --tstates or a file, not both");
            // Only a row marked plaintext may go to a terminal; a pipe or a redirected output
            // takes any of them.
            if (!(runfiles[i].traits & plaintext) && isatty(STDOUT_FILENO))
                return result::failed("standard output is a terminal: send it to a file or a pipe");
            // Standard output has no place to compare, so the name check below is passed over.
            continue;
        }
        // Looking only at the files earlier in the order compares each pair once and puts the one
        // saved first at the front of the message. Two names may differ in spelling and still
        // clash, as sameplace decides and not a comparison of the text.
        for (std::size_t j = 0; j < k; ++j) {
            const char *other = a.files[order[j]];
            if (other && !isstdout(other) && sameplace(other, name))
                return result::failed(option(order[j]) + " and " + option(i) +
                                      " name one file: " + name);
        }
    }
    return {};
}

} // namespace

// Parses first, then checks the options against each other. The files of --symbols and --listing
// are not read here: readnames does that, and has to follow before the named addresses can be
// used.
result readrunargs(int argc, char *argv[], runargs *a)
{
    cmdline c;
    // With --help or --version, r is a success and the checks below are left out, so --help needs
    // no SNAPSHOT. The caller has to look at the two flags before it runs anything.
    if (const result r = readcmdline(argc, argv, runoptions(), a, &c); !r || a->help || a->version)
        return r;
    if (c.operands.empty())
        return result::failed("which SNAPSHOT to run?");
    if (c.operands.size() > 1)
        return result::failed(std::string("one SNAPSHOT only; this is one more: ") + c.operands[1]);
    a->snapshot = c.operands[0];
    // An operand can be there and still be empty, as with '' in a shell.
    if (!*a->snapshot)
        return result::failed("an empty name for the SNAPSHOT");
    constexpr std::size_t gif = fileof("gif");
    // Must come before the default is filled in below: once every is 1, an --every that was given
    // can no longer be told from one that was not.
    if (a->every && !a->files[gif])
        return result::failed("--every is for --gif: the frames to each of its pictures");
    if (!a->every)
        a->every = 1;
    constexpr std::size_t save = fileof("save");
    snapformat format;
    // Only the verdict on the name counts here; the format found is dropped. A name that fits no
    // format is thus refused before the run and not at its end.
    if (const char *name = a->files[save])
        if (const result r = saveformat(name, &format); !r)
            return result::failed(r.why(), std::string("--save: ") + name);
    constexpr std::size_t coverage = fileof("coverage"), profile = fileof("profile");
    if (!a->listingfiles.empty() && !a->files[coverage] && !a->files[profile])
        return result::failed("--listing is for --coverage and --profile: the program's lines "
                              "they count");
    // Either source will do, and both may be given; with neither there is nothing to count by.
    if (a->files[coverage] && a->listingfiles.empty() && a->symbolfiles.empty())
        return result::failed("--coverage covers the program's lines (--listing) or its "
                              "routines (--symbols): give either");
    // Without a symbol file no name can be resolved. The first one noted is reported, under the
    // option that gave it.
    if (!a->named.empty() && a->symbolfiles.empty())
        return result::failed(a->named[0].name +
                                  " is a name, and no --symbols file gives the program's names",
                              a->named[0].option);
    // Comes last, so the files are compared only once the options themselves agree.
    return checkfiles(*a);
}

// Runs after readrunargs, on lists that are already filled. The entries are changed in place
// through the indexes noted there, so nothing may be removed or reordered in pokes, peeks or regs
// in between.
result readnames(runargs *a)
{
    // Every symbol file is read before the first lookup, so a name may come from any of them,
    // whatever the order of the options.
    for (const char *file : a->symbolfiles)
        if (const result r = a->symbols.read(file); !r)
            return result::failed(r.message(), "--symbols");
    for (const namedaddr &n : a->named) {
        // Refusals carry the option that gave the name, such as --poke, and not --symbols.
        const auto refuse = [&n](const std::string &why) { return result::failed(why, n.option); };
        unsigned addr;
        if (const result r = a->symbols.resolve(n.name, &addr); !r)
            return refuse(r.message());
        // Messages give both the name and its address, as in START (32768), so the reader sees
        // what it was resolved to.
        const std::string shown = n.name + " (" + std::to_string(addr) + ")";
        switch (n.where) {
        case namedaddr::call:
            // Replaces the 0 that takecall left as a mark.
            a->call = addr;
            break;
        case namedaddr::untilpc:
            // The same pair of steps as in takeuntilpc for a number.
            a->untilpc.set(addr);
            a->untilpcs.push_back(addr);
            break;
        case namedaddr::poke: {
            poke &p = a->pokes[n.index];
            if (addr < imgaddr)
                return refuse(
                    shown + " is in the ROM, which a program cannot change: RAM is 16384 to 65535");
            if (addr + p.bytes.size() > memlen)
                return refuse(std::to_string(p.bytes.size()) + " bytes from " + shown +
                              " run past 65535, the top of RAM");
            p.addr = addr;
            break;
        }
        case namedaddr::peek: {
            peek &p = a->peeks[n.index];
            // Compares with the room left from addr on: 10 bytes from 65530 are refused, as only 6
            // remain.
            if (p.len > memlen - addr)
                return refuse(std::to_string(p.len) + " bytes from " + shown + " run past 65535");
            p.addr = addr;
            break;
        }
        case namedaddr::reg:
            // Overwrites the entry takereg made with 0. The address goes through readreg as
            // decimal text, so a name meets the same checks as a number typed on the command line.
            if (const result r =
                    readreg(n.regname, std::to_string(addr).c_str(), &a->regs[n.index]);
                !r)
                return refuse(n.regname + "=" + shown + ": " + r.message());
            break;
        }
    }
    // Left to the end, so a bad name is reported before any listing is read.
    for (const char *file : a->listingfiles)
        if (const result r = a->listed.read(file); !r)
            return result::failed(r.message(), "--listing");
    return {};
}

// Writes to the stream it is given, so the caller decides where the help goes.
void runusage(std::FILE *out)
{
    std::fprintf(
        out,
        "Usage: %s [OPTIONS] SNAPSHOT\n"
        "Runs a 48K snapshot on a Spectrum without a window, typing keys, and shows what\n"
        "it does: the screen as text or as a picture, memory, the registers, the\n"
        "instructions it runs, its sound and its moving picture, the machine at the end.\n",
        progname());
    // The options come from the table itself, in its order and under its headings, so only the
    // text around them is kept here by hand.
    describe(out, runoptions());
    std::fputc('\n', out);
    // Sizes and frame counts are put in from the constants, so the text follows when one of them
    // changes. The rest is plain wording and has to be brought into line by hand when the
    // behaviour changes.
    paragraph(out, "The SNAPSHOT is a 48K Spectrum's: a SNA file of " + std::to_string(snalen) +
                       " bytes, or a .z80 or .szx, told apart by their content; a .z80 or .szx "
                       "starts at the T-state of its frame it holds, and --save writes the format "
                       "its name ends in. Numbers are decimal digits, or 0x and hex digits; with "
                       "--symbols an ADDR or a register's VALUE may be a name, or NAME+N. An "
                       "option "
                       "with a value is given once, unless it is repeatable. The keys, the "
                       "waits and the typing go in the order the options give them, from the "
                       "first frame on; a program sees a key only once it runs and reads the "
                       "keyboard, so give it --wait to set itself up. Each press is held for " +
                       std::to_string(holdframes) + " frames and then let go for " +
                       std::to_string(upframes) +
                       ", so that BASIC takes each once. A run that asks for a stop fails when "
                       "it reaches none within its keys and frames. The files are written "
                       "whole or not at all, all of them or none; a FILE of - is standard "
                       "output, which takes a trace or a GIF as the run goes and other files at "
                       "its end. The machine keeps a 48K Spectrum's timing, as Fuse does: code "
                       "waits for contended memory and ports, and the picture is drawn as the "
                       "beam passes.");
}
