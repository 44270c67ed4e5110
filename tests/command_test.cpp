// The built command, run in a fresh folder: what it prints, its exit status, every file it leaves.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string banner = "\nLink an object code file into an SNA file"
                           "\nSyntax: Tavrik objfile.obj starting_address";
const std::string syntax = "\nSyntax: Tavrik objfile.obj starting_address";
const std::string few = "\nToo few parameters!";
const std::string badaddr = "\nBad starting address.";
const std::string openerr = "\nError in opening/creating files.";
const std::string readerr = "\nError in reading files.";
const std::string writeerr = "\nError in writing the output file.";
const std::string sameerr = "\nOutput file would overwrite an input file.";
const std::string writing = "\nWriting...";
const std::string done = "\nDone!\n";

std::string names(const std::string &obj, const std::string &out)
{
    return "\nObject file: " + obj + "\nOutput file: " + out;
}

// What a run on obj prints that stops with msg before the link begins.
std::string stopped(const std::string &obj, const std::string &msg)
{
    return banner + names(obj, obj.substr(0, obj.find('.')) + ".sna") + msg;
}

// What a completed link of obj prints.
std::string linked(const std::string &obj, const std::string &out)
{
    return banner + names(obj, out) + writing + done;
}

// Object code with the bytes that trip up text streams and byte loops:
// 255 (the end-of-file marker's value), 0, CR, LF, and MS-DOS's end of text.
const bytes object = bytes("\xff\x00\x0d\x0a\x1a\xff\xff\x01\xfe", 9) + pattern(300, 99);

using Command = Folder;

TEST_F(Command, LinksTheObjectAtTheLoadAddress)
{
    const bytes tpl = pattern(snalen);
    put("image.sna", tpl);
    put("prog.bin", object);
    put("prog.sna", pattern(100000, 3)); // an earlier output, replaced whole

    outcome r = run({"prog.bin", "32768"});

    EXPECT_EQ(r.out, linked("prog.bin", "prog.sna"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("prog.sna"), expected(tpl, object, 16411));
    std::map<std::string, bytes> want = {
        {"image.sna", tpl}, {"prog.bin", object}, {"prog.sna", expected(tpl, object, 16411)}};
    EXPECT_EQ(tree(), want);
}

TEST_F(Command, ArgumentCounts)
{
    const bytes tpl = pattern(snalen);
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{}, banner + few + syntax, 1},
        {{"prog.bin"}, banner + names("prog.bin", "prog.sna") + few + syntax, 1},
        {{"prog.bin", "32768", "49152", "extra"}, linked("prog.bin", "prog.sna"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.size());
        fs::remove(work / "prog.sna");
        put("image.sna", tpl);
        put("prog.bin", object);

        outcome r = run(c.args);

        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0)
            EXPECT_EQ(get("prog.sna"), expected(tpl, object, 16411));
        else
            EXPECT_FALSE(fs::exists(work / "prog.sna")) << "no file is created";
    }
}

TEST_F(Command, LoadAddressEdges)
{
    const bytes tpl = pattern(snalen);
    const long refused = -1;
    // Lay-in moves the object in blocks of 1 MiB: one a block long, one past it.
    const bytes block = pattern(1 << 20, 11), blockplus = pattern((1 << 20) + 1000, 13);
    const struct {
        const char *addr;
        long offs;
        const bytes &obj = object;
    } cases[] = {
        {"16383", refused},
        {"16384", 27},    // the image's first byte: the header stays the
                          // template's
        {"65535", 49178}, // the image's last byte: the rest runs past the end
        {"65536", 49179}, // appended behind the image
        {"65537", refused},
        {"32768xyz", 16411},
        {" +32768", 16411},
        {"4294999296", refused}, // 2^32 + 32768 does not wrap round to 32768
        {"-4294934528", refused},
        {"0x8000", refused},
        {"", refused},
        {"32768", 16411, block},  // exactly one lay-in block
        {"16384", 27, blockplus}, // more than one, far past the image's end
        {"16383", refused, blockplus},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.addr) + ", object of " + std::to_string(c.obj.size()));
        put("image.sna", tpl);
        put("prog.bin", c.obj);

        outcome r = run({"prog.bin", c.addr});

        EXPECT_EQ(r.err, "");
        if (c.offs == refused) {
            EXPECT_EQ(r.out, banner + names("prog.bin", "prog.sna") + badaddr);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(get("prog.sna"), tpl) << "the template copy stays behind";
        } else {
            EXPECT_EQ(r.out, linked("prog.bin", "prog.sna"));
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(get("prog.sna"), expected(tpl, c.obj, static_cast<std::size_t>(c.offs)));
        }
    }
}

TEST_F(Command, TemplateShapes)
{
    // A short template is padded with zeros, a long one is cut to one snapshot.
    for (long len : {0L, 100L, snalen - 1, snalen, snalen + 1, 70000L}) {
        SCOPED_TRACE(len);
        const bytes tpl = pattern(static_cast<std::size_t>(len));
        put("image.sna", tpl);
        put("prog.bin", object);

        outcome r = run({"prog.bin", "60000"});

        EXPECT_EQ(r.out, linked("prog.bin", "prog.sna"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(get("prog.sna"), expected(tpl, object, 60000 - 16357));
        EXPECT_EQ(get("image.sna"), tpl);
    }
}

TEST_F(Command, AnEmptyObjectLeavesTheTemplateAsItIs)
{
    const bytes tpl = pattern(snalen);
    put("image.sna", tpl);
    put("empty", "");

    outcome r = run({"empty", "32768"});

    EXPECT_EQ(r.out, linked("empty", "empty.sna"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("empty.sna"), tpl);
}

TEST_F(Command, TheOutputNameComesFromTheObjectName)
{
    const bytes tpl = pattern(snalen);
    const std::string longdir(120, 'd'), longbase(200, 'p');
    const struct {
        std::string obj, out;
    } cases[] = {
        {"%s%n%x.bin", "%s%n%x.sna"}, // printed as it stands, never as a format
        {"PROG.BIN", "PROG.sna"},
        {"noext", "noext.sna"},
        {"dir.old/prog.bin", "dir.sna"}, // the first '.' ends the base, even in a folder name
        {"./prog.bin", ".sna"},
        {"sub/prog.bin", "sub/prog.sna"},
        {longdir + "/" + longbase + ".bin", longdir + "/" + longbase + ".sna"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.obj);
        fs::remove_all(work);
        fs::create_directories((work / c.obj).parent_path());
        put("image.sna", tpl);
        put(c.obj, object);

        outcome r = run({c.obj, "32768"});

        EXPECT_EQ(r.out, linked(c.obj, c.out));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(get(c.out), expected(tpl, object, 16411));
    }

    // A base of every length up to past 64: the name is made to its length,
    // the output under it and no other.
    for (std::size_t len = 1; len <= 80; ++len) {
        const std::string base(len, 'n');
        SCOPED_TRACE(len);
        fs::remove_all(work);
        fs::create_directory(work);
        put("image.sna", tpl);
        put(base + ".bin", object);
        EXPECT_EQ(run({base + ".bin", "32768"}).out, linked(base + ".bin", base + ".sna"));
        const std::map<std::string, bytes> want = {{"image.sna", tpl},
                                                   {base + ".bin", object},
                                                   {base + ".sna", expected(tpl, object, 16411)}};
        EXPECT_TRUE(tree() == want) << "not the output alone, under its name";
    }
}

TEST_F(Command, AFileOnAnotherFileSystemIsAnotherFile)
{
    // Two file systems number their files apart: the output in one has the
    // template's inode number in the other, and is no input. Each a tmpfs of
    // a private mount namespace, whose files are numbered from 2 in the order
    // they are made.
    if (onwindows())
        GTEST_SKIP() << "the file systems are the host's";
    if (exec("unshare", {"-rm", "true"}).status != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare -rm)";
    fs::create_directories(work / "a");
    fs::create_directories(work / "b");
    const bytes tpl = pattern(snalen);
    put("image.bin", tpl);
    put("object.bin", object);
    const std::string script = R"sh(set -e
mount -t tmpfs none a && mount -t tmpfs none b
cp image.bin a/image.sna && cp object.bin b/prog.sna && cp object.bin b/prog.bin
test "$(stat -c %i a/image.sna)" = "$(stat -c %i b/prog.sna)"
cd a && "$0" "$1/b/prog.bin" 32768 && cmp "$1/b/prog.sna" "$1/expected.sna")sh";
    put("expected.sna", expected(tpl, object, 16411));
    const outcome o = exec("unshare", {"-rm", "sh", "-c", script, TAVRIK_PATH, work.string()});
    EXPECT_EQ(o.out, linked(work.string() + "/b/prog.bin", work.string() + "/b/prog.sna"));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
}

TEST_F(Command, FilesThatDoNotOpen)
{
    const bytes tpl = pattern(snalen);
    // A chain of dangling symbolic links from the output to the template's
    // name, longer than any system follows: it opens nothing, and creates
    // nothing at its end.
    constexpr int chain = 70;
    const auto link = [](int i) {
        return i == 0 ? std::string("prog.sna") : "l" + std::to_string(i);
    };
    const auto target = [&](int i) {
        return i + 1 < chain ? link(i + 1) : std::string("image.sna");
    };
    std::map<std::string, bytes> chained = {{"prog.bin", object}};
    for (int i = 0; i < chain; ++i)
        chained[link(i)] = "-> " + target(i);
    const struct {
        const char *what, *obj;
        std::function<void()> setup;
        std::map<std::string, bytes> after;
    } cases[] = {
        {"object missing, earlier output emptied",
         "prog.bin",
         [&] {
             put("image.sna", tpl);
             put("prog.sna", object);
         },
         {{"image.sna", tpl}, {"prog.sna", ""}}},
        {"template missing",
         "prog.bin",
         [&] { put("prog.bin", object); },
         {{"prog.bin", object}, {"prog.sna", ""}}},
        {"output is a folder",
         "prog.bin",
         [&] {
             put("image.sna", tpl);
             put("prog.bin", object);
             fs::create_directory(work / "prog.sna");
         },
         {{"image.sna", tpl}, {"prog.bin", object}, {"prog.sna", "(folder)"}}},
        {"object named like its output, missing",
         "prog.sna",
         [&] { put("image.sna", tpl); },
         {{"image.sna", tpl}, {"prog.sna", ""}}},
        {"object and output in a missing folder",
         "nodir/prog.bin",
         [&] { put("image.sna", tpl); },
         {{"image.sna", tpl}}},
        {"output a chain of dangling links to the template's name, longer than any followed",
         "prog.bin",
         [&] {
             put("prog.bin", object);
             for (int i = 0; i < chain; ++i)
                 fs::create_symlink(target(i), work / link(i));
         },
         chained},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        c.setup();

        outcome r = run({c.obj, "32768"});

        EXPECT_EQ(r.out, stopped(c.obj, openerr));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(tree(), c.after);
    }
}

TEST_F(Command, ReadErrorsAreFailures)
{
    const bytes tpl = pattern(snalen);
    // A folder opens for reading but gives no bytes; on Windows it does not
    // open at all.
    const bool win = onwindows();

    // The template's read fails.
    put("prog.bin", object);
    fs::create_directory(work / "image.sna");
    outcome r = run({"prog.bin", "32768"});
    EXPECT_EQ(r.out, banner + names("prog.bin", "prog.sna") + (win ? openerr : readerr));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(get("prog.sna"), "");

    // The object's read fails once the template copy stands.
    fs::remove_all(work);
    fs::create_directories(work / "dir");
    put("image.sna", tpl);
    r = run({"dir", "32768"});
    EXPECT_EQ(r.out, banner + names("dir", "dir.sna") + (win ? openerr : writing + readerr));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(get("dir.sna") == (win ? "" : tpl));
}

TEST_F(Command, WriteErrorsAreFailures)
{
    const bytes tpl = pattern(snalen);
    put("image.sna", tpl);
    put("prog.bin", object);

    // A full disk: the template copy cannot be written.
    fs::create_symlink("/dev/full", work / "prog.sna");
    outcome r = run({"prog.bin", "32768"});
    EXPECT_EQ(r.out, banner + names("prog.bin", "prog.sna") + writeerr);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    fs::remove(work / "prog.sna");

    const bytes big = pattern(8 << 20, 5);
    put("big.bin", big);
    const struct {
        const char *what, *obj, *addr;
        rlim_t limit;
        std::string out;
    } cases[] = {
        {"limit hit in the template copy", "prog.bin", "32768", 1000,
         banner + names("prog.bin", "prog.sna") + writeerr},
        {"limit hit laying in a large object", "big.bin", "32768", 1 << 20,
         banner + names("big.bin", "big.sna") + writing + writeerr},
        {"limit shows only when the output is closed", "prog.bin", "65536", snalen,
         banner + names("prog.bin", "prog.sna") + writing + writeerr},
        // The copy's last bytes wait in the stream's buffer, whose flush fails
        // once the address is refused: the address is what is told.
        {"limit shows only when the copy is closed, the address bad", "prog.bin", "16383",
         snalen - 1, banner + names("prog.bin", "prog.sna") + badaddr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        r = run({c.obj, c.addr}, c.limit);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_EQ(get("image.sna"), tpl);
    EXPECT_EQ(get("big.bin"), big);
}

TEST_F(Command, TheStatusIsTheLinksWhereverTheMessagesGo)
{
    // The signals a write can raise are the host's; under Wine the Windows
    // build never meets them.
    if (onwindows())
        GTEST_SKIP() << "standard output's faults are the host's";
    const bytes tpl = pattern(snalen);
    const struct {
        const char *what, *redirect; // sets up standard output in sh
    } outs[] = {
        {"closed", "exec >&-"},
        {"a full disk", "exec >/dev/full"},
        // Its one reader, which lets the write end open, is gone before the run.
        {"a pipe nobody reads", "mkfifo pipe && exec 3<>pipe >pipe 3<&- && rm pipe"},
    };
    const struct {
        const char *addr;
        int status;
    } links[] = {{"32768", 0}, {"16383", 1}};
    for (const auto &o : outs)
        for (const auto &l : links) {
            SCOPED_TRACE(std::string("standard output ") + o.what + ", address " + l.addr);
            fs::remove(work / "prog.sna");
            put("image.sna", tpl);
            put("prog.bin", object);

            outcome r = exec("sh", {"-c", std::string(o.redirect) + " && exec \"$0\" \"$@\"",
                                    TAVRIK_PATH, "prog.bin", l.addr});

            EXPECT_EQ(r.status, l.status);
            EXPECT_EQ(r.out, "");
            // Closed, standard output's descriptor is the object's: it stays as it was.
            const std::map<std::string, bytes> want = {
                {"image.sna", tpl},
                {"prog.bin", object},
                {"prog.sna", l.status == 0 ? expected(tpl, object, 16411) : tpl}};
            EXPECT_EQ(tree(), want);
        }
}

TEST_F(Command, RefusesAnOutputThatIsAnInput)
{
    const bytes tpl = pattern(snalen);
    const auto notemplate = [&] { fs::remove(work / "image.sna"); };
    // Names differ in case on Linux only; a dangling symbolic link is the
    // host's under Wine, which Windows programs seldom meet.
    enum { everywhere, windowsonly, linuxonly };
    const struct {
        const char *what;
        std::string obj;
        std::function<void()> setup;
        int where = everywhere;
    } cases[] = {
        {"object named like its output", "prog.sna", [&] { put("prog.sna", object); }},
        {"output named like the template", "image.bin", [&] { put("image.bin", object); }},
        // The output would be the template, made empty by its own run.
        {"output named like a template not there", "image.bin",
         [&] {
             notemplate();
             put("image.bin", object);
         }},
        {"output the template's name by an absolute path, template not there",
         (work / "image.bin").string(),
         [&] {
             notemplate();
             put("image.bin", object);
         }},
        {"output the template's name through a linked folder, template not there", "here/image.bin",
         [&] {
             notemplate();
             fs::create_directory_symlink(".", work / "here");
             put("image.bin", object);
         }},
        {"output a dangling symbolic link to the template's name", "prog.bin",
         [&] {
             notemplate();
             put("prog.bin", object);
             fs::create_symlink("sub/../image.sna", work / "prog.sna");
             fs::create_directory(work / "sub");
         },
         linuxonly},
        {"output in a folder, a dangling symbolic link to the template's absolute name",
         "sub/prog.bin",
         [&] {
             notemplate();
             fs::create_directory(work / "sub");
             put("sub/prog.bin", object);
             fs::create_symlink(work / "image.sna", work / "sub/prog.sna");
         },
         linuxonly},
        // A chain of two dangling links, in one folder and through another,
        // each relative target read from its own link's folder.
        {"output a chain of two dangling symbolic links to the template's name", "prog.bin",
         [&] {
             notemplate();
             put("prog.bin", object);
             fs::create_symlink("next.sna", work / "prog.sna");
             fs::create_symlink("image.sna", work / "next.sna");
         },
         linuxonly},
        {"output a chain of two dangling symbolic links through a folder to the template's name",
         "prog.bin",
         [&] {
             notemplate();
             put("prog.bin", object);
             fs::create_directory(work / "sub");
             fs::create_symlink("sub/next.sna", work / "prog.sna");
             fs::create_symlink("../image.sna", work / "sub/next.sna");
         },
         linuxonly},
        {"output the template's name in capitals, template not there", "IMAGE.bin",
         [&] {
             notemplate();
             put("IMAGE.bin", object);
         },
         windowsonly},
        {"the template as the object", "image.sna", [] {}},
        {"output a hard link to the object", "prog.bin",
         [&] {
             put("prog.bin", object);
             fs::create_hard_link(work / "prog.bin", work / "prog.sna");
         }},
        {"output a hard link to the template", "prog.bin",
         [&] {
             put("prog.bin", object);
             fs::create_hard_link(work / "image.sna", work / "prog.sna");
         }},
        {"output a symbolic link to the object", "prog.bin",
         [&] {
             put("prog.bin", object);
             fs::create_symlink("prog.bin", work / "prog.sna");
         }},
        {"output a symbolic link to the template", "sub/prog.bin",
         [&] {
             fs::create_directory(work / "sub");
             put("sub/prog.bin", object);
             fs::create_symlink("../image.sna", work / "sub/prog.sna");
         }},
        {"object a symbolic link to the output", "prog.bin",
         [&] {
             put("prog.sna", object);
             fs::create_symlink("prog.sna", work / "prog.bin");
         }},
    };
    for (const auto &c : cases) {
        if (c.where != everywhere && (c.where == windowsonly) != onwindows())
            continue;
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        put("image.sna", tpl);
        c.setup();
        const auto before = tree();

        outcome r = run({c.obj, "32768"});

        EXPECT_EQ(r.out, stopped(c.obj, sameerr));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(tree(), before) << "no file is touched";
    }
}

} // namespace
