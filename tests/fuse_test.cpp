// The linked hello example in the Fuse emulator itself: its window shows the screen the machine's
// memory holds.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "snapread.h"

namespace {

using clk = std::chrono::steady_clock;

// Fuse's window: the screen with a border of 32 pixels at each side and 24
// above and below, 320 x 240 in all, times a whole scale.
constexpr unsigned fusew = 320, fuseh = 240, borderw = 32, borderh = 24;

// Fuse's colours: 0xc0 for a plain colour's components, 0xff for a bright one's.
struct rgb {
    unsigned char r, g, b;
    bool operator==(const rgb &o) const
    {
        return r == o.r && g == o.g && b == o.b;
    }
};

rgb fusecolour(unsigned c)
{
    const unsigned char v = c & 8 ? 0xff : 0xc0;
    return {static_cast<unsigned char>(c & 2 ? v : 0), static_cast<unsigned char>(c & 4 ? v : 0),
            static_cast<unsigned char>(c & 1 ? v : 0)};
}

// A screenshot in the PPM format that import writes (P6, 8 bits).
struct picture {
    unsigned w = 0, h = 0;
    std::vector<rgb> px;
    rgb at(unsigned x, unsigned y) const
    {
        return px[y * w + x];
    }
};

bool readppm(const fs::path &name, picture *p)
{
    std::ifstream f(name, std::ios::binary);
    std::string magic;
    unsigned maxval = 0;
    if (!(f >> magic >> p->w >> p->h >> maxval) || magic != "P6" || maxval != 255 || !p->w)
        return false;
    f.get();
    p->px.resize(std::size_t{p->w} * p->h);
    return static_cast<bool>(f.read(reinterpret_cast<char *>(p->px.data()),
                                    static_cast<std::streamsize>(p->px.size() * 3)));
}

// A program started in the background, stopped when this goes.
struct background {
    pid_t pid = -1;
    ~background()
    {
        stop();
    }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGKILL); // Fuse may ask before it quits
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    bool running()
    {
        return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
    }
};

// Starts args[0] with the environment given added, standard input and
// output to /dev/null, standard error to errlog, and fd kept open for it.
pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
            const fs::path &errlog, int keep = -1)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto &e : env)
            putenv(const_cast<char *>(e.c_str()));
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
            !freopen(errlog.c_str(), "a", stderr))
            _exit(126);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keep)
                close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Starts a virtual X server on a free display. Yields the display's name, or "".
std::string startxvfb(background &x, const fs::path &log)
{
    int p[2];
    if (pipe(p) != 0)
        return "";
    x.pid = spawn({XVFB, "-displayfd", std::to_string(p[1]), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp"},
                  {}, log, p[1]);
    close(p[1]);
    std::string number;
    pollfd pf = {p[0], POLLIN, 0};
    char c;
    while (poll(&pf, 1, 30000) == 1 && read(p[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(p[0]);
    return number.empty() ? "" : ":" + number;
}

class Fuse : public Folder {
  protected:
    // The window of Fuse in the screenshot p: where it starts and its scale.
    // False while Fuse has not drawn it.
    static bool findwindow(const picture &p, unsigned *x0, unsigned *y0, unsigned *scale)
    {
        unsigned left = p.w, top = p.h, right = 0, bottom = 0;
        for (unsigned y = 0; y < p.h; ++y)
            for (unsigned x = 0; x < p.w; ++x)
                if (!(p.at(x, y) == rgb{0, 0, 0})) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        const unsigned w = right + 1 - left, h = bottom + 1 - top;
        if (left > right || w % fusew || w / fusew != h / fuseh || h % fuseh)
            return false;
        *x0 = left, *y0 = top, *scale = w / fusew;
        return true;
    }

    // The pixels of the screen in the window that differ from what the
    // machine's memory mem shows (flashing cells aside).
    static long differences(const picture &p, unsigned x0, unsigned y0, unsigned scale,
                            const unsigned char *mem)
    {
        long wrong = 0;
        for (unsigned y = 0; y < screenh; ++y)
            for (unsigned x = 0; x < screenw; ++x) {
                if (screenattr(mem, x, y) & 0x80)
                    continue;
                const rgb seen = p.at(x0 + (borderw + x) * scale + scale / 2,
                                      y0 + (borderh + y) * scale + scale / 2);
                wrong += !(seen == fusecolour(screenpixel(mem, x, y)));
            }
        return wrong;
    }
};

TEST_F(Fuse, ShowsTheLineThatHelloPrints)
{
    // The snapshot, and the screen it shows on the machine.
    ASSERT_EQ(exec(TEMPLATE_PATH, {"--rom", OPENSE_ROM, "--start", "32768"}).status, 0);
    fs::copy_file(Z80_BUILD_DIR "/hello.bin", work / "hello.bin");
    ASSERT_EQ(run({"hello.bin", "32768"}).status, 0);
    snapread r = readsnap(get("hello.sna"), "hello.sna");
    ASSERT_TRUE(r.snap);
    spectrum zx;
    ASSERT_TRUE(zx);
    startsnap(r.snap.get(), testrom(), zx);
    while (zx.frames < 50)
        zx.step();

    background x, fuse;
    const std::string display = startxvfb(x, root / "xvfb.log");
    ASSERT_NE(display, "") << get(root / "xvfb.log");
    fs::create_directory(root / "home"); // no settings of the user's
    const std::vector<std::string> fuseargs = {FUSE,
                                               "--machine",
                                               "48",
                                               "--rom-48",
                                               OPENSE_ROM,
                                               "--no-sound",
                                               "--no-statusbar",
                                               (work / "hello.sna").string()};
    const std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                                          "HOME=" + (root / "home").string()};

    // Fuse may take seconds to start, and now and then it stops at once:
    // poll for its picture, and start it again whenever it has gone.
    const fs::path shot = root / "shot.ppm";
    const auto deadline = clk::now() + std::chrono::seconds(120);
    int starts = 0;
    long wrong = -1;
    unsigned x0 = 0, y0 = 0, scale = 0;
    while (clk::now() < deadline) {
        if (!fuse.running()) {
            ASSERT_LT(starts++, 10) << "Fuse does not stay up: " << get(root / "fuse.log");
            fuse.pid = spawn(fuseargs, env, root / "fuse.log");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        picture p;
        if (exec(IMPORT, {"-display", display, "-window", "root", "-depth", "8", shot.string()})
                    .status != 0 ||
            !readppm(shot, &p) || !findwindow(p, &x0, &y0, &scale))
            continue;
        wrong = differences(p, x0, y0, scale, zx.mem);
        if (wrong == 0)
            break;
    }
    ASSERT_EQ(wrong, 0) << "pixels of Fuse's screen differ from the machine's";

    // The picture the README shows.
    const std::string crop = std::to_string(fusew * scale) + "x" + std::to_string(fuseh * scale) +
                             "+" + std::to_string(x0) + "+" + std::to_string(y0);
    EXPECT_EQ(exec(CONVERT, {shot.string(), "-crop", crop, "+repage", "-strip", SHOT_PATH}).status,
              0);
}

} // namespace
