// tavrik-test: runs the test cases of TOML files on a 48K Spectrum, and reports them as TAP and
// JUnit.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases.h"
#include "cmdline.h"
#include "messages.h"
#include "outfiles.h"
#include "report.h"
#include "romfile.h"
#include "runcase.h"
#include "samefile.h"
#include "savefile.h"
#include "symbols.h"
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

} // namespace

int main(int argc, char *argv[])
{
    setprogname("tavrik-test");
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
    std::string folder;
    if (const result r = picturefolder(a.out, &folder); !r)
        return refuse(r);
    for (const testfile &f : testfiles)
        if (const char *file = a.*f.name)
            if (const result r = cansave(file, true); !r)
                return refuse(r);

    static testbench bench;
    std::string rompath;
    if (const result r = takerom(a.rom, std::getenv("HOME"), bench.rom, &rompath); !r)
        return refuse(r);
    symboltable given;
    for (const char *file : a.symbolfiles)
        if (const result r = given.read(file); !r)
            return refuse("--symbols", r.message());

    // Every file read and checked whole first, for the plan counts their
    // tests, and a test's line for each file that cannot be used.
    std::vector<casefile> files(a.cases.size());
    std::vector<fileresults> results(a.cases.size());
    unsigned long planned = 0;
    bool usable = false, spoilt = false;
    for (std::size_t i = 0; i < a.cases.size(); ++i) {
        results[i].path = a.cases[i];
        if (const result r = readcasefile(a.cases[i], given, &files[i]); !r) {
            fail(r);
            results[i].unusable = r.message();
            files[i].tests.clear(); // those read before the fault, which never run
            spoilt = true;
            ++planned;
            continue;
        }
        planned += files[i].tests.size();
        usable = true;
    }

    // No file the run writes is one it reads, as given or as the cases
    // files name them: the report is refused, and each test's pictures
    // take names clear of every one.
    filesread reads;
    std::vector<const char *> written;
    std::vector<std::vector<std::string>> stems;
    if (const result r = runreads(rompath, a.symbolfiles, files, &reads); !r)
        return refuse(r);
    if (const result r = claimfiles(a, reads, &written); !r)
        return refuse(r);
    if (const result r = picturestems(files, folder, reads, written, &stems); !r)
        return refuse(r);

    if (!bench.zx)
        return refuse("", "not enough memory");
    tapstream tap;
    tap.write(tapplan(planned));
    pictureout pictures;
    unsigned long n = 0;
    bool anyfailed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!results[i].unusable.empty()) {
            tap.write(tapunusable(++n, results[i]));
            continue;
        }
        for (std::size_t j = 0; j < files[i].tests.size(); ++j) {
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
    }
    tap.write(tapsummary(results));
    if (!pictures.saved) {
        fail(pictures.saved);
        spoilt = true;
    }

    // The JUnit report once every file has run, unless none could.
    if (a.junit && usable) {
        const std::string xml = junitxml(results);
        std::string warning;
        if (const result r = savefile(a.junit, reinterpret_cast<const unsigned char *>(xml.data()),
                                      xml.size(), true, &warning);
            !r) {
            fail(a.junit, r.why());
            spoilt = true;
        } else if (!warning.empty()) {
            warn(warning);
        }
    }
    return tap.status(spoilt ? unusable : anyfailed ? failedtest : passed);
}
