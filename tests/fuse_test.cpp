// The linked programs in Fuse itself: its window shows the screen the memory holds, and
// tavrik-run draws, counts and sounds what Fuse does, timed as Fuse times the 48K Spectrum.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulated.h"
#include "registers.h"
#include "screen.h"
#include "snapread.h"

namespace {

using clk = std::chrono::steady_clock;

// Fuse's window: the picture that camera::rgb makes, times a whole scale.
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
    f >> magic >> std::ws;
    for (std::string comment; f.peek() == '#'; f >> std::ws) // fmfconv writes one
        std::getline(f, comment);
    if (!(f >> p->w >> p->h >> maxval) || magic != "P6" || maxval != 255 || !p->w)
        return false;
    f.get();
    p->px.resize(std::size_t{p->w} * p->h);
    return static_cast<bool>(f.read(reinterpret_cast<char *>(p->px.data()),
                                    static_cast<std::streamsize>(p->px.size() * 3)));
}

bool writeppm(const fs::path &name, const picture &p)
{
    std::ofstream f(name, std::ios::binary);
    f << "P6\n" << p.w << ' ' << p.h << "\n255\n";
    f.write(reinterpret_cast<const char *>(p.px.data()),
            static_cast<std::streamsize>(p.px.size() * 3));
    return static_cast<bool>(f.flush());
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

// A colour as Fuse's window shows it. Fuse draws in 16 bits a pixel, 5 of
// red, 6 of green and 5 of blue, so that a bright 0xff shows as 0xf8 (0xfc
// in green); the pictures are compared so, which still tells the 16 colours apart.
rgb shown(rgb c)
{
    return {static_cast<unsigned char>(c.r & 0xf8), static_cast<unsigned char>(c.g & 0xfc),
            static_cast<unsigned char>(c.b & 0xf8)};
}

// The Spectrum colour, 0 to 7 and 8 to 15 bright, that Fuse shows as c; -1 for none.
int colourof(rgb c)
{
    for (unsigned i = 0; i < 16; ++i)
        if (shown(c) == shown(fusecolour(i)))
            return static_cast<int>(i);
    return -1;
}

std::string hex(rgb c)
{
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

// Fuse's window in a screenshot: where it starts and its scale.
struct window {
    picture shot;
    unsigned x0 = 0, y0 = 0, scale = 0; // scale 0: no window of Fuse's seen

    // The 320 x 240 picture it shows, a pixel from the middle of each scaled one.
    picture seen() const
    {
        picture p;
        p.w = fusew, p.h = fuseh;
        for (unsigned y = 0; y < fuseh; ++y)
            for (unsigned x = 0; x < fusew; ++x)
                p.px.push_back(shot.at(x0 + x * scale + scale / 2, y0 + y * scale + scale / 2));
        return p;
    }
};

// How the 320 x 240 pictures of Fuse and of tavrik-run differ, as Fuse's
// window shows colours, in their top rows (all of them unless told).
struct mismatch {
    long pixels = -1;  // -1 while there is no picture of Fuse's to compare
    std::string first; // the first that differs, from the top left, with both colours
};

mismatch compare(const picture &fuse, const picture &run, unsigned rows = fuseh)
{
    mismatch m;
    m.pixels = 0;
    for (unsigned y = 0; y < rows; ++y)
        for (unsigned x = 0; x < fusew; ++x) {
            const rgb f = fuse.at(x, y), r = run.at(x, y);
            if (shown(f) == shown(r))
                continue;
            if (!m.pixels++)
                m.first = "the first at x " + std::to_string(x) + ", y " + std::to_string(y) +
                          " (of 320 x 240): Fuse shows colour " + std::to_string(colourof(f)) +
                          " (" + hex(f) + "), tavrik-run colour " + std::to_string(colourof(r)) +
                          " (" + hex(r) + ")";
        }
    return m;
}

// The count that loop.inc shows in the picture p: the 16 cells at the left
// of its top row, bit 15 first, ink (black) for a 1 and paper (white) for a
// 0. -1 when a cell is neither.
long countshown(const picture &p)
{
    long n = 0;
    for (unsigned cell = 0; cell < 16; ++cell) {
        const int c = colourof(p.at(borderw + cell * 8 + 4, borderh + 4));
        if (c != 0 && c != 7)
            return -1;
        n = n * 2 + (c == 0);
    }
    return n;
}

// The first n bytes of the screen's top pixel row as the picture p shows
// them in a bare template's cells (black ink, white paper): a bit 1 where
// it shows ink. -1 for a byte with a pixel of another colour.
std::vector<int> bytesshown(const picture &p, unsigned n)
{
    std::vector<int> b;
    for (unsigned i = 0; i < n; ++i) {
        int v = 0;
        for (unsigned bit = 0; bit < 8 && v >= 0; ++bit) {
            const int c = colourof(p.at(borderw + i * 8 + bit, borderh));
            v = c == 0 || c == 7 ? v * 2 + (c == 0) : -1;
        }
        b.push_back(v);
    }
    return b;
}

// The first row of the picture p with a pixel of colour c in it; 0 for none.
unsigned firstrowwith(const picture &p, rgb c)
{
    for (unsigned y = 0; y < p.h; ++y)
        for (unsigned x = 0; x < p.w; ++x)
            if (p.at(x, y) == c)
                return y;
    return 0;
}

std::string listed(const std::vector<int> &v)
{
    std::string s;
    for (int i : v)
        s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

// A snapshot to run in Fuse, and the frames after loading it whose
// pictures are wanted, in order; shown holds them once Fuse has shown them.
struct movie {
    std::string sna;
    std::vector<unsigned> frames;
    std::vector<picture> shown;
};

// The speaker's edges in the samples s of a WAV, in bursts: each burst the
// edges that follow each other within gap samples. A sample is high from
// two thirds of the loudest, low up to a third, and an edge is a change
// from one to the other; a half-period of more than 2 samples holds a whole
// sample high or low, so no edge is lost.
std::vector<long> bursts(const std::vector<int> &s, std::size_t gap)
{
    std::vector<long> edges;
    const int loudest = s.empty() ? 0 : *std::max_element(s.begin(), s.end());
    int level = -1; // 0 low, 1 high, -1 not yet known
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int now = 3 * s[i] >= 2 * loudest ? 1 : 3 * s[i] <= loudest ? 0 : level;
        if (level >= 0 && now != level) {
            if (edges.empty() || i - last > gap)
                edges.push_back(0);
            ++edges.back();
            last = i;
        }
        level = now;
    }
    return edges;
}

class Fuse : public Folder {
  protected:
    void SetUp() override
    {
        Folder::SetUp();
        display = startxvfb(x, root / "xvfb.log");
        ASSERT_NE(display, "") << get(root / "xvfb.log");
        fs::create_directory(root / "home"); // no settings of the user's
    }

    void TearDown() override
    {
        x.stop();
        Folder::TearDown();
    }

    // Fuse's environment: the virtual X server, no sound, no settings of the user's.
    std::vector<std::string> fuseenv() const
    {
        return {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "HOME=" + (root / "home").string()};
    }

    // Fuse's command line for the snapshot sna, with the options more given
    // before it: a 48K Spectrum on the same ROM, no sound, no status bar.
    static std::vector<std::string> fuseargs(const std::string &sna,
                                             const std::vector<std::string> &more = {})
    {
        std::vector<std::string> args = {
            FUSE, "--machine", "48", "--rom-48", OPENSE_ROM, "--no-sound", "--no-statusbar"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(sna);
        return args;
    }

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

    // Runs Fuse on the snapshot sna until done holds for its window, or
    // until its picture has stood unchanged for settle (when not 0), or two
    // minutes have passed: the last window it showed, whose screenshot is
    // root / "shot.ppm". Fuse may take seconds to start, and now and then it
    // stops at once: its window is polled, and Fuse started again whenever it
    // has gone.
    window watch(const std::string &sna, const std::function<bool(const window &)> &done,
                 std::chrono::seconds settle = std::chrono::seconds(0))
    {
        const std::vector<std::string> args = fuseargs(sna);
        const std::vector<std::string> env = fuseenv();
        const fs::path shot = root / "shot.ppm";
        background fuse;
        const auto deadline = clk::now() + std::chrono::seconds(120);
        auto since = clk::now(); // when the picture last changed
        int starts = 0;
        window last;
        while (clk::now() < deadline) {
            if (!fuse.running()) {
                if (starts++ == 10) {
                    ADD_FAILURE() << "Fuse does not stay up: " << get(root / "fuse.log");
                    break;
                }
                fuse.pid = spawn(args, env, root / "fuse.log");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            window w;
            if (exec(IMPORT, {"-display", display, "-window", "root", "-depth", "8", shot.string()})
                        .status != 0 ||
                !readppm(shot, &w.shot) || !findwindow(w.shot, &w.x0, &w.y0, &w.scale))
                continue;
            if (done(w))
                return w;
            if (!last.scale || !(w.seen().px == last.seen().px))
                since = clk::now();
            last = std::move(w);
            if (settle.count() && clk::now() - since >= settle)
                break;
        }
        return last;
    }

    // Fuse's pictures of the frames each movie asks for, from the movie that
    // Fuse records of its snapshot (--movie-start), which fmfconv turns into
    // PPM pictures, numbered from 0. Fuse records a picture each frame it
    // shows (man fuse, MOVIE RECORDING). The first is taken as the recording
    // starts, before the snapshot runs: Fuse's blank window, all bright
    // white. The second ends Fuse's frame 0 after loading, the 224 T-states
    // from the load to the first interrupt, which draw no line of the
    // picture: it shows the snapshot's screen and border as loaded. Picture
    // n + 1 is Fuse's frame n, from the nth interrupt after loading to the
    // next: the frame that tavrik-run's -n n ends in, 224 T-states before
    // that next interrupt, and whose picture it shows. The snapshots run side
    // by side, Fuse as fast as it goes (--speed 5000: some 20 times the
    // Spectrum's speed here), for a second and then told to quit; one whose
    // movie lacks a frame asked for, or whose Fuse stopped at once, as Fuse
    // now and then does, runs again for twice as long. False when one never
    // records them all.
    bool record(std::vector<movie> &movies)
    {
        std::chrono::milliseconds runs(1000);
        for (int round = 0; round < 6; ++round, runs *= 2) {
            std::vector<std::size_t> todo;
            for (std::size_t i = 0; i < movies.size(); ++i)
                if (movies[i].shown.empty())
                    todo.push_back(i);
            if (todo.empty())
                return true;
            std::vector<background> fuse(todo.size());
            const auto fmf = [&](std::size_t i) {
                return root / ("movie" + std::to_string(i) + ".fmf");
            };
            for (std::size_t j = 0; j < todo.size(); ++j) {
                fs::remove(fmf(todo[j]));
                fuse[j].pid =
                    spawn(fuseargs(movies[todo[j]].sna, {"--no-confirm-actions", "--speed", "5000",
                                                         "--movie-start", fmf(todo[j]).string()}),
                          fuseenv(), root / "fuse.log");
            }
            std::this_thread::sleep_for(runs);
            for (std::size_t j = 0; j < todo.size(); ++j) {
                kill(fuse[j].pid, SIGTERM); // Fuse quits, the movie written
                int status = 0;
                waitpid(fuse[j].pid, &status, 0);
                fuse[j].pid = -1;
                movie &m = movies[todo[j]];
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    !moviepictures(fmf(todo[j]), m.frames, &m.shown))
                    m.shown.clear();
            }
        }
        ADD_FAILURE() << "Fuse recorded no movie of every frame asked for: "
                      << get(root / "fuse.log");
        return false;
    }

    // The pictures of the frames (in order) in Fuse's movie fmf, as record
    // numbers them; false when it holds fewer frames. fmfconv leaves out
    // (-C) the ranges of pictures between those wanted, and numbers the rest.
    bool moviepictures(const fs::path &fmf, const std::vector<unsigned> &frames,
                       std::vector<picture> *shown)
    {
        std::string cut;
        unsigned next = 0; // the first picture not yet wanted nor cut
        for (unsigned f : frames) {
            if (f + 1 > next)
                cut += std::to_string(next) + "-" + std::to_string(f) + ",";
            next = f + 2;
        }
        cut += std::to_string(next) + "-99999999";
        const fs::path dir = fmf.parent_path() / (fmf.stem().string() + "-pictures");
        fs::remove_all(dir);
        fs::create_directory(dir);
        const outcome o = exec(
            FMFCONV, {"-q", "-y", "-f", "raw", "-C", cut, fmf.string(), (dir / "f.ppm").string()});
        if (o.status != 0)
            return false;
        shown->clear();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f-%08zu.ppm", i);
            picture p;
            if (!readppm(dir / name, &p) || p.w != fusew || p.h != fuseh)
                return false;
            shown->push_back(std::move(p));
        }
        return true;
    }

    // The pictures of tavrik-run's GIF gif, a picture a frame: ImageMagick's
    // images of it, whole (-coalesce), each for as many frames as its delay
    // (in hundredths of a second) gives, 2 a frame at --every 1.
    bool gifpictures(const fs::path &gif, std::vector<picture> *frames)
    {
        const outcome d = exec(CONVERT, {gif.string(), "-format", "%T\n", "info:"});
        const fs::path dir = root / "gif";
        fs::remove_all(dir);
        fs::create_directory(dir);
        if (d.status != 0 ||
            exec(CONVERT, {gif.string(), "-coalesce", (dir / "g-%d.ppm").string()}).status != 0)
            return false;
        std::istringstream delays(d.out);
        unsigned delay = 0;
        for (std::size_t i = 0; delays >> delay; ++i) {
            picture p;
            if (delay % 2 || !readppm(dir / ("g-" + std::to_string(i) + ".ppm"), &p))
                return false;
            frames->insert(frames->end(), delay / 2, p);
        }
        return !frames->empty();
    }

    // Keeps Fuse's picture and tavrik-run's PNG png in the build's folder,
    // as name-fuse.png and name-run.png, to be looked at: where they are, or
    // "" when they could not be kept.
    std::string keep(const std::string &name, const picture &fuse, const fs::path &png)
    {
        const std::string kept = std::string(PICTURES_DIR "/") + name;
        const fs::path ppm = root / "fuse.ppm";
        std::error_code e;
        const bool saved =
            writeppm(ppm, fuse) &&
            exec(CONVERT, {ppm.string(), "-strip", kept + "-fuse.png"}).status == 0 &&
            fs::copy_file(png, kept + "-run.png", fs::copy_options::overwrite_existing, e);
        return saved ? "; the pictures are " + kept + "-fuse.png and " + kept + "-run.png" : "";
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

    // The tests' Z80 program name as assembled.
    bytes program(const std::string &name)
    {
        return get(fs::path(Z80_BUILD_DIR) / (name + ".bin"));
    }

    // The code bin saved as name.bin and linked at addr into a template that
    // tavrik-template makes with the arguments made: the snapshot's path, ""
    // when a step failed.
    std::string link(const std::string &name, const bytes &bin, unsigned addr,
                     std::vector<std::string> made)
    {
        made.push_back("--force");
        const outcome t = exec(TEMPLATE_PATH, made);
        EXPECT_EQ(t.status, 0) << t.err;
        put(name + ".bin", bin);
        const outcome l = run({name + ".bin", std::to_string(addr)});
        EXPECT_EQ(l.status, 0) << l.err;
        return t.status == 0 && l.status == 0 ? (work / (name + ".sna")).string() : "";
    }

    // tavrik-run's PNG of the snapshot sna after frames frames, saved as png and read into *p.
    bool runpicture(const std::string &sna, const fs::path &png, unsigned frames, picture *p)
    {
        const outcome o = exec(RUN_PATH, {"--rom", OPENSE_ROM, "-n", std::to_string(frames),
                                          "--png", png.string(), sna});
        EXPECT_EQ(o.status, 0) << o.err;
        if (o.status != 0 || !readpng(png, p))
            return false;
        EXPECT_EQ(p->w, fusew);
        EXPECT_EQ(p->h, fuseh);
        return p->w == fusew && p->h == fuseh;
    }

    // The count that Fuse shows for the snapshot of loop.inc sna, once it
    // stands: the same, and not 0, in two screenshots in a row (the first
    // count, after the HALT that the start-up code reached, may be another,
    // for 2 frames); 0 or -1 when Fuse shows none, its picture standing.
    long fusecount(const std::string &sna)
    {
        long last = -1;
        watch(
            sna,
            [&](const window &w) {
                const long n = countshown(w.seen());
                const bool stands = n > 0 && n == last;
                last = n;
                return stands;
            },
            std::chrono::seconds(3));
        return last;
    }

    background x;
    std::string display;
};

TEST_F(Fuse, ShowsWhatTheMachineAndTavrikRunShow)
{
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
        const std::string name = c.name;

        // The snapshot, and the screen it shows on the machine.
        const std::string sna = link(name, program(name), 32768, c.template_);
        ASSERT_NE(sna, "");
        snapread r = readsnap(get(name + ".sna"), sna.c_str());
        ASSERT_TRUE(r.snap);
        spectrum zx;
        ASSERT_TRUE(zx);
        startsnap(r.snap.get(), testrom(), zx);
        while (zx.frames() < 50)
            zx.step();

        // tavrik-run's picture of the same 50 frames is the machine's memory.
        const fs::path png = work / (name + "-run.png");
        picture ran;
        ASSERT_TRUE(runpicture(sna, png, 50, &ran));
        const picture memory = frommemory(zx);
        long wrongpx = 0;
        for (std::size_t i = 0; i < ran.px.size(); ++i)
            wrongpx += !(ran.px[i] == memory.px[i]);
        EXPECT_EQ(wrongpx, 0) << "pixels of tavrik-run's PNG differ from the machine's memory";

        long wrong = -1, wrongrun = -1;
        const window w = watch(sna, [&](const window &now) {
            wrong = differences(now.shot, now.x0, now.y0, now.scale, zx.mem);
            wrongrun = differences(now.shot, now.x0, now.y0, now.scale, ran);
            return wrong == 0 && wrongrun == 0;
        });
        EXPECT_EQ(wrong, 0) << "pixels of Fuse's screen differ from the machine's";
        EXPECT_EQ(wrongrun, 0) << "pixels of Fuse's window differ from tavrik-run's PNG";

        // The pictures the README shows: Fuse's window, and tavrik-run's PNG.
        if (c.shot && wrong == 0 && wrongrun == 0) {
            const std::string crop = std::to_string(fusew * w.scale) + "x" +
                                     std::to_string(fuseh * w.scale) + "+" + std::to_string(w.x0) +
                                     "+" + std::to_string(w.y0);
            EXPECT_EQ(exec(CONVERT, {(root / "shot.ppm").string(), "-crop", crop, "+repage",
                                     "-strip", c.shot})
                          .status,
                      0);
            fs::copy_file(png, c.runshot, fs::copy_options::overwrite_existing);
        }
    }
}

// The loop of loop.inc, which counts its turns in a frame, in RAM the ULA
// contends and in RAM it does not: tavrik-run's machine counts as many
// turns as Fuse, where the code's fetches wait for the ULA while it draws
// the screen and the OUT to its port waits wherever the code is. (Fuse
// 1.6.0 counts 946 turns in contended RAM, 1143 above it; a machine without
// contention 1164 in both.)
TEST_F(Fuse, CountsTheLoopsTurnsAsFuseDoes)
{
    const struct {
        const char *name;
        unsigned addr;
    } cases[] = {{"loopcontended", 25000}, {"loopupper", 40000}};
    long fuse[2] = {-1, -1}, ran[2] = {-1, -1};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string sna =
            link(c.name, program(c.name), c.addr, {"--bare", "--start", std::to_string(c.addr)});
        ASSERT_NE(sna, "");
        picture p;
        ASSERT_TRUE(runpicture(sna, work / (std::string(c.name) + "-run.png"), 50, &p));
        ran[i] = countshown(p);
        fuse[i] = fusecount(sna);
        ASSERT_GT(fuse[i], 0) << "Fuse shows no count";
        EXPECT_EQ(ran[i], fuse[i])
            << "turns in a frame: Fuse counts " << fuse[i] << ", tavrik-run " << ran[i];
    }
    EXPECT_LT(fuse[0], fuse[1]) << "in Fuse, the loop in contended RAM is no slower";
    EXPECT_LT(ran[0], ran[1]) << "in tavrik-run, the loop in contended RAM is no slower";
}

// Interrupt routines short enough to run EI and one instruction more while
// the ULA holds INT (retake.asm): Fuse enters each as often in its frame as
// tavrik-run does, twice where the Z80 looks at INT again at its last
// T-state or before, once where it looks at the T-state after (the counts
// 2 1 2 1 2 1; a machine that takes the interrupt once a frame shows six
// 1s), and its picture is tavrik-run's, pixel for pixel.
TEST_F(Fuse, TakesTheInterruptAgainWhileIntIsHeldAsFuseDoes)
{
    const std::string sna =
        link("retake", program("retake"), 32768, {"--bare", "--start", "32768"});
    ASSERT_NE(sna, "");
    const std::vector<int> counts = {2, 1, 2, 1, 2, 1};
    picture ran;
    ASSERT_TRUE(runpicture(sna, work / "retake-run.png", 10, &ran));
    EXPECT_EQ(listed(bytesshown(ran, 6)), listed(counts)) << "the entries tavrik-run counts";
    picture fuse;
    mismatch m;
    const window w = watch(
        sna,
        [&](const window &now) {
            fuse = now.seen();
            m = compare(fuse, ran);
            return m.pixels == 0;
        },
        std::chrono::seconds(3));
    ASSERT_NE(w.scale, 0u) << "Fuse showed no window";
    EXPECT_EQ(listed(bytesshown(fuse, 6)), listed(counts)) << "the entries Fuse counts";
    EXPECT_EQ(m.pixels, 0) << "pixels of tavrik-run's PNG differ from Fuse's window, " << m.first
                           << keep("retake", fuse, work / "retake-run.png");
}

// What Fuse must show of borderstripes: down the left border, white, then
// the stripes black to yellow, then white again. "" when it does.
std::string stripesshown(const picture &p)
{
    std::vector<int> runs;
    for (unsigned y = 0; y < fuseh; ++y)
        if (runs.empty() || runs.back() != colourof(p.at(0, y)))
            runs.push_back(colourof(p.at(0, y)));
    std::ostringstream s;
    for (int c : runs)
        s << ' ' << c;
    return runs == std::vector<int>{7, 0, 1, 2, 3, 4, 5, 6, 7}
               ? ""
               : "Fuse's left border shows the colours" + s.str() + " from top to bottom";
}

// What Fuse must show of multicolour: cell 0 of row 8 in another paper on
// each of its 8 pixel lines, and a pixel line of row 16 with cells of the
// old blue paper and of the new bright green. "" when it does.
std::string multicolourshown(const picture &p)
{
    std::vector<int> papers;
    for (unsigned line = 0; line < 8; ++line)
        papers.push_back(colourof(p.at(borderw + 4, borderh + 64 + line)));
    std::sort(papers.begin(), papers.end());
    if (std::unique(papers.begin(), papers.end()) != papers.end())
        return "Fuse shows row 8's cell 0 in the same paper on two of its pixel lines";
    for (unsigned line = 0; line < 8; ++line) {
        bool old = false, new_ = false;
        for (unsigned cell = 0; cell < 32; ++cell) {
            const int c = colourof(p.at(borderw + cell * 8 + 4, borderh + 128 + line));
            old |= c == 1;
            new_ |= c == 12;
        }
        if (old && new_)
            return "";
    }
    return "Fuse shows no pixel line of row 16 with both its old and its new paper";
}

// Pictures that only a machine that draws them as the beam runs shows, the
// same in every frame: tavrik-run's PNG is Fuse's window, pixel for pixel,
// the border and the screen.
//  - borderstripes: the border changed at fixed T-states, each stripe's
//    first line split where the change falls in it (Fuse 1.6.0: line 8 at
//    column 20 of 40; 24 at 2; 40 at 37; 72 at 3 and 104 at 38 and 120 at 3,
//    where the OUTs at lines 56 and 88 behind the screen have waited for
//    the ULA; a machine that waits for nothing would split them at 2, 36, 1);
//  - multicolour: attributes rewritten as the beam passes, a pixel line of
//    colours apiece in row 8, and in row 16 a staircase of new colours
//    (Fuse 1.6.0: 1, 9, 17, 24 and 32 cells in its pixel lines 3 to 7).
// Both draw the same picture every frame: the first of Fuse's windows that
// matches stands for all of them.
TEST_F(Fuse, DrawsTheBeamsPicturesAsFuseDoes)
{
    const struct {
        const char *name;
        std::string (*shows)(const picture &); // what Fuse's picture must show
    } cases[] = {{"borderstripes", stripesshown}, {"multicolour", multicolourshown}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sna =
            link(c.name, program(c.name), 32768, {"--bare", "--start", "32768"});
        ASSERT_NE(sna, "");
        picture ran;
        ASSERT_TRUE(runpicture(sna, work / (std::string(c.name) + "-run.png"), 50, &ran));
        picture fuse;
        mismatch m;
        const window w = watch(
            sna,
            [&](const window &now) {
                fuse = now.seen();
                m = compare(fuse, ran);
                return m.pixels == 0;
            },
            std::chrono::seconds(3));
        ASSERT_NE(w.scale, 0u) << "Fuse showed no window";
        EXPECT_EQ(c.shows(fuse), "");
        if (m.pixels == 0)
            continue;

        ADD_FAILURE() << m.pixels << " pixels of tavrik-run's PNG differ from Fuse's window, "
                      << m.first << keep(c.name, fuse, work / (std::string(c.name) + "-run.png"));
    }
}

// A tone that loop.inc plays from contended RAM, K 16 (turns of 255 T-states
// and more, over 3 samples each): in tavrik-run's WAV each frame the loop
// counts has one speaker edge a turn, as many as Fuse counts turns. (Fuse
// 1.6.0 counts 218; a machine without contention 274.)
TEST_F(Fuse, ToneFromContendedRamHasFusesPitch)
{
    bytes bin = program("loopcontended");
    ASSERT_EQ(static_cast<unsigned char>(bin[1]), 1u) << "K stands at offset 1";
    bin[1] = 16;
    const std::string sna = link("loopslow", bin, 25000, {"--bare", "--start", "25000"});
    ASSERT_NE(sna, "");
    const long fuse = fusecount(sna);
    ASSERT_GT(fuse, 0) << "Fuse shows no count";

    // 24 frames: a burst of edges in each odd one, the last cut by the run's end.
    const outcome o =
        exec(RUN_PATH, {"--rom", OPENSE_ROM, "-n", "24", "--wav", "loopslow.wav", sna});
    ASSERT_EQ(o.status, 0) << o.err;
    const outcome raw =
        exec(SOX, {"loopslow.wav", "-t", "raw", "-e", "signed", "-b", "16", "-L", "loopslow.raw"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    const bytes b = get("loopslow.raw");
    std::vector<int> s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s.push_back(static_cast<short>(static_cast<unsigned char>(b[i]) |
                                       static_cast<unsigned char>(b[i + 1]) << 8));
    const std::vector<long> edges = bursts(s, 50); // turns are under 6 samples, frames 880
    ASSERT_EQ(edges.size(), 12u) << "bursts of edges in 24 frames";

    // The first burst follows a HALT that the start-up code reached, at
    // another point of its 4 T-state steps than the later ones.
    const std::vector<long> counted(edges.begin() + 1, edges.end() - 1);
    EXPECT_EQ(counted, std::vector<long>(counted.size(), fuse))
        << "speaker edges in each counted frame of tavrik-run's WAV, and Fuse's count of turns";
}

// A snapshot that tavrik-run saves goes on in Fuse as its original goes on
// in Fuse, and as tavrik-run runs the original: Fuse runs both, from the
// files as they are, and shows the same pictures. Saved at the end of frame
// k, the snapshot's frame m is the original's frame k + m, the frames the
// result first shows in and the one before it included, where a save that
// lost or gained an interrupt is a frame early or late, and its count
// another. Saved at a stop within a frame, the machine as it stood (its
// registers as the run that saved it printed them) starts where every
// snapshot starts, its moment in the frame lost: it is compared once the
// program stands. Each program shows its result in the first bytes of the
// screen, and the pictures must show the bytes given. The programs, at 32768
// in a bare template:
//  - the HALT counter: LD B,20 / DJNZ $ / EI / LD B,100 / L: HALT / DJNZ L /
//    DI / LD A,(23672) / LD (16384),A / OUT (254),A / HALT, which counts 100
//    frames in FRAMES through the ROM and shows the count as the screen's
//    first byte and as the border colour. A save at a frame's end stands at
//    its HALT, 224 T-states before the interrupt that ends it; one that
//    stood past the HALT, its interrupt due at once, counted 99 in Fuse;
//  - the same with EI first, where the interrupt of the load's own frame
//    counts, 224 T-states in: a machine that started at the interrupt
//    counted 101;
//  - im2count.asm, which counts in its own IM 2 routine, saved halted and
//    busy at frames' ends and at its HALT within a frame;
//  - eishadow.asm, saved in an EI's shadow, which shows that no interrupt
//    came before the instruction after the EI and one before the instruction
//    after the HALT that follows;
//  - stopint.asm, saved at a stop with interrupts on, which shows its count
//    and that no interrupt came: the file holds the machine at the stop,
//    nothing run on.
TEST_F(Fuse, SavedSnapshotsGoOnAsTheirOriginals)
{
    struct save {
        std::vector<std::vector<std::string>> runs; // tavrik-run's, each saving the last one's save
        int frame;                                  // the frame whose end it is saved at; -1 a stop
        std::vector<std::string> holds;             // what -n 0 --regs --peek 40000:2 shows of it
    };
    const auto endof = [](int k) { return save{{{"-n", std::to_string(k)}}, k, {}}; };
    const bytes counter("\x06\x14\x10\xFE\xFB\x06\x64\x76\x10\xFD\xF3\x3A\x78\x5C\x32\x00\x40\xD3"
                        "\xFE\x76",
                        20);
    const struct {
        const char *name;
        bytes code;
        int shows;               // the first frame whose picture shows the result
        std::vector<int> result; // the screen's first bytes then
        std::vector<save> saves;
    } cases[] = {
        {"counter", counter, 101, {100}, {endof(1), endof(29), endof(30), endof(31)}},
        {"counterei", counter.substr(4), 100, {100}, {endof(1), endof(30)}},
        {"im2count",
         program("im2count"),
         101,
         {100},
         {endof(2),
          endof(29),
          endof(30),
          {{{"-n", "30"}, {"--until-pc", "32770"}}, -1, {"PC=8002"}}}},
        {"eishadow",
         program("eishadow"),
         4,
         {0, 1},
         {{{{"--until-pc", "32771"}}, -1, {"PC=8003", "IFF1=1"}}}},
        {"stopint",
         program("stopint"),
         4,
         {16, 0, 0},
         {{{{"--until-pc", "32774"}}, -1, {"PC=8006", "IFF1=1", "40000: 0 0"}}}},
    };

    // The snapshots; tavrik-run's pictures of each original's frame before
    // the one that first shows its result, and of that one; and the frames
    // Fuse is to show of each snapshot.
    std::vector<movie> movies;
    std::vector<picture> before, after;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sna = link(c.name, c.code, 32768, {"--bare", "--start", "32768"});
        ASSERT_NE(sna, "");
        picture p;
        const std::string name = c.name;
        ASSERT_TRUE(
            runpicture(sna, work / (name + "-before.png"), static_cast<unsigned>(c.shows - 1), &p));
        before.push_back(p);
        ASSERT_TRUE(
            runpicture(sna, work / (name + "-after.png"), static_cast<unsigned>(c.shows), &p));
        EXPECT_EQ(listed(bytesshown(p, static_cast<unsigned>(c.result.size()))), listed(c.result))
            << "the bytes tavrik-run's picture shows of frame " << c.shows;
        after.push_back(p);
        const unsigned at = static_cast<unsigned>(c.shows);
        movies.push_back({sna, {at - 1, at}, {}});
        for (std::size_t i = 0; i < c.saves.size(); ++i) {
            const save &v = c.saves[i];
            std::string from = sna, saved;
            std::string regs; // as the last run printed them
            for (std::size_t r = 0; r < v.runs.size(); ++r) {
                saved = (work / (std::string(c.name) + "-" + std::to_string(i) + "-" +
                                 std::to_string(r) + ".sna"))
                            .string();
                std::vector<std::string> args = {"--rom", OPENSE_ROM};
                args.insert(args.end(), v.runs[r].begin(), v.runs[r].end());
                args.insert(args.end(), {"--regs", "--save", saved, from});
                const outcome o = exec(RUN_PATH, args);
                ASSERT_EQ(o.status, 0) << typed(args) << ": " << o.err;
                regs = o.out;
                from = saved;
            }
            const outcome held = exec(
                RUN_PATH, {"--rom", OPENSE_ROM, "-n", "0", "--regs", "--peek", "40000:2", saved});
            ASSERT_EQ(held.status, 0) << held.err;
            EXPECT_EQ(held.out.substr(held.out.find('\n') + 1), regs)
                << "save " << i << ": the registers it holds, and the machine's that was saved";
            for (const std::string &h : v.holds)
                EXPECT_NE(held.out.find(h), std::string::npos)
                    << "save " << i << ", run -n 0 --regs --peek 40000:2, shows no " << h << ":\n"
                    << held.out;
            if (v.frame >= 0)
                movies.push_back(
                    {saved,
                     {at - 1 - static_cast<unsigned>(v.frame), at - static_cast<unsigned>(v.frame)},
                     {}});
            else
                movies.push_back({saved, {at + 2}, {}});
        }
    }
    ASSERT_TRUE(record(movies));

    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const auto same = [&](const picture &fuse, const picture &ran, const std::string &what) {
            const mismatch m = compare(fuse, ran);
            EXPECT_EQ(m.pixels, 0)
                << what << ": Fuse shows the bytes "
                << listed(bytesshown(fuse, static_cast<unsigned>(c.result.size()))) << "; "
                << m.first;
        };
        const movie &original = movies[next++];
        same(original.shown[0], before[i],
             "the original's frame " + std::to_string(c.shows - 1) + " in Fuse and tavrik-run");
        same(original.shown[1], after[i],
             "the original's frame " + std::to_string(c.shows) + " in Fuse and tavrik-run");
        for (std::size_t j = 0; j < c.saves.size(); ++j) {
            const movie &saved = movies[next++];
            const std::string what = "save " + std::to_string(j) + "'s frame " +
                                     std::to_string(saved.frames.back()) + " in Fuse";
            if (c.saves[j].frame < 0) {
                same(saved.shown[0], after[i], what + ", standing");
                continue;
            }
            same(saved.shown[0], before[i],
                 "save " + std::to_string(j) + "'s frame " + std::to_string(saved.frames[0]) +
                     " in Fuse");
            same(saved.shown[1], after[i], what);
        }
    }
}

// A .szx or .z80 that tavrik-run saves goes on in Fuse as its original
// goes on in Fuse, and as tavrik-run runs the saved one: saved at a stop
// where the original had ended k frames, its picture m frames on is the
// original's k + m, pixel for pixel, in both. -n m ends in Fuse's frame m
// after the load (record's count) where Fuse loads the file before the
// machine's next interrupt (a count from 69664, or one of 69888 and more:
// a frame's end whose interrupt waits, which Fuse answers first, ending a
// frame of its own), else in its frame m - 1. The stops, all before
// the picture's first line:
//  - beamborder at frame 50's end, 0 to 22 T-states into the next, which a
//    SNA cannot hold (in tavrik-run its save differed in 8,368 pixels in the
//    frame after, and in more after that), and at a stop 27 T-states on;
//  - seeded at frame 20's end, and at a stop after the next interrupt;
//  - a stop as the ULA raises INT, the interrupt due (a .szx alone: a .z80
//    cannot hold it), and one just after an EI, due after the next
//    instruction, which reads FRAMES before the interrupt counts it (held
//    as it stood before the EI, which Fuse runs);
//  - a stop in the interrupt's routine, INT still held;
//  - retake's first routine, to be interrupted again while INT is held:
//    just after its EI (held as it stood before the EI), and as the
//    interrupt is due again (a .szx alone).
// Fuse paints the last line whole in the border's last colour (see
// PicturesFromTheLoadAreFusesFrames): where the border moves, the first 239
// are compared.
TEST_F(Fuse, SavedZ80AndSzxGoOnAsTheirOriginals)
{
    const struct {
        const char *name;
        bytes code;
        std::vector<std::vector<std::string>> runs; // each from the last one's save
        unsigned ended;                             // frames the original had ended at the save
        std::vector<unsigned> more;                 // frames on, compared
        bool z80;                                   // a .z80 holds it too
        unsigned rows;                              // the picture's lines compared
    } cases[] = {
        {"beamborder", program("beamborder"), {{"-n", "50"}}, 50, {1, 2, 10}, true, fuseh - 1},
        {"beamborder",
         program("beamborder"),
         {{"-n", "50"}, {"--until-pc", "32769"}},
         50,
         {1, 3},
         true,
         fuseh - 1},
        {"seeded", program("seeded"), {{"-n", "20"}}, 20, {1, 10, 25}, true, fuseh},
        {"seeded",
         program("seeded"),
         {{"-n", "20"}, {"--until-pc", "32796"}}, // cell, after the frame's HALT
         20,
         {1, 25},
         true,
         fuseh},
        {"due",
         bytes("\xfb") + bytes(55, '\0') + bytes("\x3c\xd3\xfe\x18\xfb", 5),
         {{"--until-pc", "32824"}},
         0,
         {1, 5},
         false,
         fuseh - 1},
        {"afterei",
         bytes(55, '\0') + bytes("\xfb\x3a\x78\x5c\x32\x40\x9c\x3c\xd3\xfe\x18\xfb", 12),
         {{"--until-pc", "32824"}},
         0,
         {1, 5},
         true,
         fuseh - 1},
        {"due",
         bytes("\xfb") + bytes(55, '\0') + bytes("\x3c\xd3\xfe\x18\xfb", 5),
         {{"--until-pc", "0x38"}},
         0,
         {1, 5},
         true,
         fuseh - 1},
        // count8 + 1, after its EI; count8 + 3, after its DD INC E
        {"retake", program("retake"), {{"--until-pc", "32851"}}, 0, {1, 8}, true, fuseh},
        {"retake", program("retake"), {{"--until-pc", "32853"}}, 0, {1, 8}, false, fuseh},
    };
    std::vector<movie> movies;          // each case's original, then its saves
    std::vector<std::size_t> originals; // where each case's stands in movies
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string sna =
            link(c.name + std::to_string(i), c.code, 32768, {"--bare", "--start", "32768"});
        ASSERT_NE(sna, "");
        originals.push_back(movies.size());
        movie original{sna, {}, {}};
        for (const unsigned m : c.more)
            original.frames.push_back(c.ended + m);
        movies.push_back(original);
        for (const char *format : {".szx", ".z80"}) {
            if (!c.z80 && format == std::string(".z80"))
                continue;
            std::string from = sna, saved;
            for (std::size_t r = 0; r < c.runs.size(); ++r) {
                saved = (work / (std::string(c.name) + std::to_string(i) + "-" + std::to_string(r) +
                                 format))
                            .string();
                std::vector<std::string> args = {"--rom", OPENSE_ROM, "-f", "--save", saved};
                args.insert(args.end(), c.runs[r].begin(), c.runs[r].end());
                args.push_back(from);
                const outcome o = exec(RUN_PATH, args);
                ASSERT_EQ(o.status, 0) << typed(args) << ": " << o.err;
                from = saved;
            }
            // Where Fuse's count stands as it loads the file.
            const bytes file = get(saved);
            snapptr snap(libspectrum_snap_alloc());
            ASSERT_EQ(libspectrum_snap_read(snap.get(),
                                            reinterpret_cast<const libspectrum_byte *>(file.data()),
                                            file.size(), LIBSPECTRUM_ID_UNKNOWN, saved.c_str()),
                      LIBSPECTRUM_ERROR_NONE);
            const unsigned before = // Fuse's frames before the one -n 1 ends in
                libspectrum_snap_tstates(snap.get()) >= frametstates - intat ? 1 : 0;
            movie m{saved, {}, {}};
            for (const unsigned more : c.more)
                m.frames.push_back(more - 1 + before);
            movies.push_back(m);
        }
    }
    originals.push_back(movies.size());
    ASSERT_TRUE(record(movies));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const movie &original = movies[originals[i]];
        for (std::size_t n = originals[i] + 1; n < originals[i + 1]; ++n) {
            const movie &saved = movies[n];
            SCOPED_TRACE(saved.sna);
            for (std::size_t f = 0; f < c.more.size(); ++f) {
                const std::string on = std::to_string(c.more[f]) + " frames on";
                const mismatch fuse = compare(original.shown[f], saved.shown[f], c.rows);
                EXPECT_EQ(fuse.pixels, 0) << on << " in Fuse: " << fuse.first;
                picture ran;
                fs::remove(work / "on.png");
                ASSERT_TRUE(runpicture(saved.sna, work / "on.png", c.more[f], &ran));
                const mismatch run = compare(original.shown[f], ran, c.rows);
                EXPECT_EQ(run.pixels, 0) << on << " in tavrik-run, Fuse's original: " << run.first;
            }
        }
    }
}

// Pictures that tavrik-run draws from the load on, whose every frame
// depends on where in its frame the snapshot started: its PNG of -n n is
// Fuse's frame n after loading the same snapshot, as it is, pixel for
// pixel, and its GIF's frames 1 to n are Fuse's 1 to n (the first that
// differs is told). Fuse's frames are those record takes from its movie.
//  - seeded.asm, random cells each frame, seeded from R and FRAMES and
//    stirred with R: every HALT's wait shows, and a start at the interrupt
//    shows from the first frame on (24,320 pixels of 76,800 differed at the
//    end);
//  - beamborder.asm, the border changed every 27 T-states from the load on,
//    interrupts off: a start at the interrupt, 224 T-states after Fuse's,
//    moves every stripe a line (9,000 to 16,000 pixels a frame); one 4
//    T-states off differs in frame 1 alone (1,136 pixels), the ULA's waits
//    for its port then pulling the loop into step, so every frame counts.
//    Fuse paints the picture's last line whole in the colour the border
//    takes last (see verification.md), so the first 239 lines are compared.
TEST_F(Fuse, PicturesFromTheLoadAreFusesFrames)
{
    const struct {
        const char *name;
        unsigned frames;
        unsigned rows; // the picture's lines compared, from the top
    } cases[] = {{"seeded", 60, fuseh}, {"beamborder", 12, fuseh - 1}};
    std::vector<movie> movies;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sna =
            link(c.name, program(c.name), 32768, {"--bare", "--start", "32768"});
        ASSERT_NE(sna, "");
        movie m{sna, {}, {}};
        for (unsigned f = 1; f <= c.frames; ++f)
            m.frames.push_back(f);
        movies.push_back(m);
    }
    ASSERT_TRUE(record(movies));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const outcome o =
            exec(RUN_PATH, {"--rom", OPENSE_ROM, "-n", std::to_string(c.frames), "--png",
                            name + ".png", "--gif", name + ".gif", movies[i].sna});
        ASSERT_EQ(o.status, 0) << o.err;
        picture ran;
        ASSERT_TRUE(readpng(work / (name + ".png"), &ran));
        const picture &fuse = movies[i].shown.back();
        const mismatch m = compare(fuse, ran, c.rows);
        EXPECT_EQ(m.pixels, 0) << "pixels of tavrik-run's PNG of frame " << c.frames
                               << " differ from Fuse's, " << m.first
                               << (m.pixels ? keep(name, fuse, work / (name + ".png")) : "");

        std::vector<picture> gif;
        ASSERT_TRUE(gifpictures(work / (name + ".gif"), &gif));
        ASSERT_EQ(gif.size(), c.frames) << "the GIF's frames";
        for (std::size_t f = 0; f < gif.size(); ++f) {
            const mismatch g = compare(movies[i].shown[f], gif[f], c.rows);
            if (g.pixels != 0) {
                ADD_FAILURE() << "the GIF's frame " << f + 1 << " is the first that differs from "
                              << "Fuse's, in " << g.pixels << " pixels, " << g.first;
                break;
            }
        }
    }
}

// Ports read as Fuse's 48K reads them: each program's picture is Fuse's
// frame after loading the same snapshot, pixel for pixel, and shows what
// the Fuse of this machine's reads gives.
//  - earbit.asm: port 254's EAR input with no tape, as loaded and after
//    writes of MIC and EAR in turn, the reads kept as the screen's first
//    bytes: an issue 3's 191 255 191 191 255 (a machine that read it as 1
//    kept 255 five times);
//  - floatbus.asm: port 255, which no device answers, read 2936 times, 51
//    T-states apart across a frame and then in INIRs whose ports are
//    contended among others, the reads shown as the bitmap: every one is
//    the byte the ULA was fetching for the picture at its T-state, or 255;
//  - floatsync.asm: waits each frame on port 255 for row 12's attribute,
//    then turns the border red: the stripe starts beside one of the pixel
//    lines of row 12 (in frames 4 and 5, its third and second).
TEST_F(Fuse, ReadsThePortsAsFuseDoes)
{
    const struct {
        const char *name;
        std::vector<unsigned> frames; // those compared, after loading
        std::vector<int> bytes; // the screen's first bytes they show, where the program shows them
        int redrow; // the row of cells beside whose pixel lines red first shows; -1: none, or above
    } cases[] = {
        {"earbit", {2}, {191, 255, 191, 191, 255}, -1},
        {"floatbus", {14}, {}, -1},
        {"floatsync", {4, 5}, {}, 12},
    };
    std::vector<movie> movies;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sna =
            link(c.name, program(c.name), 32768, {"--bare", "--start", "32768"});
        ASSERT_NE(sna, "");
        movies.push_back({sna, c.frames, {}});
    }
    ASSERT_TRUE(record(movies));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            const std::string name = c.name + std::string("-") + std::to_string(c.frames[f]);
            SCOPED_TRACE(name);
            picture ran;
            ASSERT_TRUE(runpicture(movies[i].sna, work / (name + ".png"), c.frames[f], &ran));
            const picture &fuse = movies[i].shown[f];
            const mismatch m = compare(fuse, ran);
            EXPECT_EQ(m.pixels, 0)
                << "pixels of tavrik-run's PNG of frame " << c.frames[f] << " differ from Fuse's, "
                << m.first << (m.pixels ? keep(name, fuse, work / (name + ".png")) : "");
            if (!c.bytes.empty()) {
                EXPECT_EQ(listed(bytesshown(ran, static_cast<unsigned>(c.bytes.size()))),
                          listed(c.bytes));
            }
            const unsigned red = firstrowwith(ran, fusecolour(2));
            EXPECT_EQ(red < borderh ? -1 : static_cast<int>((red - borderh) / 8), c.redrow)
                << "the row of cells beside which tavrik-run's picture first shows red, its row "
                << red;
        }
    }
}

// Fuse from power-on, recording: the snapshots its recording holds (at the
// start, at frame ends every 250 frames, and after the interrupt when it
// quits) are the machine booting the same ROM, frame for frame: registers,
// T-state and the whole RAM. The templates boot on this machine. And each
// of Fuse's snapshots, as a .szx, starts the machine that goes on as the
// booting one: those at frames' ends halted, their interrupt waiting.
TEST_F(Fuse, BootsTheRomAsFuseBootsIt)
{
    const fs::path rzx = work / "boot.rzx";
    const std::vector<std::string> args = {FUSE,
                                           "--machine",
                                           "48",
                                           "--rom-48",
                                           OPENSE_ROM,
                                           "--no-sound",
                                           "--no-statusbar",
                                           "--no-confirm-actions",
                                           "--rzx-autosaves",
                                           "--embed-snapshot",
                                           "--record",
                                           rzx.string()};
    const std::vector<std::string> env = fuseenv();
    // Past frame 250 at Fuse's 50 a second, and quit as SIGTERM asks, which
    // writes the recording; Fuse now and then stops at once, so again then.
    bytes recording;
    for (int start = 0; start < 5 && recording.empty(); ++start) {
        fs::remove(rzx);
        background fuse;
        fuse.pid = spawn(args, env, root / "fuse.log");
        std::this_thread::sleep_for(std::chrono::seconds(7));
        if (!fuse.running())
            continue;
        kill(fuse.pid, SIGTERM);
        int status = 0;
        waitpid(fuse.pid, &status, 0);
        fuse.pid = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            recording = get(rzx);
    }
    ASSERT_FALSE(recording.empty()) << "Fuse wrote no recording: " << get(root / "fuse.log");

    libspectrum_rzx *r = libspectrum_rzx_alloc();
    ASSERT_EQ(libspectrum_rzx_read(r, reinterpret_cast<const libspectrum_byte *>(recording.data()),
                                   recording.size()),
              LIBSPECTRUM_ERROR_NONE);
    spectrum zx, loaded;
    ASSERT_TRUE(zx);
    ASSERT_TRUE(loaded);
    zx.poweron(testrom());
    std::size_t frames = 0, snapshots = 0;
    for (libspectrum_rzx_iterator it = libspectrum_rzx_iterator_begin(r); it;
         it = libspectrum_rzx_iterator_next(it)) {
        if (libspectrum_rzx_iterator_get_type(it) == LIBSPECTRUM_RZX_INPUT_BLOCK) {
            frames += libspectrum_rzx_iterator_get_frames(it);
            continue;
        }
        if (libspectrum_rzx_iterator_get_type(it) != LIBSPECTRUM_RZX_SNAPSHOT_BLOCK)
            continue;
        libspectrum_snap *snap = libspectrum_rzx_iterator_get_snap(it);
        SCOPED_TRACE("Fuse's snapshot at frame " + std::to_string(frames));
        ++snapshots;
        ASSERT_GE(frames, zx.frames());
        // Fuse's frames end at the interrupt, intat into the machine's.
        zx.runframes(frames - zx.frames());
        while (zx.tstate() < intat)
            zx.step();
        // A frame's end, before Fuse takes 69888 off its T-states; or past
        // the interrupt, which Fuse quits after.
        long t = static_cast<long>(libspectrum_snap_tstates(snap));
        if (t >= frametstates)
            t -= frametstates;
        else if (frames > 0 && zx.interruptdue())
            zx.step();
        t += intat;
        const z80regs g = zx.regs();
        const auto pair = [](unsigned hi, unsigned lo) { return hi << 8 | lo; };
        EXPECT_EQ(zx.tstate(), t);
        EXPECT_EQ(g.pc, libspectrum_snap_pc(snap));
        EXPECT_EQ(g.sp, libspectrum_snap_sp(snap));
        EXPECT_EQ(g.af, pair(libspectrum_snap_a(snap), libspectrum_snap_f(snap)));
        EXPECT_EQ(g.bc, libspectrum_snap_bc(snap));
        EXPECT_EQ(g.de, libspectrum_snap_de(snap));
        EXPECT_EQ(g.hl, libspectrum_snap_hl(snap));
        EXPECT_EQ(g.af_, pair(libspectrum_snap_a_(snap), libspectrum_snap_f_(snap)));
        EXPECT_EQ(g.bc_, libspectrum_snap_bc_(snap));
        EXPECT_EQ(g.de_, libspectrum_snap_de_(snap));
        EXPECT_EQ(g.hl_, libspectrum_snap_hl_(snap));
        EXPECT_EQ(g.ix, libspectrum_snap_ix(snap));
        EXPECT_EQ(g.iy, libspectrum_snap_iy(snap));
        EXPECT_EQ(g.i, libspectrum_snap_i(snap));
        EXPECT_EQ(g.r, libspectrum_snap_r(snap));
        EXPECT_EQ(g.im, static_cast<unsigned>(libspectrum_snap_im(snap)));
        EXPECT_EQ(g.iff1, libspectrum_snap_iff1(snap) != 0);
        EXPECT_EQ(g.iff2, libspectrum_snap_iff2(snap) != 0);
        EXPECT_EQ(zx.halted(), libspectrum_snap_halted(snap) != 0);
        EXPECT_TRUE(ram48(snap) ==
                    bytes(reinterpret_cast<const char *>(zx.mem + romlen), memlen - romlen))
            << "the RAM differs";

        // Fuse's snapshot as a .szx, which tavrik-run reads: the machine it
        // starts goes on as the booting one, through the interrupt that a
        // frame's end leaves waiting, to the next frame's end.
        libspectrum_byte *szx = nullptr;
        std::size_t len = 0;
        int flags = 0;
        ASSERT_EQ(libspectrum_snap_write(&szx, &len, &flags, snap, LIBSPECTRUM_ID_SNAPSHOT_SZX,
                                         nullptr, 0),
                  LIBSPECTRUM_ERROR_NONE);
        const std::vector<unsigned char> file(szx, szx + len);
        libspectrum_free(szx);
        snapshot held;
        const result read = reademulated(file, "fuse.szx", &held);
        ASSERT_TRUE(read) << read.message();
        startsnapshot(held, testrom(), loaded);
        EXPECT_EQ(loaded.tstate(), zx.tstate());
        for (int step = 0; step < 2; ++step) {
            zx.step();
            loaded.step();
        }
        zx.runframes(1);
        loaded.runframes(1);
        char shown[regslen], want[regslen];
        EXPECT_EQ(std::string(shown, showregs(loaded.regs(), shown)),
                  std::string(want, showregs(zx.regs(), want)));
        EXPECT_EQ(loaded.tstate(), zx.tstate());
        EXPECT_TRUE(std::equal(zx.mem + romlen, zx.mem + memlen, loaded.mem + romlen))
            << "the RAM differs, run on from the .szx";
    }
    libspectrum_rzx_free(r);
    EXPECT_GE(snapshots, 3u) << "the start, frame 250's and the last";
}

} // namespace
