// Each option a row of its help and its take; then the cases files.
#include "testargs.h"

#include <string>
#include <utility>

#include "cmdline.h"
#include "formats.h"
#include "listings.h"
#include "messages.h"

namespace {

// Standard output carries the TAP: a report goes to a file.
template <auto file> result takereport(testargs *a, const std::string &opt, const char *value)
{
    // The whole value is compared, so "./-" passes this check.
    if (std::string(value) == "-")
        return result::failed(opt + " takes a file, not -: standard output carries the TAP");
    // The template argument names the member of testargs to set, so this one check serves --junit,
    // --coverage and --profile, each handing takefile its own field.
    return takefile<file>(a, opt, value);
}

// Every name holds an empty text: a filter of one would pass every test.
result takefilter(testargs *a, const std::string &opt, const char *value)
{
    if (!*value)
        return result::failed(opt + " needs the text of a test's name");
    // Only the pointer is kept, not a copy, so the text must live as long as *a is used. A null
    // filter is left to mean that the option was not given.
    a->filter = value;
    return {};
}

// The one table behind both parsing and help: readtestargs hands it to readcmdline and testusage
// hands it to describe, so a row added here reaches both. A row pairs an option's name, letter,
// value name, count rule and help text with the function that takes its value. That function is
// instantiated with the field of testargs it sets, so a new option needs a field there too.
const optiontable<testargs> &testoptions()
{
    // A local static is built on the first call, which is when listingformatlist() and
    // symformatlist() are asked for the names joined into the texts. Later calls return the same
    // table, and the reference stays valid after the return.
    static const optiontable<testargs> table = {
        {nullptr,
         {
             {{"junit", '\0', "FILE", once,
               "write the report as JUnit XML too, as CI servers show it: a testsuite for each "
               "file, a testcase for each test (a file, not -: standard output carries the TAP)"},
              takereport<&testargs::junit>},
             {{"coverage", '\0', "FILE", once,
               "write what the tests executed of the program, all of them together, by the "
               "lines of its listings and the routines of its symbols: an lcov tracefile, or "
               "Cobertura's XML when FILE ends in .xml (a file, not -)"},
              takereport<&testargs::coverage>},
             {{"profile", '\0', "FILE", once,
               "write where the tests' T-states went, all of them together, by the lines of "
               "the program's listings (else by address) and the routines of its symbols, with "
               "the calls between them: a callgrind profile, which KCachegrind and "
               "callgrind_annotate read (a file, not -)"},
              takereport<&testargs::profile>},
             {{"listing", '\0', "FILE", repeatable,
               "the program's source lines for --coverage and --profile, from " +
                   listingformatlist() + ", read with each file's own"},
              takefiles<&testargs::listings>},
             {{"out", '\0', "DIR", once,
               "the folder where a failed picture check saves its difference and the screen "
               "found, made when missing (default: the current one)"},
              takefolder<&testargs::out>},
             {{"symbols", '\0', "FILE", repeatable,
               "the program's names, from a symbol file of " + symformatlist() +
                   ", read with each file's own"},
              takefiles<&testargs::symbolfiles>},
             {{"rom", 'r', "FILE", once,
               "the 16384-byte ROM; by default the one Fuse uses (as tavrik-run finds it)"},
              takefile<&testargs::rom>},
         }},
        {"Which tests run:",
         {
             {{"filter", '\0', "TEXT", once,
               "run the tests whose names hold TEXT, or match it as a shell glob where it has "
               "a *"},
              takefilter},
             {{"list", '\0', nullptr, once,
               "print each test's FILE:N and name, one a line, and run none"},
              setflag<&testargs::list>},
         }},
    };
    return table;
}

} // namespace

// The options are read first, through the rows of testoptions; then each operand becomes an entry
// of a->cases; the checks of options against each other come last, when all of them are known, so
// their order on the command line does not matter. After a failure *a holds whatever was stored up
// to then, and is not reset.
result readtestargs(int argc, char *argv[], testargs *a)
{
    cmdline c;
    // One return serves two outcomes: a failed r carries its message out, while help or version
    // returns a successful r. It must precede the operand check, or --help alone would be refused
    // for want of a CASES file.
    if (const result r = readcmdline(argc, argv, testoptions(), a, &c); !r || a->help || a->version)
        return r;
    if (c.operands.empty())
        return result::failed("which CASES file to run?");
    for (const char *file : c.operands) {
        // readoperand would accept an empty operand and give back an empty path, so it has to be
        // refused before that call.
        if (!*file)
            return result::failed("an empty name for a CASES file");
        casesarg arg;
        if (const result r = readoperand(file, &arg); !r)
            return r;
        // Operands are not merged: "a.toml:1 a.toml:3" makes two entries with the same path, in
        // the order given.
        a->cases.push_back(arg);
    }
    // Either report is enough: --listing with --profile alone passes, with --junit alone it fails.
    // --symbols has no such check.
    if (!a->listings.empty() && !a->coverage && !a->profile)
        return result::failed("--listing is for --coverage and --profile: the program's lines "
                              "they count");
    // A list runs no test, so writes nothing that a run writes.
    for (const auto &[given, option] : {std::make_pair(a->junit != nullptr, "--junit"),
                                        std::make_pair(a->coverage != nullptr, "--coverage"),
                                        std::make_pair(a->profile != nullptr, "--profile"),
                                        std::make_pair(a->out != nullptr, "--out")})
        if (a->list && given)
            return result::failed(std::string("--list runs no test, and writes nothing for ") +
                                  option);
    return {};
}

// The options' part comes from the table that parsing uses, but the texts around it are written by
// hand and must be kept in step with what the program does.
void testusage(std::FILE *out)
{
    std::fprintf(out,
                 "Usage: %s [OPTIONS] CASES[:N]...\n"
                 "Runs the tests of each CASES file (TOML), each from a fresh copy of its\n"
                 "snapshot, or of the machine its tape loaded, and reports them as TAP\n"
                 "version 13 on standard output, its last line their sum. CASES:N runs\n"
                 "its Nth test alone, unless a file of that whole name exists.\n\n",
                 progname());
    describe(out, testoptions());
    std::fputc('\n', out);
    // The text goes to paragraph as one string without line ends, unlike the usage above, which
    // carries its own. It spells out the exit statuses, so a change to those must be made here as
    // well.
    paragraph(out, "A test calls a routine, runs to an address or a halt, or runs frames, "
                   "with registers set, bytes poked, keys typed, ports read and routines "
                   "stubbed, the RAM it may write confined, then checks registers, memory, the "
                   "T-states, the screen's text and its picture, the ports written, the stack, "
                   "the border, the speaker and the calls a routine had. Addresses may be "
                   "names of the symbols, or NAME+N. The exit status is 0 when every test "
                   "passed, 1 when one failed, 2 when a file cannot be used (its message names "
                   "its line and column) or the report cannot be written; 2 wins over 1.");
}
