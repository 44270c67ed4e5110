// The command lines of tavrik-template and tavrik-run: options as users expect them, and the one
// way to fail.
#ifndef TAVRIK_CMDLINE_H
#define TAVRIK_CMDLINE_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// An option: its long name (without "--"), its letter, whether it takes a value.
struct optiondef {
    const char *name;
    char letter;
    bool takesvalue;
};

// What a command does with an option it reads: letter is the option's, opt
// the option as the user typed it ("-s", "--start"), value its value (null
// for an option that takes none). False when the value is refused, after
// a complaint.
using optaction = std::function<bool(char letter, const std::string &opt, const char *value)>;

// Reads the command line argv as GNU tools read theirs, but for abbreviated
// long names, which are unknown options here: "-x", letters
// together ("-fb"), a value joined or apart ("-sVALUE", "-s VALUE"),
// "--name", "--name=VALUE", "--name VALUE", and operands anywhere; "--"
// ends the options. Calls take for each option in order and appends the
// operands to *operands. On an unknown option, a value where none is taken
// or none where one is needed, complains naming the option as typed, and
// yields false; so it does when take does.
bool readcmdline(const char *prog, int argc, char *argv[], const std::vector<optiondef> &known,
                 const optaction &take, std::vector<const char *> *operands);

// A usage error: "prog: what" and a hint at --help on standard error. Yields false.
bool complain(const char *prog, const std::string &what);

// A run that fails: "prog: what: why" on standard error (only "prog: why"
// when what is empty). Yields the exit status 1. Nothing is left open by then.
int fail(const char *prog, const std::string &what, const std::string &why);

// The exit status once all is written to standard output: a report that
// does not reach it is a failure too, with the system's reason.
int reported(const char *prog);

// Answers -h/--help (when help is set) with the help that usage writes, else
// -V/--version with the line "prog version", on standard output. Yields the
// exit status, as reported does.
int helporversion(const char *prog, bool help, void (*usage)(std::FILE *), const char *version);

#endif
