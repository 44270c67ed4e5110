// The output name rule and the reading of the load address, case by case.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "outname.h"
#include "snapshot.h"

namespace {

std::string name(const std::string &arg)
{
    std::unique_ptr<char, decltype(&std::free)> nome(outname(arg.c_str()), &std::free);
    return nome ? nome.get() : "(no memory)";
}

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
    for (std::size_t len : {59u, 60u, 63u, 64u, 1000u, 100000u}) {
        std::string base(len, 'x');
        EXPECT_EQ(name(base + ".bin"), base + ".sna") << len;
        EXPECT_EQ(name(base), base + ".sna") << len;
    }
}

TEST(ReadOffs, AcceptedAddressesGiveTheirFileOffset)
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
        long offs = -1;
        EXPECT_TRUE(readoffs(c.text, &offs)) << "text: " << c.text;
        EXPECT_EQ(offs, c.offs) << "text: " << c.text;
    }
}

TEST(ReadOffs, AddressesOutsideTheImageAreRefused)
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
        EXPECT_FALSE(readoffs(text, &offs)) << "text: " << text;
    }
}

} // namespace
