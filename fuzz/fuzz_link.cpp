// Fuzzes the whole link run, as the command makes it, against what it must leave.
//
// The input is the link: two bytes choose the load address, two more the
// template's length (its bytes are a fixed pattern), and the rest is the
// object. Every run links real files, in a folder of the target's own that
// is made at the first run and removed at the exit (fuzz/run gives it a
// TMPDIR that it removes, so a crash leaves nothing behind either).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link.h"
#include "linkbytes.h"
#include "must.h"
#include "snapshot.h"

namespace {

char folder[4096]; // in TMPDIR, else /tmp
constexpr char objname[] = "prog.bin", nome[] = "prog.sna", reportname[] = "report";

void leave()
{
    for (const char *name : {objname, nome, reportname, imgname})
        unlink(name);
    if (chdir("/") == 0)
        rmdir(folder);
}

void enter()
{
    static const bool entered = [] {
        const char *tmp = std::getenv("TMPDIR");
        const int n =
            std::snprintf(folder, sizeof folder, "%s/fuzz_link-XXXXXX", tmp && *tmp ? tmp : "/tmp");
        must(n > 0 && static_cast<std::size_t>(n) < sizeof folder, "a folder name that fits");
        must(mkdtemp(folder) != nullptr && chdir(folder) == 0, "a folder of its own");
        std::atexit(leave);
        return true;
    }();
    (void)entered;
}

void save(const char *name, const bytes &b)
{
    std::FILE *f = std::fopen(name, "wb");
    must(f != nullptr, "a file is created");
    const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    must(std::fclose(f) == 0 && written, "a file takes its bytes");
}

bytes load(std::FILE *f)
{
    bytes b;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        b.append(buf, n);
    must(!std::ferror(f), "a file reads back");
    return b;
}

bytes load(const char *name)
{
    std::FILE *f = std::fopen(name, "rb");
    must(f != nullptr, "a file opens");
    bytes b = load(f);
    must(std::fclose(f) == 0, "a file closes");
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    enter();
    const long addr = loadmin + (data[0] | data[1] << 8) % (loadmax - loadmin + 1);
    const std::size_t tpllen = static_cast<std::size_t>(data[2] | data[3] << 8);
    bytes tpl(tpllen, '\0');
    for (std::size_t i = 0; i < tpllen; ++i)
        tpl[i] = static_cast<char>(i * 7 + 3);
    const bytes obj(reinterpret_cast<const char *>(data) + 4, size - 4);
    save(imgname, tpl);
    save(objname, obj);

    char address[16];
    std::snprintf(address, sizeof address, "%ld", addr);
    std::FILE *report = std::fopen(reportname, "w+b");
    must(report != nullptr, "the report opens");
    must(linkobject(objname, nome, address, report) == EXIT_SUCCESS, "the link succeeds");
    must(std::fseek(report, 0, SEEK_SET) == 0 && load(report) == "\nWriting...\nDone!\n",
         "the link reports its writing, then Done!");
    must(std::fclose(report) == 0, "the report closes");

    must(load(nome) == expected(tpl, obj, static_cast<std::size_t>(addr - 16357)),
         "the output holds exactly the expected bytes");
    must(load(imgname) == tpl && load(objname) == obj, "the inputs are as they were");
    return 0;
}
