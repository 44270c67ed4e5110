// The linked hello example in Fuse itself: its window shows the screen the memory holds.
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

#include "screen.h"
#include "snapread.h"

namespace {

using clk = std::chrono::steady_clock;

// Fuse's window: the picture that screenpicture makes, times a whole scale.
constexpr unsigned fusew = picturew, fuseh = pictureh;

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

    // The pixels of the whole window, border and all, that differ from the picture want.
    static long differences(const picture &p, unsigned x0, unsigned y0, unsigned scale,
                            const picture &want)
    {
        long wrong = 0;
        for (unsigned y = 0; y < fuseh; ++y)
            for (unsigned x = 0; x < fusew; ++x)
                wrong += !(p.at(x0 + x * scale + scale / 2, y0 + y * scale + scale / 2) ==
                           want.at(x, y));
        return wrong;
    }

    // The picture of the machine zx, made from its memory and its border
    // colour pixel by pixel (no cell of the programs here flashes).
    static picture frommemory(const spectrum &zx)
    {
        picture p;
        p.w = fusew, p.h = fuseh;
        for (unsigned y = 0; y < fuseh; ++y)
            for (unsigned x = 0; x < fusew; ++x) {
                const bool screen =
                    x >= borderw && x < borderw + screenw && y >= borderh && y < borderh + screenh;
                p.px.push_back(
                    fusecolour(screen ? screenpixel(zx.mem, x - borderw, y - borderh) : zx.border));
            }
        return p;
    }

    // A PNG file read through ImageMagick, another decoder than the writer's.
    bool readpng(const fs::path &png, picture *p)
    {
        const fs::path ppm = root / "png.ppm";
        return exec(CONVERT, {png.string(), "-depth", "8", ppm.string()}).status == 0 &&
               readppm(ppm, p);
    }
};

TEST_F(Fuse, ShowsWhatTheMachineAndTavrikRunShow)
{
    background x;
    const std::string display = startxvfb(x, root / "xvfb.log");
    ASSERT_NE(display, "") << get(root / "xvfb.log");
    fs::create_directory(root / "home"); // no settings of the user's
    const std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                                          "HOME=" + (root / "home").string()};

    const struct {
        const char *name;                   // the program, and its snapshot's name
        std::vector<std::string> template_; // the template it is linked into
        const char *shot, *runshot;         // where the pictures the README shows go, or null
    } cases[] = {
        {"stripes", {"--bare", "--start", "32768"}, nullptr, nullptr},
        {"hello", {"--rom", OPENSE_ROM, "--start", "32768"}, SHOT_PATH, RUN_SHOT_PATH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name, sna = (work / (name + ".sna")).string();

        // The snapshot, and the screen it shows on the machine.
        std::vector<std::string> make = c.template_;
        make.push_back("--force");
        ASSERT_EQ(exec(TEMPLATE_PATH, make).status, 0);
        fs::copy_file(Z80_BUILD_DIR "/" + name + ".bin", work / (name + ".bin"));
        ASSERT_EQ(run({name + ".bin", "32768"}).status, 0);
        snapread r = readsnap(get(name + ".sna"), sna.c_str());
        ASSERT_TRUE(r.snap);
        spectrum zx;
        ASSERT_TRUE(zx);
        startsnap(r.snap.get(), testrom(), zx);
        while (zx.frames() < 50)
            zx.step();

        // tavrik-run's picture of the same 50 frames is the machine's memory.
        const fs::path png = work / (name + "-run.png");
        const outcome o =
            exec(RUN_PATH, {"--rom", OPENSE_ROM, "-n", "50", "--png", png.string(), sna});
        ASSERT_EQ(o.status, 0) << o.err;
        picture ran;
        ASSERT_TRUE(readpng(png, &ran));
        ASSERT_EQ(ran.w, fusew);
        ASSERT_EQ(ran.h, fuseh);
        const picture memory = frommemory(zx);
        long wrongpx = 0;
        for (std::size_t i = 0; i < ran.px.size(); ++i)
            wrongpx += !(ran.px[i] == memory.px[i]);
        EXPECT_EQ(wrongpx, 0) << "pixels of tavrik-run's PNG differ from the machine's memory";

        // Fuse may take seconds to start, and now and then it stops at once:
        // poll for its picture, and start it again whenever it has gone.
        background fuse;
        const std::vector<std::string> fuseargs = {
            FUSE, "--machine", "48", "--rom-48", OPENSE_ROM, "--no-sound", "--no-statusbar", sna};
        const fs::path shot = root / "shot.ppm";
        const auto deadline = clk::now() + std::chrono::seconds(120);
        int starts = 0;
        long wrong = -1, wrongrun = -1;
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
            wrongrun = differences(p, x0, y0, scale, ran);
            if (wrong == 0 && wrongrun == 0)
                break;
        }
        EXPECT_EQ(wrong, 0) << "pixels of Fuse's screen differ from the machine's";
        EXPECT_EQ(wrongrun, 0) << "pixels of Fuse's window differ from tavrik-run's PNG";
        fuse.stop();

        // The pictures the README shows: Fuse's window, and tavrik-run's PNG.
        if (c.shot && wrong == 0 && wrongrun == 0) {
            const std::string crop = std::to_string(fusew * scale) + "x" +
                                     std::to_string(fuseh * scale) + "+" + std::to_string(x0) +
                                     "+" + std::to_string(y0);
            EXPECT_EQ(
                exec(CONVERT, {shot.string(), "-crop", crop, "+repage", "-strip", c.shot}).status,
                0);
            fs::copy_file(png, c.runshot, fs::copy_options::overwrite_existing);
        }
    }
}

} // namespace
