// The command lines of tavrik-template and tavrik-run, read as GNU tools read theirs.
#ifndef TAVRIK_CMDLINE_H
#define TAVRIK_CMDLINE_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "result.h"

// An option as the command line and the help know it.
struct optionname {
    const char *name;  // its long name, without "--"
    char letter;       // its short name, '\0' for none
    const char *value; // what it takes, as the help names it ("FILE"); null for none
    bool repeatable;   // each one given is taken, in order; else a second is refused
    std::string help;  // what it does, as the help says it
};

// Whether an option may be given more than once. A flag, which takes no
// value, given twice is as given once.
constexpr bool once = false, repeatable = true;

// An option of a command whose arguments are an Args: its name and help, and
// how it is taken. take takes it, typed as opt ("-s", "--start"), with its
// value (null for a flag), into *a; when it cannot, it fails with why not,
// its message naming opt.
template <class Args> struct option {
    optionname is;
    result (*take)(Args *a, const std::string &opt, const char *value);
};

// The options of one part of the help, under its heading (null for none).
template <class Args> struct optionsection {
    const char *heading;
    std::vector<option<Args>> options;
};

template <class Args> using optiontable = std::vector<optionsection<Args>>;

// The takes that many options share, each for a member of the Args it names.
template <class M> struct memberof;
template <class Args, class T> struct memberof<T Args::*> {
    using args = Args;
};

// A flag: the member set.
template <auto flag>
result setflag(typename memberof<decltype(flag)>::args *a, const std::string &, const char *)
{
    a->*flag = true;
    return {};
}

// A name, not empty, into *name, its refusal saying what it names ("a
// file name"); takefile puts a file's in its member, takefolder a
// folder's, and takefiles adds a file's to a list of them.
result takename(const std::string &opt, const char *value, const char **name,
                const char *what = "a file name");
template <auto file>
result takefile(typename memberof<decltype(file)>::args *a, const std::string &opt,
                const char *value)
{
    return takename(opt, value, &(a->*file));
}
template <auto folder>
result takefolder(typename memberof<decltype(folder)>::args *a, const std::string &opt,
                  const char *value)
{
    return takename(opt, value, &(a->*folder), "a folder's name");
}
template <auto files>
result takefiles(typename memberof<decltype(files)>::args *a, const std::string &opt,
                 const char *value)
{
    const char *name = nullptr;
    if (const result r = takename(opt, value, &name); !r)
        return r;
    (a->*files).push_back(name);
    return {};
}

struct cmdline {
    std::vector<const char *> operands;
    bool help = false, version = false; // -h/--help, -V/--version
};

// Reads argv: "-fb", "-sVALUE", "-s VALUE", "--name", "--name=VALUE",
// "--name VALUE", operands anywhere; "--" ends the options, "-" is an operand,
// and a long name is never abbreviated. known[i] is the option that take(i,
// opt, value) takes. An unknown option, or a value missing, fails at once;
// the first value take refuses, or the second of an option with a value
// that is not repeatable, once the whole line is read, unless help or the
// version is asked for. Its failures name nothing: each message says what
// it is, to be complained of.
result readcmdline(
    int argc, char *argv[], const std::vector<const optionname *> &known,
    const std::function<result(std::size_t i, const std::string &opt, const char *value)> &take,
    cmdline *c);

// Reads argv as above, each option of the table taken into *a, and -h and
// -V into its help and version.
template <class Args>
result readcmdline(int argc, char *argv[], const optiontable<Args> &table, Args *a, cmdline *c)
{
    std::vector<const option<Args> *> rows;
    std::vector<const optionname *> known;
    for (const optionsection<Args> &s : table)
        for (const option<Args> &o : s.options) {
            rows.push_back(&o);
            known.push_back(&o.is);
        }
    const auto take = [&](std::size_t i, const std::string &opt, const char *value) {
        return rows[i]->take(a, opt, value);
    };
    if (const result r = readcmdline(argc, argv, known, take, c); !r)
        return r;
    a->help = c->help;
    a->version = c->version;
    return {};
}

// Writes the help's lines of an option: "  -r, --rom FILE", then what it
// does, in lines of at most 79 columns, "(repeatable)" when it is.
void describe(std::FILE *out, const optionname &o);

// Writes text as a paragraph of the help, in lines of at most 79 columns.
void paragraph(std::FILE *out, const std::string &text);

// Writes the help's lines of -h and -V, which every command has.
void describecommon(std::FILE *out);

// Writes the help's lines of the table's options, each section after an
// empty line and its heading, then those of -h and -V.
template <class Args> void describe(std::FILE *out, const optiontable<Args> &table)
{
    for (const optionsection<Args> &s : table) {
        if (s.heading)
            std::fprintf(out, "\n%s\n", s.heading);
        for (const option<Args> &o : s.options)
            describe(out, o.is);
    }
    describecommon(out);
}

// Reads a number as the commands take it: decimal digits, or 0x (or 0X) and
// hexadecimal digits, and nothing else: no sign, no space. Past decimalbig it
// stops growing, so that any larger reads as larger instead of wrapping round.
// With end, *end is set past its last digit, and text may go on there;
// without, the number is the whole of text. False when it has no digit.
bool readnumber(const char *text, unsigned long *n, const char **end = nullptr);

// Writes usage's help, or the line "prog version"; yields reported().
int helporversion(bool help, void (*usage)(std::FILE *), const char *version);

#endif
