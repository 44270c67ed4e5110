// The name rule, the decimal rule, the load address, the template copy and the link, case by case.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "decimal.h"
#include "link.h"
#include "linkbytes.h"
#include "outname.h"
#include "snapshot.h"

namespace {

// Gives outname's result as a std::string so the cases can compare it by value. The returned
// string is built before nome goes out of scope, so freeing the buffer does not touch it.
std::string name(const std::string &arg)
{
    // outname hands over a buffer that the caller releases with free, hence the deleter. A null
    // result becomes a text that no case expects, so it shows as a mismatch.
    std::unique_ptr<char, decltype(&std::free)> nome(outname(arg.c_str()), &std::free);
    return nome ? nome.get() : "(no memory)";
}

// The cut comes at the first dot of the whole argument, folders included: "dir.old/prog.bin" gives
// "dir.sna", and a path that starts with a dot leaves nothing before ".sna".
TEST(OutName, FirstDotAnywhereEndsTheBase)
{
    const struct {
        const char *arg, *want;
    } cases[] = {
        {"prog.bin", "prog.sna"},
        {"prog", "prog.sna"},
        {"prog.tar.bin", "prog.sna"},
        {"PROG.BIN", "PROG.sna"},
        {"prog.sna", "prog.sna"},
        {"work\\prog.bin", "work\\prog.sna"},
        {"work/prog.bin", "work/prog.sna"},
        {"dir.old\\prog.bin", "dir.sna"},
        {"dir.old/prog.bin", "dir.sna"},
        {".\\prog.bin", ".sna"},
        {"..\\prog.bin", ".sna"},
        {"./prog.bin", ".sna"},
        {"", ".sna"},
        {"%s%n.bin", "%s%n.sna"},
        {"a b\tc.obj", "a b\tc.sna"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(name(c.arg), c.want) << "argument: " << c.arg;
}

TEST(OutName, BaseOfAnyLengthIsKeptWhole)
{
    // With ".sna" and the terminating zero, a base of 59 characters takes exactly 64 bytes and one
    // of 60 takes 65, so the lengths lie on both sides of that size before growing far past it.
    for (std::size_t len : {59u, 60u, 63u, 64u, 1000u, 100000u}) {
        std::string base(len, 'x');
        EXPECT_EQ(name(base + ".bin"), base + ".sna") << len;
        EXPECT_EQ(name(base), base + ".sna") << len;
    }
}

// The offset is the address - 16384 + 27: 32768 gives 16384 + 27 = 16411. The end is inclusive, as
// 65536 is still accepted and gives 49152 + 27 = 49179.
TEST(LoadOffset, AcceptedAddressesGiveTheirFileOffset)
{
    const struct {
        const char *text;
        long offs;
    } cases[] = {
        {"16384", 27},                         // the image's first byte
        {"32768", 16411},    {"65535", 49178}, // its last byte
        {"65536", 49179},                      // directly behind the image
        {"+32768", 16411},   {"0032768", 16411}, {" \t\n\v\f\r32768", 16411}, // leading white space
        {"32768xyz", 16411}, // the first non-digit ends the number
        {"32768 ", 16411},   {"32768.5", 16411}, {"16384-1", 27},
    };
    for (const auto &c : cases) {
        // No case expects -1, so a call that returned true without storing an offset would fail
        // the comparison below.
        long offs = -1;
        EXPECT_TRUE(loadoffset(c.text, &offs)) << "text: " << c.text;
        EXPECT_EQ(offs, c.offs) << "text: " << c.text;
    }
}

TEST(LoadOffset, AddressesOutsideTheImageAreRefused)
{
    const char *cases[] = {
        "16383",
        "65537",
        "0",
        "",
        "xyz",
        "-0",
        "-16384",
        "-32768",
        "-2147483648",
        "- 32768", // no white space after the sign: reads as 0
        "+-32768",
        "--32768",
        "0x8000",
        "\v+ 1",
        "4294999296",           // 2^32 + 32768 would wrap round to 32768
        "-4294934528",          // so would -(2^32) + 32768
        "4294967296",           // 2^32 would wrap to 0
        "18446744073709584384", // 2^64 + 32768
        "99999999999999999999999999999999999999",
        "655360",
    };
    for (const char *text : cases) {
        long offs = -1;
        EXPECT_FALSE(loadoffset(text, &offs)) << "text: " << text;
        EXPECT_EQ(offs, -1) << "a refused address leaves the offset alone: " << text;
    }
}

TEST(Decimal, ReadsTheNumberAsWritten)
{
    // Digits are taken while the value so far is no more than decimalbig. 99999999 equals it, so a
    // ninth digit still counts; after that the value is above it and further digits just move the
    // end, which turns 1234567890 into 123456789.
    const struct {
        const char *text;
        long value;
        std::size_t end; // where the number ends: the first character not read
    } cases[] = {
        {"32768", 32768, 5},
        {"32768xyz", 32768, 5},
        {"32768 1", 32768, 5},
        {"0x8000", 0, 1},
        {"0032768", 32768, 7},
        {"000000000000000000000000000032768", 32768, 33}, // leading zeros never make it big
        {"+7", 7, 2},
        {"-7", -7, 2},
        {"-0", 0, 2},
        {" \t\n\v\f\r12", 12, 8},
        {"", 0, 0},
        {"xyz", 0, 0},
        {"- 5", 0, 1}, // no white space after the sign
        {"+-5", 0, 1},
        {"99999999", decimalbig, 8},
        {"999999999", 999999999, 9}, // nine digits are still read exactly
        {"-999999999", -999999999, 10},
        {"1234567890", 1234567890 / 10, 10}, // a tenth digit is read past, not taken
    };
    for (const auto &c : cases) {
        const char *end = nullptr;
        EXPECT_EQ(readdecimal(c.text, &end), c.value) << "text: " << c.text;
        // EXPECT_EQ on two char pointers compares addresses, not text, so this checks the exact
        // place where reading stopped.
        EXPECT_EQ(end, c.text + c.end) << "text: " << c.text;
    }
}

TEST(Decimal, HugeNumbersStayHugeAndNeverWrap)
{
    const std::string many(1000, '9');
    const std::string cases[] = {
        "4294967296", "4294999296",  "18446744073709551616",
        "2147483648", "-2147483649", "-4294934528",
        many,         "-" + many,    "1" + std::string(100, '0'),
    };
    for (const auto &text : cases) {
        const char *end = nullptr;
        const long value = readdecimal(text.c_str(), &end);
        const long magnitude = text[0] == '-' ? -value : value;
        // The bounds follow from the digit rule: the last value that still takes a digit is
        // decimalbig, which can grow to decimalbig * 10 + 9 = 999999999 at most. That fits a
        // 32-bit long, with either sign.
        EXPECT_GT(magnitude, decimalbig) << "text: " << text;
        EXPECT_LE(magnitude, decimalbig * 10 + 9) << "text: " << text;
        EXPECT_EQ(end, text.c_str() + text.size()) << "every digit is read past: " << text;
    }
}

// A file holding b, at its start.
std::FILE *holding(const bytes &b)
{
    // The caller must check for null, which is passed on without a failure being recorded here,
    // and must close the stream.
    std::FILE *f = std::tmpfile();
    if (f && (std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fseek(f, 0, SEEK_SET) != 0))
        ADD_FAILURE() << "a temporary file takes its bytes";
    return f;
}

TEST(TemplateCopy, EveryCopyIsOneSnapshotOfItsOwnTemplate)
{
    // One after another in one process, as repeated links run: a short
    // template is padded with zeros, not with what a longer one left.
    for (std::size_t len : {std::size_t{snalen}, std::size_t{100}, std::size_t{snalen - 1},
                            std::size_t{0}, std::size_t{snalen + 1000}}) {
        SCOPED_TRACE(len);
        bytes tpl(len, '\0');
        // The pattern starts at a value that depends on len, so bytes left over from another
        // round's template would differ from this one's.
        for (std::size_t i = 0; i < len; ++i)
            tpl[i] = static_cast<char>(i * 7 + len + 1);
        std::FILE *fileimg = holding(tpl), *fileout = std::tmpfile();
        ASSERT_TRUE(fileimg && fileout);

        EXPECT_EQ(copyimg(fileimg, fileout), iostatus::ok);

        // The one byte beyond snalen lets an output that is too long show up as a longer string.
        bytes got(snalen + 1, '\0');
        // The stream was last written to; C requires a reposition or flush before it may be read.
        ASSERT_EQ(std::fseek(fileout, 0, SEEK_SET), 0);
        // Cutting the string to the count read keeps a short output short, instead of hiding it
        // behind the zeros it was filled with.
        got.resize(std::fread(got.data(), 1, got.size(), fileout));
        EXPECT_EQ(got, expected(tpl, "", 0));
        std::fclose(fileimg);
        std::fclose(fileout);
    }
}

// The files the process has open.
std::size_t openfiles()
{
    std::size_t n = 0;
    // The iterator holds a descriptor of its own while it lists, which may be counted too. That
    // adds the same to each call, so compare two counts rather than trusting one.
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

TEST(Link, ClosesEveryFileItOpensWhateverTheEnding)
{
    namespace fs = std::filesystem;
    std::string t = (fs::temp_directory_path() / "tavrik-link-XXXXXX").string();
    // mkdtemp replaces the X's inside t itself, so folder may be taken from t only after this
    // call.
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    // The template is looked up in the current folder: the test's own,
    // until it ends, however it ends.
    struct inside {
        fs::path was;
        // The old folder is stored before the body changes it; the destructor goes back there,
        // also when an ASSERT leaves the test early.
        explicit inside(const fs::path &folder) : was(fs::current_path())
        {
            fs::current_path(folder);
        }
        ~inside()
        {
            fs::current_path(was);
        }
    };
    const fs::path folder = t;
    const inside here(folder);
    // A failed ASSERT_NE returns from this lambda alone, so the test itself goes on after it.
    const auto save = [](const char *name, const bytes &b) {
        std::FILE *f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size()) << name;
        EXPECT_EQ(std::fclose(f), 0) << name;
    };
    // Opened ahead of the loop and closed after it, so it is part of both counts in each round.
    std::FILE *report = std::fopen("/dev/null", "w");
    ASSERT_NE(report, nullptr);
    const struct {
        const char *what, *obj, *address;
        std::function<void()> setup;
        int status;
    } cases[] = {
        {"done", "prog.bin", "32768", [] {}, EXIT_SUCCESS},
        {"a bad address", "prog.bin", "16383", [] {}, EXIT_FAILURE},
        {"the object missing", "none.bin", "32768", [] {}, EXIT_FAILURE},
        {"the object a folder", "sub", "32768", [] { fs::create_directory("sub"); }, EXIT_FAILURE},
        {"the output an input", "prog.sna", "32768", [&] { save("prog.sna", "x"); }, EXIT_FAILURE},
        {"the template missing", "prog.bin", "32768", [] { fs::remove("image.sna"); },
         EXIT_FAILURE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both inputs are written anew each round, since a setup may have removed or replaced one.
        // Other files, such as prog.sna and sub, stay from round to round.
        save("image.sna", bytes(snalen, 'i'));
        save("prog.bin", "object");
        c.setup();
        // Counted after the setup, so that a difference can come from linkobject alone.
        const std::size_t before = openfiles();
        // The name is cut at the first dot, or kept whole without one: "sub" gives "sub.sna",
        // while "prog.sna" gives itself, which makes the output the same file as the object.
        std::string nome = std::string(c.obj).substr(0, std::strcspn(c.obj, ".")) + ".sna";

        EXPECT_EQ(linkobject(c.obj, nome.c_str(), c.address, report), c.status);

        EXPECT_EQ(openfiles(), before);
    }
    std::fclose(report);
    // The folder is still the current one here; the destructor of here leaves it afterwards.
    fs::remove_all(folder);
}

} // namespace
