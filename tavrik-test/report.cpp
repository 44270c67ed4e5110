// TAP lines and JUnit XML written as text, every string escaped as the format asks.
#include "report.h"

#include <cstdio>

#include "text.h"

namespace {

// Rounded to thousandths on each call, so a total need not match the sum of the times printed: two
// tests of 0.0004 show 0.000 each and their suite 0.001.
std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

} // namespace

std::string listline(const std::string &path, unsigned long n, const std::string &name)
{
    return plaintext(path, false) + ":" + std::to_string(n) + " " + plaintext(name, false) + "\n";
}

std::string yamlquoted(const std::string &text)
{
    std::string out = "\"";
    // The loop has no step of its own, for nextchar moves at past each character it reads.
    for (std::size_t at = 0; at < text.size();) {
        const long c = nextchar(text, &at);
        char hex[16];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            // Newline and tab are tested before unshown, so they get their short escapes and not a
            // number.
            out += "\\t";
        } else if (c >= 0 && unshown(c)) {
            if (c <= 0xff)
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            else
                std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        } else {
            // A negative c is no character, and the replacement is written for it, which keeps the
            // output well formed whatever bytes the text held.
            appendchar(&out, c < 0 ? replacement : c);
        }
    }
    return out + "\"";
}

// The plan lets a reader of the output notice a run that stopped early, so n must be the number of
// results that follow, a file that cannot be used counting as one.
std::string tapplan(unsigned long n)
{
    return "TAP version 13\n1.." + std::to_string(n) + "\n";
}

std::string tapresult(unsigned long n, const testresult &r)
{
    std::string name;
    for (const char c : plaintext(r.name, false)) {
        if (c == '#' || c == '\\')
            name += '\\';
        name += c;
    }
    std::string out = (r.passed ? "ok " : "not ok ") + std::to_string(n) + " - " + name + "\n";
    if (r.passed)
        return out;
    out += "  ---\n";
    // Each line is indented by two spaces, as the block's markers are, to stay part of this
    // result. A last line without a newline is still written, and an empty yaml gives no lines
    // between the markers.
    for (std::size_t at = 0; at < r.yaml.size();) {
        const std::size_t end = r.yaml.find('\n', at);
        out += "  " + r.yaml.substr(at, end - at) + "\n";
        at = end == std::string::npos ? r.yaml.size() : end + 1;
    }
    return out + "  ...\n";
}

std::string tapunusable(unsigned long n, const fileresults &f)
{
    testresult r;
    r.name = f.path;
    // Quoted, the reason stays one YAML value on one line even if it holds newlines or quotes.
    r.yaml = "message: " + yamlquoted(f.unusable) + "\n";
    return tapresult(n, r);
}

std::string tapsummary(const std::vector<fileresults> &files)
{
    unsigned long passed = 0, failed = 0, unusable = 0;
    for (const fileresults &f : files) {
        // Counted apart so it can be named, then added to the failed: 5 tests passed, 1 failed and
        // 1 file unusable give "5 passed, 2 failed (1 of them a file that cannot be used)".
        if (!f.unusable.empty())
            ++unusable;
        for (const testresult &r : f.results)
            ++(r.passed ? passed : failed);
    }
    std::string out =
        "# " + std::to_string(passed) + " passed, " + std::to_string(failed + unusable) + " failed";
    if (unusable)
        out += " (" + std::to_string(unusable) + " of them " +
               (unusable == 1 ? "a file" : "files") + " that cannot be used)";
    return out + "\n";
}

std::string junitxml(const std::vector<fileresults> &files)
{
    unsigned long tests = 0, failures = 0, errors = 0;
    double alltime = 0;
    // The suites are gathered apart because the root element, written before them, carries totals
    // known only at the end.
    std::string suites;
    for (const fileresults &f : files) {
        const std::string file = xmltext(f.path, true);
        // Such a file becomes a suite of one test that is an error, not a failure, so that it
        // shows in the report instead of vanishing from it. It adds to tests too, keeping the
        // totals in step with the suites.
        if (!f.unusable.empty()) {
            ++tests;
            ++errors;
            suites += "  <testsuite name=\"" + file +
                      "\" tests=\"1\" failures=\"0\" errors=\"1\" time=\"" + seconds(0) +
                      "\">\n    <testcase name=\"" + file + "\" classname=\"" + file +
                      "\" time=\"" + seconds(0) + "\">\n      <error message=\"" +
                      xmltext(f.unusable, true) + "\">" + xmltext(f.unusable, false) +
                      "</error>\n    </testcase>\n  </testsuite>\n";
            continue;
        }
        unsigned long failed = 0;
        double time = 0;
        // Held back for the same reason as suites: the suite's opening tag gives its count of
        // failures and its time.
        std::string cases;
        for (const testresult &r : f.results) {
            time += r.seconds;
            cases += "    <testcase name=\"" + xmltext(r.name, true) + "\" classname=\"" + file +
                     "\" time=\"" + seconds(r.seconds) + "\"";
            if (r.passed) {
                cases += "/>\n";
                continue;
            }
            ++failed;
            cases += ">\n      <failure message=\"" + xmltext(r.message, true) + "\">" +
                     xmltext(r.yaml, false) + "</failure>\n    </testcase>\n";
        }
        // One file with 3 tests, 1 of them failed, and one that cannot be used come to tests 4,
        // failures 1 and errors 1.
        tests += f.results.size();
        failures += failed;
        alltime += time;
        suites += "  <testsuite name=\"" + file + "\" tests=\"" + std::to_string(f.results.size()) +
                  "\" failures=\"" + std::to_string(failed) + "\" errors=\"0\" time=\"" +
                  seconds(time) + "\">\n" + cases + "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tavrik-test\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(errors) + "\" time=\"" + seconds(alltime) + "\">\n" + suites +
           "</testsuites>\n";
}
