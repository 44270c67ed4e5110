// Every file system call of a run failed in turn under strace: each fault reported, no file lost.
#include <algorithm>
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
// the descriptor's, which strace -y gives as 3</path>, or the path named;
// what it yields (a descriptor, 0, or -1 for an error), and the whole line.
struct call {
    std::string name;
    int fd;
    std::string file;
    long result;
    std::string line;
};

std::vector<call> readtrace(const bytes &log)
{
    std::vector<call> calls;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos)
            continue;
        call c = {line.substr(0, paren), -1, "", 0, line};
        const std::size_t arg = paren + 1;
        if (std::isdigit(static_cast<unsigned char>(line[arg]))) {
            c.fd = std::atoi(line.c_str() + arg);
            const std::size_t open = line.find('<', arg);
            c.file = line.substr(open + 1, line.find('>', open) - open - 1);
        } else {
            const std::size_t quote = line.find('"', arg);
            c.file = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
        }
        const std::size_t result = line.rfind(" = ");
        if (result != std::string::npos)
            c.result = std::atol(line.c_str() + result + 3);
        calls.push_back(c);
    }
    return calls;
}

// An error a call is made to fail with: its number and its name for strace,
// and where the run takes another way after it, and must then succeed: at
// every such call (""), at one whose traced line holds recovers, or never
// (null).
struct fault {
    int err;
    const char *name;
    const char *recovers;
};

// The errors each call is tried with: those of a fault (a denied right, a
// full disk, an I/O error), and those of a file system that lacks what a
// run would use: no unnamed files (EOPNOTSUPP for O_TMPFILE), no no-replace
// rename (EINVAL), no hard links (EPERM); and a name that another process
// made where the file is linked in (EEXIST). A temporary name that cannot
// be removed is left with a warning.
std::vector<fault> faultsof(const std::string &call)
{
    if (call == "openat")
        return {{EACCES, "EACCES", nullptr}, {EOPNOTSUPP, "EOPNOTSUPP", "O_TMPFILE"}};
    if (call == "write")
        return {{ENOSPC, "ENOSPC", nullptr}, {EIO, "EIO", nullptr}};
    if (call == "renameat2")
        return {{EINVAL, "EINVAL", ""}, {EIO, "EIO", nullptr}};
    if (call == "link")
        return {{EPERM, "EPERM", ""}, {EIO, "EIO", nullptr}};
    if (call == "linkat") // and a name taken meanwhile: a temporary one is drawn anew
        return {{EPERM, "EPERM", ""}, {EIO, "EIO", nullptr}, {EEXIST, "EEXIST", ".tavrik-"}};
    if (call == "unlink")
        return {{EIO, "EIO", ""}};
    if (call == "close") // an unnamed file is closed once linked in, or to discard it
        return {{EIO, "EIO", "(deleted)"}};
    return {{EIO, "EIO", nullptr}};
}

// What a file system lacks in a scenario, every run of it: the call fails
// with the error, at each call of that name, or (when match is given) at the
// first whose traced line holds match.
struct lack {
    const char *call, *err, *match;
};

// A file system without unnamed files: O_TMPFILE is what it lacks first.
const lack nounnamed = {"openat", "EOPNOTSUPP", "O_TMPFILE"};

// A call of the dynamic loader, which opens the shared libraries of
// tavrik-template and tavrik-run before the command itself starts: on the
// cache of where they are, or on a library (libNAME.so, or .so.VERSION).
bool loaders(const call &c)
{
    const std::string name = c.file.substr(c.file.rfind('/') + 1);
    const std::size_t so = name.find(".so");
    return c.file == "/etc/ld.so.cache" || (name.rfind("lib", 0) == 0 && so != std::string::npos &&
                                            (so + 3 == name.size() || name[so + 3] == '.'));
}

// A call of a library reading its own settings as it starts, beside the
// run's files: libgcrypt (which libspectrum starts, for the .z80 and .szx)
// asks the kernel whether FIPS mode is on and reads the features it is
// told not to use. Its failure is the library's to take, as the loader's
// is (libgcrypt goes on without them, but stops the program when the
// kernel's answer cannot be read).
bool librarysettings(const call &c)
{
    return c.file.rfind("/proc/sys/crypto/", 0) == 0 || c.file.rfind("/etc/gcrypt/", 0) == 0;
}

// The calls that put a written file in place under its name.
bool placing(const std::string &call)
{
    return call == "link" || call == "linkat" || call == "rename" || call == "renameat2";
}

// A run to fault: the files it starts from and the command.
struct scenario {
    const char *what;
    std::function<void(class Faults &)> setup;
    std::vector<std::string> command;
    std::vector<std::string> outputs; // what the run writes; every other file is an input
    // Path-named stats are probes: whose failure means "no such file", or
    // stops the run with its report before it writes anything.
    bool probes;
    bool atomic; // a failed run leaves every file as it was, the output too
    // Whether the output of a failed run is what it reports: the message
    // that fits the failing call and its error, given the file descriptor's file.
    std::function<void(const outcome &, const std::string &call, int err, bool onoutput)> reported;
    std::vector<lack> lacks; // what the file system lacks, in the clean run too

    bool writes(const std::string &name) const
    {
        return std::find(outputs.begin(), outputs.end(), name) != outputs.end();
    }

    bool replaces() const // given --force
    {
        return std::find(command.begin(), command.end(), "--force") != command.end();
    }
};

// The order in which a clean run writes a file whole: every write of it, out
// of the C library's buffer too, before its fsync, and the call that puts
// it in place after that. "" when so, else what comes out of turn.
std::string outoforder(const std::vector<call> &calls)
{
    std::string wrong;
    std::size_t synced = calls.size(); // the last fsync so far
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const call &c = calls[i];
        if (c.name == "fsync") {
            bool written = false;
            for (std::size_t j = i;
                 j-- > 0 && !(calls[j].name == "openat" && calls[j].result == c.fd);)
                written = written || (calls[j].name == "write" && calls[j].fd == c.fd);
            if (!written)
                wrong += "an fsync with no write before it; ";
            for (std::size_t j = i + 1;
                 j < calls.size() && !(calls[j].name == "close" && calls[j].fd == c.fd); ++j)
                if (calls[j].name == "write" && calls[j].fd == c.fd)
                    wrong += "a write after the fsync: " + calls[j].line + "; ";
            synced = i;
        }
        if (placing(c.name) && c.result == 0 && synced == calls.size())
            wrong += "put in place before any fsync: " + c.line + "; ";
    }
    return wrong;
}

class Faults : public Folder {
  public:
    using Folder::put;

    // Faults every scenario of one command, and says how many runs that made.
    template <std::size_t n> void sweep(const char *command, const scenario (&runs)[n])
    {
        int total = 0;
        for (const auto &s : runs)
            total += faultall(s);
        std::cout << command << ": " << total
                  << " runs, each with one failing system call: none lost\n";
    }

  protected:
    // Runs a scenario once cleanly, then once for every file system call
    // it makes and every error of faultsof, that call failing with it (on
    // top of what the file system lacks). Yields the number of faulted runs.
    int faultall(const scenario &s)
    {
        SCOPED_TRACE(s.what);
        const fs::path log = root / "strace.log";
        const auto trace = [&](const std::string &calls, const std::vector<std::string> &inject,
                               const std::string &to) {
            std::vector<std::string> args = {"-qq", "-e", "signal=none", "-y",
                                             "-o",  to,   "-e",          "trace=" + calls};
            for (const std::string &i : inject) {
                args.push_back("-e");
                args.push_back(i);
            }
            args.insert(args.end(), s.command.begin(), s.command.end());
            return exec(STRACE, args);
        };

        // What the file system lacks, at the calls where a plain run meets it.
        std::vector<std::string> lacking;
        std::string lackcalls; // their names, each after a comma
        if (!s.lacks.empty()) {
            reset(s);
            trace(fscalls, {}, log.string());
            const std::vector<call> plain = readtrace(get(log));
            for (const lack &l : s.lacks) {
                std::string when;
                int n = 0;
                for (const call &c : plain)
                    if (c.name == l.call && ++n && when.empty() && l.match &&
                        c.line.find(l.match) != std::string::npos)
                        when = ":when=" + std::to_string(n);
                EXPECT_TRUE(!l.match || !when.empty()) << "no " << l.call << " with " << l.match;
                lacking.push_back(std::string("inject=") + l.call + ":error=" + l.err + when);
                lackcalls += std::string(",") + l.call;
            }
        }

        reset(s);
        const auto before = tree();
        const outcome first = trace(fscalls, lacking, log.string());
        EXPECT_EQ(first.status, 0) << first.out << first.err;
        EXPECT_EQ(first.err, "");
        const auto done = tree();
        const std::vector<call> calls = readtrace(get(log));
        if (s.atomic) {
            EXPECT_EQ(outoforder(calls), "");
        }
        // Once the last call has put the outputs in place, they stand whole.
        std::size_t placed = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (placing(calls[i].name) && calls[i].result == 0)
                placed = i;
        // The loader's calls come first. A fault there is the loader's to
        // report: the command never starts, and touches no file.
        std::size_t started = 0;
        while (started < calls.size() && loaders(calls[started]))
            ++started;
        std::map<std::string, int> seen;
        int runs = 0;

        for (std::size_t i = 0; i < calls.size(); ++i) {
            const call &c = calls[i];
            const int n = ++seen[c.name];
            if (i < started || librarysettings(c))
                continue;
            if ((lackcalls + ",").find("," + c.name + ",") != std::string::npos)
                continue; // what the file system lacks fails there already
            for (const fault &f : faultsof(c.name)) {
                SCOPED_TRACE(c.name + " number " + std::to_string(n) + " fails with " +
                             std::strerror(f.err));
                reset(s);
                std::vector<std::string> inject = lacking;
                inject.push_back("inject=" + c.name + ":error=" + f.name +
                                 ":when=" + std::to_string(n));
                const outcome o = trace(c.name + lackcalls, inject, "/dev/null");
                ++runs;
                const auto after = tree();
                EXPECT_TRUE(o.status == 0 || o.status == 1)
                    << "the run ended by a signal or an abort";
                for (const auto &[name, content] : before) {
                    if (!s.writes(name)) {
                        EXPECT_EQ(changed(after, name, content), "") << "an input changed";
                    }
                }
                // A run that succeeds leaves no name but those of a clean run:
                // no temporary name, whatever it warns of.
                if (o.status == 0) {
                    EXPECT_EQ(added(after, done), "") << "left after exit 0";
                }

                const bool stdstream = c.fd >= 0 && c.fd <= 2;
                const bool probe = c.fd < 0 && c.name == "newfstatat" && s.probes;
                // The C library asks fstat for a stream's buffer size only, and
                // takes one of its own when it gets no answer.
                const bool buffersize = c.fd > 2 && c.name == "newfstatat";
                // Another way is taken, or the output stands already. A name
                // found standing where the file is linked in is one that
                // --force replaces.
                const bool recovers =
                    (f.recovers && c.line.find(f.recovers) != std::string::npos) ||
                    (f.err == EEXIST && s.replaces()) || i > placed;
                if (probe && o.status == 1 && s.atomic) {
                    s.reported(o, c.name, f.err, false);
                    EXPECT_EQ(differences(after, before), "") << "a file stays";
                } else if (stdstream || probe || buffersize) {
                    // A fault beside the run's files: all is written, but for
                    // a report that does not reach standard output, which
                    // fails the run and, where a failed run leaves every file
                    // as it was, undoes the saves.
                    const bool unreported = stdstream && o.status == 1 &&
                                            o.err.find("standard output") != std::string::npos;
                    EXPECT_TRUE(o.status == 0 || unreported) << o.err;
                    if (unreported && s.atomic) {
                        EXPECT_EQ(differences(after, before), "") << "a file stays";
                    } else {
                        EXPECT_EQ(differences(after, done), "") << "not what a clean run leaves";
                    }
                } else if (recovers) {
                    EXPECT_EQ(o.status, 0) << o.err;
                    EXPECT_EQ(differences(after, done), "") << "not what a clean run leaves";
                } else {
                    EXPECT_EQ(o.status, 1) << "a fault reported as success";
                    const std::size_t slash = c.file.rfind('/');
                    s.reported(o, c.name, f.err,
                               slash != std::string::npos && s.writes(c.file.substr(slash + 1)));
                    if (s.atomic) {
                        EXPECT_EQ(differences(after, before), "")
                            << "a half-written file or a temporary one stays";
                    }
                }
            }
        }
        return runs;
    }

  private:
    // The names of the entries of a that b lacks, or "".
    static std::string added(const std::map<std::string, bytes> &a,
                             const std::map<std::string, bytes> &b)
    {
        std::string names;
        for (const auto &[name, content] : a)
            if (!b.count(name))
                names += name + " ";
        return names;
    }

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
void tavrikreported(const outcome &o, const std::string &call, int, bool onoutput)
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
void templatereported(const outcome &o, const std::string &, int err, bool)
{
    const std::string reason = std::string(std::strerror(err)) + "\n";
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
         {"prog.sna"},
         true,
         false,
         tavrikreported,
         {}},
        {"an object of several lay-in blocks",
         [](Faults &f) {
             f.put("image.sna", pattern(snalen));
             f.put("big.bin", pattern(3 * 1024 * 1024 + 1000, 9));
         },
         {TAVRIK_PATH, "big.bin", "32768"},
         {"big.sna"},
         true,
         false,
         tavrikreported,
         {}},
    };
    sweep("tavrik", runs);
}

TEST_F(Faults, TavrikTemplateLeavesNoHalfTemplate)
{
    const scenario runs[] = {
        {"a booted template",
         [](Faults &) {},
         {TEMPLATE_PATH, "--rom", OPENSE_ROM},
         {"image.sna"},
         false,
         true,
         templatereported,
         {}},
        {"a booted template with --force over a saved one",
         [](Faults &f) { f.put("image.sna", pattern(snalen, 3)); },
         {TEMPLATE_PATH, "--force", "--rom", OPENSE_ROM},
         {"image.sna"},
         false,
         true,
         templatereported,
         {}},
        {"a bare template on a file system without unnamed files or the no-replace rename",
         [](Faults &) {},
         {TEMPLATE_PATH, "--bare", "--start", "32768"},
         {"image.sna"},
         false,
         true,
         templatereported,
         {nounnamed, {"renameat2", "EINVAL", nullptr}}},
        {"a bare template on a file system without hard links either",
         [](Faults &) {},
         {TEMPLATE_PATH, "--bare", "--start", "32768"},
         {"image.sna"},
         false,
         true,
         templatereported,
         {nounnamed, {"renameat2", "EINVAL", nullptr}, {"link", "EPERM", nullptr}}},
        {"a bare template on a file system with unnamed files but without hard links",
         [](Faults &) {},
         {TEMPLATE_PATH, "--bare", "--start", "32768"},
         {"image.sna"},
         false,
         true,
         templatereported,
         {{"linkat", "EPERM", nullptr}}},
    };
    sweep("tavrik-template", runs);
}

// What tavrik-run writes when it fails: one line on standard error, the
// file's name and the system's reason, and nothing of the run's report on
// standard output, which comes only after its files.
void runreported(const outcome &o, const std::string &, int err, bool)
{
    const std::string reason = std::string(": ") + std::strerror(err) + "\n";
    EXPECT_EQ(o.err.rfind("tavrik-run: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_TRUE(o.err.size() >= reason.size() &&
                o.err.compare(o.err.size() - reason.size(), reason.size(), reason) == 0)
        << o.err;
    EXPECT_EQ(o.out, "");
}

TEST_F(Faults, TavrikRunWritesItsFilesWholeOrNotAtAll)
{
    // BASIC at its start-up screen, to type into, as a booted template has it.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", OPENSE_ROM, "basic.sna"}).status, 0);
    const bytes basic = get("basic.sna");
    const auto setup = [&](Faults &f) { f.put("basic.sna", basic); };
    ASSERT_EQ(
        exec(RUN_PATH, {"--rom", OPENSE_ROM, "-n", "0", "--save", "basic.szx", "basic.sna"}).status,
        0);
    const bytes szx = get("basic.szx");
    const std::vector<std::string> run = {RUN_PATH,     "--rom", OPENSE_ROM, "--type",
                                          "print 1\\n", "-t",    "basic.sna"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), run.begin(), run.end());
        return args;
    };
    const scenario runs[] = {
        {"a typed run's screen as a PNG",
         setup,
         with({"--png", "shot.png"}),
         {"shot.png"},
         false,
         true,
         runreported,
         {}},
        {"a typed run's machine saved",
         setup,
         with({"--save", "saved.sna"}),
         {"saved.sna"},
         false,
         true,
         runreported,
         {}},
        {"a .szx read, and the machine saved as one",
         [&](Faults &f) { f.put("basic.szx", szx); },
         {RUN_PATH, "--rom", OPENSE_ROM, "--type", "print 1\\n", "-t", "--save", "saved.szx",
          "basic.szx"},
         {"saved.szx"},
         false,
         true,
         runreported,
         {}},
        {"a PNG on a file system without unnamed files or the no-replace rename",
         setup,
         with({"--png", "shot.png"}),
         {"shot.png"},
         false,
         true,
         runreported,
         {nounnamed, {"renameat2", "EINVAL", nullptr}}},
        {"a frame's trace",
         setup,
         {RUN_PATH, "--rom", OPENSE_ROM, "-n", "1", "--trace", "trace.txt", "basic.sna"},
         {"trace.txt"},
         false,
         true,
         runreported,
         {}},
        // Saved all or none: the files replaced are put back, the new removed.
        {"a typed run's sound and screen with --force over saved ones, its new moving picture, "
         "machine and profile",
         [&](Faults &f) {
             setup(f);
             f.put("sound.wav", pattern(3000, 1));
             f.put("shot.png", pattern(5000, 3));
         },
         with({"--force", "--wav", "sound.wav", "--gif", "run.gif", "--png", "shot.png", "--save",
               "s.sna", "--profile", "run.out"}),
         {"sound.wav", "run.gif", "shot.png", "s.sna", "run.out"},
         true,
         true,
         runreported,
         {}},
        {"a WAV with --force over a saved one on a file system without unnamed files",
         [&](Faults &f) {
             setup(f);
             f.put("sound.wav", pattern(3000, 1));
         },
         with({"--force", "--wav", "sound.wav"}),
         {"sound.wav"},
         false,
         true,
         runreported,
         {nounnamed}},
        {"a GIF on a file system without unnamed files or the no-replace rename",
         setup,
         with({"--gif", "run.gif"}),
         {"run.gif"},
         false,
         true,
         runreported,
         {nounnamed, {"renameat2", "EINVAL", nullptr}}},
        {"a PNG with --force over a saved one",
         [&](Faults &f) {
             setup(f);
             f.put("shot.png", pattern(5000, 3));
         },
         with({"--force", "--png", "shot.png"}),
         {"shot.png"},
         false,
         true,
         runreported,
         {}},
        {"a typed run's profile",
         setup,
         with({"--profile", "run.out"}),
         {"run.out"},
         false,
         true,
         runreported,
         {}},
    };
    sweep("tavrik-run", runs);
}

TEST_F(Faults, ARunEndedByASignalLeavesNoTemporaryName)
{
    // On a file system without unnamed files a file stands under a short
    // temporary name until it is saved: a signal that ends the run first
    // removes it. The first open of an unnamed file fails, as there.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--bare", "--start", "32768", "bare.sna"}).status, 0);
    put("g.gif", "a picture the user keeps");
    const std::vector<std::string> run = {RUN_PATH, "--force", "-n",      "1000000",
                                          "--gif",  "g.gif",   "bare.sna"};
    const std::vector<std::string> clean = {
        "-qq", "-o",    (root / "clean.log").string(), "-e",      "trace=openat", RUN_PATH, "-n",
        "0",   "--gif", (root / "clean.gif").string(), "bare.sna"};
    ASSERT_EQ(exec(STRACE, clean).status, 0);
    int when = 0, n = 0;
    for (const call &c : readtrace(get(root / "clean.log")))
        if (++n && !when && c.line.find("O_TMPFILE") != std::string::npos)
            when = n;
    ASSERT_GT(when, 0) << "no open of an unnamed file";
    const auto before = tree();
    std::string line = "\"$0\" -qq -o /dev/null -e trace=openat -e inject=openat:error=EOPNOTSUPP:"
                       "when=" +
                       std::to_string(when);
    for (const std::string &w : run)
        line += " '" + w + "'";
    line += " & s=$!; sleep 1; ls -a | grep -c '^[.]tavrik-'; pkill -TERM -P $s; wait $s";
    const outcome o = exec("sh", {"-c", line, STRACE});
    EXPECT_EQ(o.out, "1\n") << "no temporary name while the run went";
    EXPECT_EQ(tree(), before) << "a temporary name or a file was left";
}

} // namespace
