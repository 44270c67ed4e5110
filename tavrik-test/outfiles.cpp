// Each file a run writes checked before it runs; the pictures' folder made, their names chosen.
#include "outfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "filekind.h"

namespace {

constexpr mode_t foldermode = 0777; // less the umask, as any folder made

// The pictures a stem names, as a failed check saves them.
constexpr const char *picturekinds[] = {".diff.png", ".found.png"};

// Whether both pictures of stem may be saved without writing over a file
// the run reads or another that it writes, into *free.
result unclaimed(const std::string &stem, const filesread &reads,
                 const std::vector<const char *> &written, bool *free)
{
    *free = false;
    // Both names must be free before a stem is taken: with STEM.diff.png free and STEM.found.png
    // the name of a file the run reads, the whole stem is passed over.
    for (const char *kind : picturekinds) {
        const std::string name = stem + kind;
        const std::string *read;
        // Two endings share this return: a failed look gives its error, while a name that would
        // replace a file the run reads gives success with *free still false, which sends
        // picturestems on to the next number.
        if (const result r = reads.replaced(name.c_str(), &read); !r || read)
            return r;
        for (const char *w : written)
            if (sameplace(name.c_str(), w))
                return {};
    }
    *free = true;
    return {};
}

// The first bytes of the regular file at name past a UTF-8 byte order
// mark and blanks, up to len (three unless said), into *start: none for an
// empty file, and for nothing there, a link or what a save refuses
// itself, which *regular says is no file.
result firstbytes(const char *name, std::string *start, bool *regular, std::size_t len = 3)
{
    struct stat st;
    start->clear();
    *regular = false;
    // lstat looks at the link itself, so a symbolic link is never opened, even when what it leads
    // to is a regular file.
    if (lstat(name, &st) != 0)
        return errno == ENOENT ? result() : result::failed(std::strerror(errno), name);
    if (!S_ISREG(st.st_mode))
        return {};
    *regular = true;
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return result::failed(std::strerror(errno), name);
    int c = std::fgetc(f);
    // The mark is dropped only when all three of its bytes are there. On a partial one c stays
    // 0xEF and becomes the first byte of *start, which no caller accepts.
    if (c == 0xEF && std::fgetc(f) == 0xBB && std::fgetc(f) == 0xBF)
        c = std::fgetc(f);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        c = std::fgetc(f);
    // The length is tested after each byte is added, so no more than len are kept and a shorter
    // file gives what it has. A file of blanks alone leaves *start empty, as an empty file does.
    for (; c != EOF; c = std::fgetc(f)) {
        *start += static_cast<char>(c);
        if (start->size() == len)
            break;
    }
    const bool read = !std::ferror(f);
    // fclose may change errno, so the reason for a failed read is put by first; the message below
    // takes errno afresh only when reading went well and closing did not.
    const int err = errno;
    if (std::fclose(f) != 0 || !read)
        return result::failed(std::strerror(read ? errno : err), name);
    return {};
}

} // namespace

result replacesreport(const char *name)
{
    std::string start;
    bool regular;
    // With !regular, r is a success, so a name where nothing stands, or a link, passes without any
    // look at its contents.
    if (const result r = firstbytes(name, &start, &regular); !r || !regular)
        return r;
    // The test for empty comes first, as start[0] means something only when there is a byte.
    if (start.empty() || start[0] == '<')
        return {};
    return result::failed("it exists and is no JUnit report; give the report another name", name);
}

result replacescoverage(const char *name)
{
    std::string start;
    bool regular;
    if (const result r = firstbytes(name, &start, &regular); !r || !regular)
        return r;
    // firstbytes stops at three bytes, so comparing the whole of start tests how the file begins:
    // a file starting TN:beep gives just TN: here.
    if (start.empty() || start[0] == '<' || start == "TN:" || start == "SF:")
        return {};
    return result::failed("it exists and is no coverage file; give the coverage another name",
                          name);
}

result replacesprofile(const char *name)
{
    // The array's size counts the ending null, so one is taken off to read exactly the 18 bytes of
    // the text; with any other length the comparison below could not be equal.
    static constexpr char format[] = "# callgrind format";
    std::string start;
    bool regular;
    if (const result r = firstbytes(name, &start, &regular, sizeof format - 1); !r || !regular)
        return r;
    if (start.empty() || start == format)
        return {};
    return result::failed("it exists and is no callgrind profile; give the profile another name",
                          name);
}

result runreads(const std::string &rom, const std::vector<const char *> &symbolfiles,
                const std::vector<const char *> &listingfiles, const std::vector<casefile> &files,
                filesread *reads)
{
    // Each name goes with the words that say what it is, so that reads can tell the user which
    // file a clash is with. The names are gathered first and added in one loop, which stops at the
    // first that fails.
    std::vector<std::pair<std::string, const char *>> named = {{rom, "the ROM"}};
    for (const char *file : symbolfiles)
        named.push_back({file, "a symbol file"});
    for (const char *file : listingfiles)
        named.push_back({file, "a listing"});
    for (const casefile &f : files) {
        named.push_back({f.path, "a cases file to run"});
        for (const snapshotimage &s : f.snapshots)
            named.push_back({s.path, "a snapshot a test runs"});
        for (const std::string &file : f.symbols.files())
            named.push_back({file, "a symbol file"});
        for (const std::string &file : f.listed.files())
            named.push_back({file, "a listing"});
        for (const expectedpicture &p : f.pictures)
            named.push_back({p.path, "a picture a test expects"});
    }
    for (const auto &[name, what] : named)
        if (const result r = reads->add(name, what); !r)
            return r;
    return {};
}

result claimfiles(const testargs &a, const filesread &reads, std::vector<const char *> *written)
{
    // Pointers into testfiles, which lasts as long as the program; they keep each earlier file's
    // what for the message, which the bare names in *written could not give.
    std::vector<const testfile *> claimed;
    for (const testfile &f : testfiles) {
        // The entry's member pointer picks its option out of a; null means the option was not
        // given, and nothing is checked or claimed for it.
        const char *file = a.*f.name;
        if (!file)
            continue;
        if (const result r = reads.spares(file, f.what); !r)
            return r;
        // Compared by place and not by spelling alone. With the coverage given the report's name,
        // the message is "it is the report; give the coverage another name".
        for (const testfile *g : claimed)
            if (sameplace(file, a.*g->name))
                return result::failed(
                    "it is " + std::string(g->what) + "; give " + f.what + " another name", file);
        if (const result r = f.replaces(file); !r)
            return r;
        claimed.push_back(&f);
        // The pointer is kept, not a copy, so the strings a points to must outlive *written. A
        // file is added only once it has passed every check.
        written->push_back(file);
    }
    return {};
}

result picturefolder::make(const char *out)
{
    folder.clear();
    if (!out)
        return {};
    std::string name = out;
    // The slashes go because lstat on a name that ends in one follows a link, which would hide a
    // link that leads nowhere. The size test leaves the root folder as "/".
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat st;
    // stat follows links, so a link to a folder serves as the folder.
    if (stat(name.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return result::failed(std::string("it is ") +
                                      (kindof(st.st_mode) ? kindof(st.st_mode) : "a file") +
                                      ", not a folder",
                                  out);
    } else if (errno != ENOENT) {
        return result::failed(std::strerror(errno), out);
    } else if (lstat(name.c_str(), &st) == 0) {
        // stat found nothing but lstat finds something: the link is there and its target is not.
        return result::failed("it is a symbolic link that leads nowhere, not a folder", out);
    } else if (mkdir(name.c_str(), foldermode) != 0) {
        return result::failed(std::string("the folder cannot be made: ") + std::strerror(errno),
                              out);
    } else {
        // Set only when mkdir succeeded here, so the destructor never removes a folder that stood
        // before the run.
        made = name;
    }
    // An empty out has already failed at mkdir, so name has a last character. Typed as shots// it
    // gives shots/, and the root stays a single slash.
    folder = name.back() == '/' ? name : name + "/";
    return {};
}

picturefolder::~picturefolder()
{
    if (!made.empty())
        rmdir(made.c_str()); // empty as it was made, or kept if anything went in
}

result picturestems(const std::vector<casefile> &files, const std::string &folder,
                    const filesread &reads, const std::vector<const char *> &written,
                    std::vector<std::vector<std::string>> *stems)
{
    // Shared by all the files, so that tests in different cases files cannot be given the same
    // stem.
    std::set<std::string> taken;
    stems->assign(files.size(), {});
    for (std::size_t i = 0; i < files.size(); ++i)
        for (const testcase &c : files[i].tests) {
            std::string stem;
            if (c.picture != testcase::nopicture) {
                // c.picture is an index into its own file's pictures, so the list must stay in the
                // order the tests were numbered by.
                const std::string &expected = files[i].pictures[c.picture].path;
                // With no slash rfind gives npos, and adding 1 wraps it to 0, which takes the
                // whole path.
                std::string base = expected.substr(expected.rfind('/') + 1);
                // Longer than 4, so a picture named just .png keeps its name and the base is not
                // left empty.
                if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0)
                    base.resize(base.size() - 4);
                // With the folder shots/, tests expecting a/title.png and b/title.png get
                // shots/title and shots/title.2. If title.2 would write over a file the run reads,
                // the second test goes on to shots/title.3.
                for (unsigned n = 1;; ++n) {
                    stem = folder + base + (n == 1 ? "" : "." + std::to_string(n));
                    bool free = false;
                    if (taken.count(stem))
                        continue;
                    if (const result r = unclaimed(stem, reads, written, &free); !r)
                        return r;
                    if (free)
                        break;
                }
                taken.insert(stem);
            }
            (*stems)[i].push_back(stem);
        }
    return {};
}
