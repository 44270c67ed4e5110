// tavrik-test's reports: TAP version 13 on standard output, and JUnit XML as CI servers read it.
#ifndef TAVRIK_TEST_REPORT_H
#define TAVRIK_TEST_REPORT_H

#include <string>
#include <vector>

// What became of one test. A failed one has its report as YAML: a mapping
// of lines without indentation, each ending in '\n', the first
// "message: ..." with what failed first.
struct testresult {
    std::string name;
    bool passed = false;
    std::string message; // one line, for JUnit's message attribute
    std::string yaml;
    double seconds = 0; // the test's wall time, for JUnit
};

// A cases file's tests, in order, or why the file cannot be used.
struct fileresults {
    std::string path; // as given
    std::string unusable;
    std::vector<testresult> results;
};

// text as a YAML double-quoted string: quotes, backslashes and the
// characters unshown (utf8.h) escaped, each byte that begins no UTF-8
// character made U+FFFD.
std::string yamlquoted(const std::string &text);

// The TAP's first lines: its version, 13, which prove and every harness
// built on Perl's TAP::Parser read (nothing in the stream needs 14: a
// YAML block is 13's, and a name's escaped '#' and '\' TAP::Parser reads
// in 13 too), then the plan of n tests.
std::string tapplan(unsigned long n);

// The lines of TAP for test number n: "ok n - name", or "not ok n -
// name" and its YAML block, indented by two spaces between "---" and "...".
// The name is shown as JUnit shows it: a tab or a line end made a space, a
// byte that is no UTF-8 or a character unshown U+FFFD; then a '#' or '\'
// escaped.
std::string tapresult(unsigned long n, const testresult &r);

// The TAP lines of file f, which cannot be used, as test number n: "not ok
// n - FILE" with a YAML block of its message, so that a TAP reader counts it
// as JUnit and the exit status do.
std::string tapunusable(unsigned long n, const fileresults &f);

// The TAP's last line, a comment that sums the run up: "# 7 passed, 0
// failed". A file that cannot be used is one failed test, as its line is,
// and the sum says how many of the failed are such files: "# 5 passed, 2
// failed (1 of them a file that cannot be used)".
std::string tapsummary(const std::vector<fileresults> &files);

// The line --list prints for test n of the file at path, named name:
// "calc.toml:3 sum loses the carries", the path and the name shown as
// tapresult shows a name, but with no '#' or '\' escaped.
std::string listline(const std::string &path, unsigned long n, const std::string &name);

// The JUnit XML of the files: a testsuite for each, a testcase for each of
// its tests with a failure holding its YAML report; an unusable file is a
// testsuite of one testcase that holds an error, which took no time. Each
// testsuite counts its own tests, failures, errors and seconds, and the
// testsuites all of them. Every text in it is one XML 1.0 holds, as
// tapresult shows a name.
std::string junitxml(const std::vector<fileresults> &files);

#endif
