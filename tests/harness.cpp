// A fresh folder to run the built programs in, and the bytes they leave there.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace
{

bytes slurp(const fs::path &name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}

} // namespace

bytes pattern(std::size_t len, unsigned seed)
{
    bytes b(len, '\0');
    for (std::size_t i = 0; i < len; ++i)
        b[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xff);
    return b;
}

bytes expected(bytes tpl, const bytes &obj, std::size_t offs)
{
    tpl.resize(snalen, '\0');
    if (offs + obj.size() > tpl.size())
        tpl.resize(offs + obj.size(), '\0');
    tpl.replace(offs, obj.size(), obj);
    return tpl;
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
        std::string rel = fs::relative(e.path(), work).string();
        if (e.is_symlink())
            t[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            t[rel] = "(folder)";
        else
            t[rel] = get(rel);
    }
    return t;
}

outcome Folder::run(const std::vector<std::string> &args, rlim_t fsize)
{
    return exec(TAVRIK_PATH, args, fsize);
}

outcome Folder::exec(const std::string &program, const std::vector<std::string> &args, rlim_t fsize)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = (root / "stdout").string(), err = (root / "stderr").string();

    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            chdir(work.c_str()) != 0)
            _exit(126);
        if (fsize) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim = {fsize, fsize};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
                _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int ws = 0;
    EXPECT_EQ(waitpid(pid, &ws, 0), pid);
    return {slurp(out), slurp(err), WIFEXITED(ws) ? WEXITSTATUS(ws) : -1};
}
