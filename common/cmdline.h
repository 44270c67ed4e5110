// The command lines of tavrik-template and tavrik-run, read as GNU tools read theirs.
#ifndef TAVRIK_CMDLINE_H
#define TAVRIK_CMDLINE_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// An option: its long name (without "--"), its letter ('\0' for none), the
// id the command knows it by, and whether it takes a value.
struct optiondef {
    const char *name;
    char letter;
    int id;
    bool takesvalue;
};

// Takes the option id, typed as opt ("-s", "--start"), with its value (null
// for an option that takes none). Yields "" when it is taken, else why not,
// starting with opt.
using optaction = std::function<std::string(int id, const std::string &opt, const char *value)>;

struct cmdline {
    std::vector<const char *> operands;
    bool help = false, version = false; // -h/--help, -V/--version
};

// Reads argv: "-fb", "-sVALUE", "-s VALUE", "--name", "--name=VALUE",
// "--name VALUE", operands anywhere; "--" ends the options, "-" is an operand,
// and a long name is never abbreviated. An unknown option, or a value
// missing or not taken, is complained of at once; the first value take
// refuses, after the whole line is read unless help or the version is asked
// for. Yields false after a complaint.
bool readcmdline(int argc, char *argv[], const std::vector<optiondef> &known, const optaction &take,
                 cmdline *c);

// Reads a number as the commands take it: decimal digits, or 0x (or 0X) and
// hexadecimal digits, and nothing else: no sign, no space. Past decimalbig it
// stops growing, so that any larger reads as larger instead of wrapping round.
// With end, *end is set past its last digit, and text may go on there;
// without, the number is the whole of text. False when it has no digit.
bool readnumber(const char *text, unsigned long *n, const char **end = nullptr);

// Writes usage's help, or the line "prog version"; yields reported().
int helporversion(bool help, void (*usage)(std::FILE *), const char *version);

#endif
