// Programs forked in the test's temporary folder, their output caught in files; Wine for Windows.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Read a block at a time: a byte at a time, the coverage build's counters
// make a folder's tree of a few MiB take a minute.
bytes slurp(const fs::path &name)
{
    std::ifstream f(name, std::ios::binary);
    std::ostringstream all;
    all << f.rdbuf();
    return all.str();
}

const char *windowsexe()
{
    const char *exe = std::getenv("TAVRIK_WINDOWS_EXE");
    return exe && *exe ? exe : nullptr;
}

// A Windows build's standard output with each CR LF turned into "\n"; a
// line end without its CR shows as a mark that no expected text contains.
std::string fromcrlf(const std::string &raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            out += raw[++i];
        else if (raw[i] == '\n')
            out += "<LF without CR>";
        else
            out += raw[i];
    }
    return out;
}

} // namespace

bool onwindows()
{
    return windowsexe() != nullptr;
}

bytes pattern(std::size_t len, unsigned seed)
{
    bytes b(len, '\0');
    for (std::size_t i = 0; i < len; ++i)
        b[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xff);
    return b;
}

std::string casename(std::size_t index, const std::vector<std::string> &args)
{
    std::string name = std::to_string(index);
    for (const std::string &a : args) {
        name += '_';
        for (const char c : a.substr(0, 24))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else if (name.back() != '_')
                name += '_';
    }
    while (name.back() == '_')
        name.pop_back();
    return name.find('_') == std::string::npos ? name + "_nothing" : name;
}

std::string typed(const std::vector<std::string> &args)
{
    std::string words;
    for (const std::string &a : args)
        words += "'" + a + "' ";
    return words;
}

std::string longline(const std::string &text)
{
    std::size_t start = 0, columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (columns > 79)
                return text.substr(start, i - start);
            start = i + 1;
            columns = 0;
        } else if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
            ++columns;
        }
    }
    return "";
}

void Folder::SetUp()
{
    std::string t = (fs::temp_directory_path() / "tavrik-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    root = t;
    work = root / "work";
    fs::create_directory(work);
}

void Folder::TearDown()
{
    fs::remove_all(root);
}

void Folder::put(const fs::path &name, const bytes &b)
{
    std::ofstream f(work / name, std::ios::binary);
    f << b;
    ASSERT_TRUE(f.flush()) << name;
}

bytes Folder::get(const fs::path &name)
{
    return slurp(work / name);
}

std::map<std::string, bytes> Folder::tree()
{
    std::map<std::string, bytes> t;
    for (const auto &e : fs::recursive_directory_iterator(work)) {
        std::string rel = e.path().lexically_relative(work).string();
        if (e.is_symlink())
            t[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            t[rel] = "(folder)";
        else
            t[rel] = get(rel);
    }
    return t;
}

// Wine's clients share a wineserver, started by the first of them: one
// started under a file-size limit would keep it, and fail. So before the
// first run a server is started without one (it stays a minute after its
// last client) and the Wine folder is made, whose making Wine would
// otherwise report on the first run's standard error.
bool Folder::wineready()
{
    static const bool ready = [&] {
        exec("wineserver", {"-p60"}); // fails when a server runs already: that one serves
        return exec("wine", {"wineboot", "--init"}).status == 0;
    }();
    return ready;
}

outcome Folder::run(const std::vector<std::string> &args, rlim_t fsize)
{
    if (!onwindows())
        return exec(TAVRIK_PATH, args, fsize);
    EXPECT_TRUE(wineready()) << "Wine is not ready";
    std::vector<std::string> words = {windowsexe()};
    words.insert(words.end(), args.begin(), args.end());
    outcome o = exec("wine", words, fsize);
    o.out = fromcrlf(o.out);
    return o;
}

// A command's standard error without the notes that a coverage build's
// runtime adds to it when it cannot write the counters as the command exits
// (under a file-size limit, or run by a user who may not write the build's):
// GCC's begin "libgcov profiling error:" or "profiling:", clang's
// "profiling:". They come last, so a file-size limit may cut the last one
// short, a line with no end that begins as one does.
static std::string withoutcoveragenotes(const std::string &err)
{
#ifdef TAVRIK_COVERAGE
    const auto isnote = [](const std::string &line, bool cut) {
        for (const std::string note : {"libgcov profiling error:", "profiling:"})
            if (line.rfind(note, 0) == 0 || (cut && !line.empty() && note.rfind(line, 0) == 0))
                return true;
        return false;
    };
    std::string kept;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        const bool cut = end == std::string::npos;
        end = cut ? err.size() : end + 1;
        const std::string line = err.substr(at, end - at);
        if (!isnote(line, cut))
            kept += line;
        at = end;
    }
    return kept;
#else
    return err;
#endif
}

outcome Folder::exec(const std::string &program, const std::vector<std::string> &args, rlim_t fsize)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
#ifdef TAVRIK_COVERAGE
    // A coverage build writes a program's counters as it execs as well as
    // when it exits: the forked test's, written at its exec under the limit,
    // would meet SIGXFSZ, so prlimit sets the limit on the way to the command.
    // The command's counters cannot be written whole under the limit: they
    // are not written at all, for no file can be made below /dev/null, and
    // the build's stay whole.
    if (fsize) {
        words.insert(words.begin(), {"prlimit", "--fsize=" + std::to_string(fsize), "--", "env",
                                     "GCOV_PREFIX=/dev/null"});
        fsize = 0;
    }
#endif
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = (root / "stdout").string(), err = (root / "stderr").string();

    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return {"", "", -1};
    }
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            chdir(work.c_str()) != 0)
            _exit(126);
        if (onwindows())
            setenv("WINEDEBUG", "-all", 0); // Wine's own notes would show as the command's
        if (fsize) {
            // The command itself must survive a write past the limit; Wine's
            // own process would be killed before the Windows program saw it.
            if (onwindows())
                signal(SIGXFSZ, SIG_IGN);
            rlimit lim = {fsize, fsize};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
                _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int ws = 0;
    EXPECT_EQ(waitpid(pid, &ws, 0), pid);
    return {slurp(out), withoutcoveragenotes(slurp(err)), WIFEXITED(ws) ? WEXITSTATUS(ws) : -1};
}

terminal::terminal()
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    const char *name =
        master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    fd = name ? open(name, O_WRONLY | O_NOCTTY) : -1;
}

terminal::~terminal()
{
    if (fd >= 0)
        close(fd);
    hangup();
}

std::string terminal::shown(std::size_t want)
{
    std::string seen;
    for (int waits = 0; master >= 0 && seen.size() < want && waits < 10; ++waits) {
        pollfd p = {master, POLLIN, 0};
        char buf[4096];
        const ssize_t n = poll(&p, 1, 100) == 1 ? read(master, buf, sizeof buf) : 0;
        if (n > 0) {
            seen.append(buf, static_cast<std::size_t>(n));
            waits = 0;
        }
    }
    return seen;
}

void terminal::hangup()
{
    if (master >= 0)
        close(master);
    master = -1;
}
