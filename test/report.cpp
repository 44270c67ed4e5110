// TAP lines and JUnit XML written as text, every string escaped as the format asks.
#include "report.h"

#include <cstdio>

namespace {

// text with &, <, >, " and ' escaped for XML, and the control characters
// that XML 1.0 cannot hold as '?'.
std::string xml(const std::string &text)
{
    std::string out;
    for (const char c : text)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // The cast keeps bytes of 0x80 and above as they are: where char is signed they are
            // negative, so they would pass the test for below 0x20 and each byte of a UTF-8
            // character would become '?'.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r' ? '?'
                                                                                               : c;
        }
    return out;
}

// Rounds to three decimals, so 0.1256 gives 0.126; snprintf cuts a longer text to the buffer
// instead of running past it.
std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

} // namespace

// Gives a double-quoted YAML scalar, its quotes included. A line end becomes the two characters
// \n, so the result stays on one line and tapresult, which splits its block at line ends, leaves
// it whole.
std::string yamlquoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            // Byte 0x1B is written as \x1B: four characters and the terminating NUL, within the 8
            // of hex.
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string tapresult(unsigned long n, const testresult &r)
{
    std::string name;
    for (const char c : r.name) {
        if (c == '#' || c == '\\')
            name += '\\';
        // A line end in the name would split the result line; "\r\n" becomes two spaces.
        name += c == '\n' || c == '\r' ? ' ' : c;
    }
    std::string out = (r.passed ? "ok " : "not ok ") + std::to_string(n) + " - " + name + "\n";
    if (r.passed)
        return out;
    out += "  ---\n";
    // With "a\nb\n", at goes 0, 2, 4 and stops at the size, so the final line end adds no blank
    // line. A last line without one is still written: find gives npos, and substr takes the rest.
    for (std::size_t at = 0; at < r.yaml.size();) {
        const std::size_t end = r.yaml.find('\n', at);
        out += "  " + r.yaml.substr(at, end - at) + "\n";
        at = end == std::string::npos ? r.yaml.size() : end + 1;
    }
    return out + "  ...\n";
}

std::string tapunusable(unsigned long n, const fileresults &f)
{
    // passed is left at its default, which must be false for tapresult to write "not ok" and the
    // YAML block.
    testresult r;
    r.name = f.path;
    r.yaml = "message: " + yamlquoted(f.unusable) + "\n";
    return tapresult(n, r);
}

std::string junitxml(const std::vector<fileresults> &files)
{
    unsigned long tests = 0, failures = 0, errors = 0;
    std::string suites;
    for (const fileresults &f : files) {
        const std::string file = xml(f.path);
        // A non-empty unusable decides the case: the file counts as one test and one error, and
        // its results are not looked at.
        if (!f.unusable.empty()) {
            ++tests;
            ++errors;
            suites += "  <testsuite name=\"" + file +
                      "\" tests=\"1\" failures=\"0\" errors=\"1\">\n" + "    <testcase name=\"" +
                      file + "\" classname=\"" + file + "\">\n" + "      <error message=\"" +
                      xml(f.unusable) + "\">" + xml(f.unusable) +
                      "</error>\n    </testcase>\n  </testsuite>\n";
            continue;
        }
        unsigned long failed = 0;
        double time = 0;
        // Collected apart, because the testsuite's opening tag carries the failure count and time,
        // known only after the loop. The root tag waits for suites in the same way.
        std::string cases;
        for (const testresult &r : f.results) {
            time += r.seconds;
            cases += "    <testcase name=\"" + xml(r.name) + "\" classname=\"" + file +
                     "\" time=\"" + seconds(r.seconds) + "\"";
            if (r.passed) {
                cases += "/>\n";
                continue;
            }
            ++failed;
            cases += ">\n      <failure message=\"" + xml(r.message) + "\">" + xml(r.yaml) +
                     "</failure>\n    </testcase>\n";
        }
        tests += f.results.size();
        failures += failed;
        suites += "  <testsuite name=\"" + file + "\" tests=\"" + std::to_string(f.results.size()) +
                  "\" failures=\"" + std::to_string(failed) + "\" errors=\"0\" time=\"" +
                  seconds(time) + "\">\n" + cases + "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tavrik-test\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(errors) + "\">\n" + suites + "</testsuites>\n";
}
