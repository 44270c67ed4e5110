// Every file system call of a run made to fail in turn, under strace: each fault is reported, and
// no file is lost.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// The file system calls a run makes, as Linux names them on x86_64
// (fstat and stat are newfstatat there).
const char fscalls[] =
    "openat,read,write,lseek,close,newfstatat,fchmod,fsync,renameat2,rename,unlink,link,linkat";

// One call of a clean run, as strace -y writes it: its name, the file
// descriptor it is made on (-1 when it names a path instead), and the file:
// the descriptor's, which strace -y gives as 3</path>, or the path named.
struct call {
    std::string name;
    int fd;
    std::string file;
};

std::vector<call> readtrace(const bytes &log)
{
    std::vector<call> calls;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos)
            continue;
        call c = {line.substr(0, paren), -1, ""};
        const std::size_t arg = paren + 1;
        if (std::isdigit(static_cast<unsigned char>(line[arg]))) {
            c.fd = std::atoi(line.c_str() + arg);
            const std::size_t open = line.find('<', arg);
            c.file = line.substr(open + 1, line.find('>', open) - open - 1);
        } else {
            const std::size_t quote = line.find('"', arg);
            c.file = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
        }
        calls.push_back(c);
    }
    return calls;
}

// The error a failing call gives: what a full disk gives a write, what a
// denied right gives an open, and an I/O error for every other call; its
// number, and its name for strace.
struct fault {
    int err;
    const char *name;
};

fault faultof(const std::string &call)
{
    return call == "openat"  ? fault{EACCES, "EACCES"}
           : call == "write" ? fault{ENOSPC, "ENOSPC"}
                             : fault{EIO, "EIO"};
}

// A run to fault: the files it starts from and the command.
struct scenario {
    const char *what;
    std::function<void(class Faults &)> setup;
    std::vector<std::string> command;
    std::string output; // what the run writes; every other file is an input
    bool probes;        // path-named stats are probes whose failure only means "no such file"
    bool atomic;        // a failed run leaves every file as it was, the output too
    // Whether the output of a failed run is what it reports: the message
    // that fits the failing call, given the file descriptor's file.
    std::function<void(const outcome &, const std::string &call, bool onoutput)> reported;
};

class Faults : public Folder {
  public:
    using Folder::put;

  protected:
    // Runs a scenario once cleanly, then once for every file system call
    // it makes, that call failing. Yields the number of faulted runs.
    int faultall(const scenario &s)
    {
        SCOPED_TRACE(s.what);
        reset(s);
        const auto before = tree();
        const fs::path log = root / "strace.log";
        std::vector<std::string> clean = {
            "-qq", "-e",         "signal=none", "-y",
            "-o",  log.string(), "-e",          std::string("trace=") + fscalls};
        clean.insert(clean.end(), s.command.begin(), s.command.end());
        const outcome first = exec(STRACE, clean);
        EXPECT_EQ(first.status, 0) << first.out << first.err;
        const auto done = tree();
        const std::vector<call> calls = readtrace(get(log));
        std::map<std::string, int> seen;
        int runs = 0;

        for (const call &c : calls) {
            const int n = ++seen[c.name];
            const fault f = faultof(c.name);
            SCOPED_TRACE(c.name + " number " + std::to_string(n) + " fails with " +
                         std::strerror(f.err));
            reset(s);
            const std::string inject =
                "inject=" + c.name + ":error=" + f.name + ":when=" + std::to_string(n);
            std::vector<std::string> args = {"-qq",       "-e", "signal=none",     "-o",
                                             "/dev/null", "-e", "trace=" + c.name, "-e",
                                             inject};
            args.insert(args.end(), s.command.begin(), s.command.end());
            const outcome o = exec(STRACE, args);
            ++runs;

            const auto after = tree();
            EXPECT_TRUE(o.status == 0 || o.status == 1) << "the run ended by a signal or an abort";
            for (const auto &[name, content] : before) {
                if (name != s.output) {
                    EXPECT_EQ(changed(after, name, content), "") << "an input changed";
                }
            }

            const bool stdstream = c.fd >= 0 && c.fd <= 2;
            const bool probe = c.fd < 0 && c.name == "newfstatat" && s.probes;
            // The C library asks fstat for a stream's buffer size only, and
            // takes one of its own when it gets no answer.
            const bool buffersize = c.fd > 2 && c.name == "newfstatat";
            if (!stdstream && !probe && !buffersize) {
                EXPECT_EQ(o.status, 1) << "a fault reported as success";
                const std::string tail = "/" + s.output;
                s.reported(o, c.name,
                           c.file.size() >= tail.size() &&
                               c.file.compare(c.file.size() - tail.size(), tail.size(), tail) == 0);
                if (s.atomic) {
                    EXPECT_EQ(differences(after, before), "")
                        << "a half-written file or a temporary one stays";
                }
            } else {
                // A fault beside the run's files: a report that does not
                // reach standard output may fail the run, but all is written.
                EXPECT_TRUE(o.status == 0 || (stdstream && o.status == 1 &&
                                              o.err.find("standard output") != std::string::npos))
                    << o.err;
                EXPECT_EQ(differences(after, done), "") << "not what a clean run leaves";
            }
        }
        return runs;
    }

  private:
    // The names of the entries that differ between two trees, or "".
    static std::string differences(const std::map<std::string, bytes> &a,
                                   const std::map<std::string, bytes> &b)
    {
        std::string names;
        for (const auto &[name, content] : a)
            if (!b.count(name) || b.at(name) != content)
                names += name + " ";
        for (const auto &[name, content] : b)
            if (!a.count(name))
                names += name + " (gone) ";
        return names;
    }

    static std::string changed(const std::map<std::string, bytes> &t, const std::string &name,
                               const bytes &content)
    {
        return !t.count(name) ? name + " is gone" : t.at(name) != content ? name : "";
    }

    void reset(const scenario &s)
    {
        fs::remove_all(work);
        fs::create_directory(work);
        s.setup(*this);
    }
};

// What tavrik prints last when it fails: the message of the failing file.
void tavrikreported(const outcome &o, const std::string &call, bool onoutput)
{
    const std::string want = call == "openat" ? "\nError in opening/creating files."
                             : onoutput       ? "\nError in writing the output file."
                                              : "\nError in reading files.";
    EXPECT_GE(o.out.size(), want.size());
    EXPECT_EQ(o.out.substr(o.out.size() - std::min(o.out.size(), want.size())), want) << o.out;
    EXPECT_EQ(o.out.find("Done!"), std::string::npos);
}

// What tavrik-template writes when it fails: one line on standard error,
// with the reason the system gave, and nothing on standard output.
void templatereported(const outcome &o, const std::string &call, bool)
{
    const std::string reason = std::string(std::strerror(faultof(call).err)) + "\n";
    EXPECT_EQ(o.err.rfind("tavrik-template: ", 0), 0u) << o.err;
    EXPECT_GE(o.err.size(), reason.size());
    EXPECT_EQ(o.err.substr(o.err.size() - std::min(o.err.size(), reason.size())), reason) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST_F(Faults, TavrikLosesNothingWhateverCallFails)
{
    const scenario runs[] = {
        {"a 1 KiB object",
         [](Faults &f) {
             f.put("image.sna", pattern(snalen));
             f.put("prog.bin", pattern(1024, 5));
         },
         {TAVRIK_PATH, "prog.bin", "32768"},
         "prog.sna",
         true,
         false,
         tavrikreported},
        {"an object of several lay-in blocks",
         [](Faults &f) {
             f.put("image.sna", pattern(snalen));
             f.put("big.bin", pattern(3 * 1024 * 1024 + 1000, 9));
         },
         {TAVRIK_PATH, "big.bin", "32768"},
         "big.sna",
         true,
         false,
         tavrikreported},
    };
    int total = 0;
    for (const auto &s : runs)
        total += faultall(s);
    std::cout << "tavrik: " << total << " runs, each with one failing system call: none lost\n";
}

TEST_F(Faults, TavrikTemplateLeavesNoHalfTemplate)
{
    const scenario runs[] = {
        {"a booted template",
         [](Faults &) {},
         {TEMPLATE_PATH, "--rom", OPENSE_ROM},
         "image.sna",
         false,
         true,
         templatereported},
        {"a booted template with --force over a saved one",
         [](Faults &f) { f.put("image.sna", pattern(snalen, 3)); },
         {TEMPLATE_PATH, "--force", "--rom", OPENSE_ROM},
         "image.sna",
         false,
         true,
         templatereported},
    };
    int total = 0;
    for (const auto &s : runs)
        total += faultall(s);
    std::cout << "tavrik-template: " << total
              << " runs, each with one failing system call: none lost\n";
}

} // namespace
