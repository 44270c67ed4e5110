// A test that is always skipped, saying why on two lines: what ctest and skipped.sh are shown.
#include <gtest/gtest.h>

TEST(Skips, SayingWhy)
{
    GTEST_SKIP() << "no widget here,\nnor a gadget";
}
