// A fresh folder to run the built programs in, and the bytes they leave there.
#ifndef TAVRIK_TESTS_HARNESS_H
#define TAVRIK_TESTS_HARNESS_H

#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linkbytes.h"
#include "sna.h" // snalen, a 48K SNA file, and headlen, its header

namespace fs = std::filesystem;

// Bytes that tell every position apart from its neighbours'.
bytes pattern(std::size_t len, unsigned seed = 7);

// The name of case index of a table of command lines, for a parameterised
// test: its number, then the words of args in letters, digits and '_'.
std::string casename(std::size_t index, const std::vector<std::string> &args);

// The words of args as a shell would show them, for a test's trace.
std::string typed(const std::vector<std::string> &args);

// The first line of text over 79 columns (of UTF-8 characters), or "".
std::string longline(const std::string &text);

struct outcome {
    std::string out, err;
    int status; // the exit status, or -1 when the program did not exit
};

// True when the command under test is a Windows build, run under Wine:
// TAVRIK_WINDOWS_EXE names it. Its messages end their lines with CR LF;
// run() checks that every line end is one and hands each on as "\n", so
// that the expected texts hold on both systems.
bool onwindows();

// A pseudo-terminal to give a command as its standard output: fd is the end
// the command writes to, which is a terminal; what it shows is read at the
// other. Both close when it goes.
class terminal {
  public:
    terminal();
    ~terminal();
    terminal(const terminal &) = delete;
    terminal &operator=(const terminal &) = delete;

    int fd = -1; // -1 when no terminal could be made

    // What the terminal has shown, line ends CR LF as a terminal makes
    // them, once want bytes have come or nothing has for a second.
    std::string shown(std::size_t want);

    // Closes the other end, as when its window is closed: every write to fd then fails.
    void hangup();

  private:
    int master = -1;
};

class Folder : public ::testing::Test {
  protected:
    fs::path root, work; // work is the current folder of every run

    void SetUp() override;
    void TearDown() override;

    void put(const fs::path &name, const bytes &b);
    bytes get(const fs::path &name);

    // Every entry below the work folder: the bytes of each regular file, the
    // target of each link, and the folders, so that a run's traces show in full.
    std::map<std::string, bytes> tree();

    // Runs the command under test in the work folder with no standard input. A nonzero fsize
    // is a file-size limit, which the command meets as a user's shell sets
    // it: a write past it raises SIGXFSZ (ignored only under Wine).
    outcome run(const std::vector<std::string> &args, rlim_t fsize = 0);

    // Runs any program the same way.
    outcome exec(const std::string &program, const std::vector<std::string> &args,
                 rlim_t fsize = 0);

  private:
    bool wineready();
};

#endif
