// The ROM the tests boot, for tests that need no more of the test kit.
#ifndef TAVRIK_TESTS_TESTROM_H
#define TAVRIK_TESTS_TESTROM_H

// The 16384 bytes of the ROM the tests boot, OpenSE BASIC (null, with a
// test failure, when they cannot be read).
const unsigned char *testrom();

#endif
