// tavrik-test: runs the test cases of TOML files on a 48K Spectrum, and reports them as TAP and
// JUnit.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "callgrind.h"
#include "cases.h"
#include "cmdline.h"
#include "coverage.h"
#include "listings.h"
#include "messages.h"
#include "observer.h"
#include "outfiles.h"
#include "profile.h"
#include "profiler.h"
#include "report.h"
#include "reports.h"
#include "romfile.h"
#include "routines.h"
#include "runcase.h"
#include "samefile.h"
#include "savefile.h"
#include "select.h"
#include "sna.h"
#include "symbols.h"
#include "tally.h"
#include "testargs.h"
#include "writefail.h"

namespace {

// The exit statuses: every test passed, one failed, a file could not be
// used or the report not written (which wins over a failure).
constexpr int passed = 0, failedtest = 1, unusable = 2;

int refuse(const result &r)
{
    fail(r);
    return unusable;
}

int refuse(const std::string &what, const std::string &why)
{
    return refuse(result::failed(why, what));
}

// Standard output, which carries the TAP, each line sent as it is made. A
// reader that goes away (tavrik-test ... | head) ends the TAP quietly, and
// the run goes on to its report and its status; any other failure to write
// there is kept, to be told once the run is over.
class tapstream {
  public:
    void write(const std::string &text)
    {
        if (gone || err)
            return;
        if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0)
            return;
        if (errno == EPIPE)
            gone = true;
        else
            err = errno;
    }

    // The status the run ends with, given the tests': unusable, with the
    // message, when the TAP could not be written.
    int status(int tests) const
    {
        if (!err)
            return tests;
        fail("standard output", std::strerror(err));
        return unusable;
    }

  private:
    bool gone = false;
    int err = 0;
};

// The memory a file's program runs in, as its first snapshot loads it, or
// else its first tape: what the coverage reads its conditional
// instructions from.
void loadedmemory(const casefile &f, const testbench &b, unsigned char *mem)
{
    std::copy(b.rom, b.rom + romlen, mem);
    if (!f.snapshots.empty()) {
        const unsigned char *ram = snapshotram(f.snapshots[0].snap);
        std::copy(ram, ram + imglen, mem + imgaddr);
        return;
    }
    std::fill(mem + imgaddr, mem + memlen, 0);
    for (const testbench::loaded &l : b.loads) // a file of tapes alone: the first loaded
        if (l.state) {
            std::copy(l.state->mem + imgaddr, l.state->mem + memlen, mem + imgaddr);
            return;
        }
}

// The command as the profile names the run: the program and its cases files.
std::string testcommand(const testargs &a)
{
    std::string command = "tavrik-test";
    for (const casesarg &file : a.cases)
        command += " " + file.path + (file.test ? ":" + file.number : "");
    return command;
}

// Saves text as name, as a report is saved; false, with the message, when it cannot be.
bool savereport(const char *name, const std::string &text)
{
    std::string warning;
    if (const result r = savefile(name, reinterpret_cast<const unsigned char *>(text.data()),
                                  text.size(), true, &warning);
        !r) {
        fail(name, r.why());
        return false;
    }
    if (!warning.empty())
        warn(warning);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    setprogname("tavrik-test");
    stdoutsaves(false);
    filesizefails();
    pipesfail();

    testargs a;
    if (const result r = readtestargs(argc, argv, &a); !r) {
        complain(r);
        return unusable;
    }
    if (a.help || a.version)
        return helporversion(a.help, testusage, TAVRIK_VERSION);

    // Before any work: the pictures' folder, made when missing, and the
    // report's places.
    picturefolder folder;
    if (const result r = folder.make(a.out); !r)
        return refuse(r);
    for (const testfile &f : testfiles)
        if (const char *file = a.*f.name)
            if (const result r = cansave(file, true); !r)
                return refuse(r);

    // A list runs nothing, and needs no ROM.
    static testbench bench;
    std::string rompath;
    if (const result r =
            a.list ? result() : takerom(a.rom, std::getenv("HOME"), bench.rom, &rompath);
        !r)
        return refuse(r);
    symboltable given;
    for (const char *file : a.symbolfiles)
        if (const result r = given.read(file); !r)
            return refuse("--symbols", r.message());
    listings givenlistings;
    for (const char *file : a.listings)
        if (const result r = givenlistings.read(file); !r)
            return refuse("--listing", r.message());

    // Every file read and checked whole first, and the tests that run
    // chosen, for the plan counts them, and a test's line for each file
    // that cannot be used.
    std::vector<casefile> files(a.cases.size());
    std::vector<fileresults> results(a.cases.size());
    std::vector<std::vector<std::size_t>> chosen(a.cases.size());
    unsigned long planned = 0;
    bool usable = false, spoilt = false, allusable = true;
    for (std::size_t i = 0; i < a.cases.size(); ++i) {
        const casesarg &arg = a.cases[i];
        results[i].path = arg.path;
        result r = readcasefile(arg.path.c_str(), given, givenlistings, &files[i]);
        if (r)
            r = choosetests(files[i], arg, a.filter, &chosen[i]);
        if (!r) {
            fail(r);
            results[i].unusable = r.message();
            files[i].tests.clear(); // those read before the fault, which never run
            chosen[i].clear();
            spoilt = true;
            allusable = false;
            ++planned;
            continue;
        }
        planned += chosen[i].size();
        usable = true;
    }
    if (planned == 0) // every file has a test: only a filter leaves none to run
        return refuse("--filter", std::string("no test's name ") +
                                      (std::strchr(a.filter, '*') ? "matches" : "holds") + " '" +
                                      a.filter + "'");
    tapstream tap; // or the list, which takes its place
    if (a.list) {
        for (std::size_t i = 0; i < files.size(); ++i)
            for (const std::size_t j : chosen[i])
                tap.write(listline(a.cases[i].path, j + 1, files[i].tests[j].name));
        return tap.status(spoilt ? unusable : passed);
    }

    // No file the run writes is one it reads, as given or as the cases
    // files name them: the report is refused, and each test's pictures
    // take names clear of every one.
    filesread reads;
    std::vector<const char *> written;
    std::vector<std::vector<std::string>> stems;
    if (const result r = runreads(rompath, a.symbolfiles, a.listings, files, &reads); !r)
        return refuse(r);
    if (const result r = claimfiles(a, reads, &written); !r)
        return refuse(r);
    if (const result r = picturestems(files, folder.name(), reads, written, &stems); !r)
        return refuse(r);

    if (!bench.zx)
        return refuse("", "not enough memory");
    folder.keep(); // the run goes on
    tap.write(tapplan(planned));
    pictureout pictures;
    unsigned long n = 0;
    bool anyfailed = false;
    // The coverage: what each file's tests executed, told through its own
    // listings and names, all files' added up; the profile: each file's
    // costs, by its own listings and routines, an object of its own.
    std::optional<tally> executed; // made for --coverage alone: its counts are 2 MiB
    static unsigned char loaded[memlen];
    coverage covered;
    callgrind profiled(std::string("tavrik-test ") + TAVRIK_VERSION, testcommand(a));
    profiler profiling;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!results[i].unusable.empty()) {
            tap.write(tapunusable(++n, results[i]));
            continue;
        }
        startfile(&bench, files[i]);
        observers watching;
        if (a.coverage) {
            executed.emplace();
            watching.add(&*executed);
        }
        std::optional<routinemap> routines;
        std::optional<profile> kept;
        if (a.profile) {
            routines.emplace(&files[i].symbols);
            kept.emplace(*routines);
            bench.profiling = &profiling;
            bench.profiled = &*kept;
            watching.add(&profiling);
        }
        if (!watching.empty())
            bench.zx.observe(watching.one());
        for (const std::size_t j : chosen[i]) {
            const testcase &c = files[i].tests[j];
            pictures.stem = stems[i][j];
            const auto began = std::chrono::steady_clock::now();
            testresult r = runcase(&bench, files[i], c, &pictures);
            r.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            anyfailed = anyfailed || !r.passed;
            tap.write(tapresult(++n, r));
            results[i].results.push_back(r);
        }
        bench.zx.observe(nullptr);
        if (a.coverage) {
            loadedmemory(files[i], bench, loaded);
            covered.add(*executed, files[i].listed, files[i].symbols, loaded);
        }
        if (a.profile) {
            profiled.add(files[i].path, *kept, *routines, files[i].listed);
            bench.profiling = nullptr;
            bench.profiled = nullptr;
        }
    }
    tap.write(tapsummary(results));
    if (!pictures.saved) {
        fail(pictures.saved);
        spoilt = true;
    }

    // The JUnit report once every file has run, unless none could, of the
    // files that ran a test or could not be used; the coverage and the
    // profile only when every file could, for they count them all.
    std::vector<fileresults> reported;
    for (const fileresults &f : results)
        if (!f.unusable.empty() || !f.results.empty())
            reported.push_back(f);
    if (a.junit && usable && !savereport(a.junit, junitxml(reported)))
        spoilt = true;
    if (a.coverage && allusable && !savereport(a.coverage, coveragereport(covered, a.coverage)))
        spoilt = true;
    if (a.profile && allusable && !savereport(a.profile, profiled.text()))
        spoilt = true;
    return tap.status(spoilt ? unusable : anyfailed ? failedtest : passed);
}
