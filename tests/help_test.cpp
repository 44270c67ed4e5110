// Each companion's --help, whole, against its fixture, and the help's lines wrapped at their
// columns.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cmdline.h"
#include "harness.h"

namespace {

using Help = Folder;

// The whole help of each command, so that a change to any of its texts, or
// to how its rows are laid out, shows in review as a change to its fixture.
TEST_F(Help, EachCompanionsHelpIsItsFixture)
{
    const struct {
        const char *path, *fixture;
    } commands[] = {{TEMPLATE_PATH, "tavrik-template.help"},
                    {RUN_PATH, "tavrik-run.help"},
                    {TEST_PATH, "tavrik-test.help"}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.fixture);
        const fs::path file = fs::path(FIXTURE_DIR) / c.fixture;
        std::ifstream f(file, std::ios::binary);
        const std::string fixture{std::istreambuf_iterator<char>(f), {}};
        const outcome o = exec(c.path, {"--help"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, fixture) << "a changed help, if meant, is its fixture anew: " << c.path
                                  << " --help >" << file.string();
        EXPECT_EQ(longline(o.out), "") << "a line of the help is over 79 columns";
    }
}

// What f writes to a stream, as text.
template <class F> std::string written(F f)
{
    char *text = nullptr;
    std::size_t len = 0;
    std::FILE *out = open_memstream(&text, &len);
    EXPECT_NE(out, nullptr);
    if (!out)
        return "";
    f(out);
    std::fclose(out);
    const std::string s(text, len);
    std::free(text);
    return s;
}

// An option's form, "  -x, --name VALUE", keeps its text on its line, from
// column 22, while it ends at least two columns before; a longer one has
// its text on the next line. Each line ends by column 79 (a character a
// column, whatever its bytes), the words that follow on lines from column
// 22; a paragraph's from column 0, and a word longer than a line is kept
// whole.
TEST(HelpLines, WrapAtTheirColumns)
{
    const std::string a(28, 'a'), b(28, 'b'), indent(22, ' ');
    std::string wide;
    for (int i = 0; i < 28; ++i)
        wide += "\u00E9";
    const std::vector<std::pair<optionname, std::string>> rows = {
        // The form in 20 columns, then the text up to column 79 exactly.
        {{"abcdefgh", 'x', "VAL", once, a + " " + b + " c"},
         "  -x, --abcdefgh VAL  " + a + " " + b + "\n" + indent + "c\n"},
        // A word that would end in column 80.
        {{"abcdefgh", 'x', "VAL", once, a + " " + b + "b"},
         "  -x, --abcdefgh VAL  " + a + "\n" + indent + b + "b\n"},
        // A column is a character, not a byte: 28 of two bytes each end in column 79.
        {{"abcdefgh", 'x', "VAL", once, a + " " + wide + " c"},
         "  -x, --abcdefgh VAL  " + a + " " + wide + "\n" + indent + "c\n"},
        // The form in 21.
        {{"abcdefghi", 'x', "VAL", once, "c"}, "  -x, --abcdefghi VAL\n" + indent + "c\n"},
        {{"flag", '\0', nullptr, repeatable, a + " " + b},
         "      --flag          " + a + " " + b + "\n" + indent + "(repeatable)\n"},
    };
    for (const auto &[option, lines] : rows) {
        SCOPED_TRACE(lines);
        const auto &shown = option; // a structured binding cannot be captured in C++17
        EXPECT_EQ(written([&](std::FILE *out) { describe(out, shown); }), lines);
    }
    const std::string c(50, 'c'), d(28, 'd'), e(85, 'e');
    EXPECT_EQ(written([&](std::FILE *out) { paragraph(out, e + " " + c + " " + d + " f"); }),
              e + "\n" + c + " " + d + "\nf\n");
}

} // namespace
