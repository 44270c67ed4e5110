// The trace's lines in-process: every instruction of DD CB and FD CB shown as its four bytes.
#include <cctype>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "trace.h"

namespace {

// z80ex's disassembler counts each of these as five bytes, of which the
// instruction has four, and writes a negative displacement as +#FFFFFFxx:
// each line shows the four, noted as the instruction ran, and -#xx.
TEST(Trace, EveryIndexedBitInstructionShowsItsFourBytes)
{
    const struct {
        unsigned d;
        const char *shown;
    } displacements[] = {{0x05, "+#05)"}, {0x7f, "+#7F)"}, {0x80, "-#80)"}, {0xff, "-#01)"}};
    char line[tracelinemax];
    for (const unsigned prefix : {0xddu, 0xfdu})
        for (const auto &d : displacements)
            for (unsigned op = 0; op < 256; ++op) {
                tracedstep t = {};
                t.pc = 0x8000;
                t.at[0] = static_cast<unsigned char>(prefix);
                t.at[1] = 0xcb;
                t.at[2] = static_cast<unsigned char>(d.d);
                t.at[3] = static_cast<unsigned char>(op);
                const std::string shown(line, traceline(t, nullptr, line));
                char bytes[32];
                std::snprintf(bytes, sizeof bytes, "0 8000 %02X CB %02X %02X ", prefix, d.d, op);
                SCOPED_TRACE(bytes);
                ASSERT_EQ(shown.substr(0, 19), bytes);
                std::string mnemonic = shown.substr(19, shown.find(" PC=") - 19);
                mnemonic.erase(mnemonic.find_last_not_of(' ') + 1);
                // RLC to SET, or LD r, of (IX+d) or (IY+d), and no fifth byte before it.
                EXPECT_TRUE(std::isupper(static_cast<unsigned char>(mnemonic[0]))) << mnemonic;
                EXPECT_NE(mnemonic.find(prefix == 0xdd ? "(IX" : "(IY"), std::string::npos)
                    << mnemonic;
                EXPECT_EQ(mnemonic.substr(mnemonic.rfind(d.shown[0])), d.shown) << mnemonic;
            }
}

} // namespace
