// Each report written as text from the figures, its totals counted as it goes.
#include "reports.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "text.h"

namespace {

std::string n(unsigned long long v)
{
    return std::to_string(v);
}

// A rate as Cobertura writes one: a fraction of 1, 1 where there is nothing to cover.
std::string rate(unsigned long hit, unsigned long all)
{
    char text[16];
    // With hit no more than all, the text is six characters, as 2 of 3 gives 0.6667, well within
    // the buffer.
    std::snprintf(text, sizeof text, "%.4f",
                  all ? static_cast<double>(hit) / static_cast<double>(all) : 1.0);
    return text;
}

std::string percent(unsigned long hit, unsigned long all)
{
    // The division rounds down, so 199 of 200 is 99% and 100% means that nothing was missed.
    // Nothing to cover is 100% too, which also keeps the division from a zero.
    return n(all ? hit * 100 / all : 100) + "%";
}

std::string folderof(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // "src/a.c" gives "src", "a.c" gives "." and "/a.c" gives "/", so the folder is never an empty
    // name.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameof(const std::string &path)
{
    // With no slash, rfind gives npos, and adding 1 wraps it to 0: the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

// A line of Cobertura's, with its conditions where it branches.
std::string coberturaline(const linecount &l, const std::string &indent)
{
    std::string out = indent + "<line number=\"" + n(l.line) + "\" hits=\"" + n(l.hits) + "\"";
    if (l.branches.empty())
        return out + " branch=\"false\"/>\n";
    // The line is wrapped in a source of its own, so that its ways are counted by the same
    // totals::add as every other figure. Two conditional instructions, one that took both ways and
    // one that took a single way, give "75% (3/4)".
    totals t;
    t.add({"", {l}, {}});
    out += " branch=\"true\" condition-coverage=\"" + percent(t.brancheshit, t.branches) + " (" +
           n(t.brancheshit) + "/" + n(t.branches) + ")\">\n" + indent + "  <conditions>\n";
    for (std::size_t i = 0; i < l.branches.size(); ++i) {
        const branchcount &b = l.branches[i];
        // Each condition has two ways, so its coverage is 0%, 50% or 100%.
        out += indent + "    <condition number=\"" + n(i) + "\" type=\"jump\" coverage=\"" +
               percent(b.ways(), 2) + "\"/>\n";
    }
    return out + indent + "  </conditions>\n" + indent + "</line>\n";
}

// The text starts with a space because it is put straight after an attribute's closing quote.
std::string rates(const totals &t)
{
    return " line-rate=\"" + rate(t.lineshit, t.lines) + "\" branch-rate=\"" +
           rate(t.brancheshit, t.branches) + "\" complexity=\"0\"";
}

} // namespace

bool iscobertura(const std::string &name)
{
    // The size test keeps the subtraction from wrapping, and leaves a file named just ".xml" to
    // lcov. Case counts: a name ending in ".XML" gets the tracefile.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

std::string lcovtracefile(const coverage &c)
{
    std::string out;
    for (const sourcecount &s : c.sources()) {
        // The totals start afresh for each source, as each record ends with its own.
        totals t;
        t.add(s);
        out += "TN:\nSF:" + oneline(s.path) + "\n";
        for (const routinecount &r : s.routines)
            out += "FN:" + n(r.line) + "," + oneline(r.name) + "\n";
        for (const routinecount &r : s.routines)
            out += "FNDA:" + n(r.hits) + "," + oneline(r.name) + "\n";
        out += "FNF:" + n(t.routines) + "\nFNH:" + n(t.routineshit) + "\n";
        for (const linecount &l : s.lines)
            for (std::size_t b = 0; b < l.branches.size(); ++b) {
                const branchcount &br = l.branches[b];
                const std::string at = "BRDA:" + n(l.line) + "," + n(b) + ",";
                out += at + "0," + (br.ran ? n(br.went) : "-") + "\n";
                out += at + "1," + (br.ran ? n(br.fell) : "-") + "\n";
            }
        out += "BRF:" + n(t.branches) + "\nBRH:" + n(t.brancheshit) + "\n";
        for (const linecount &l : s.lines)
            out += "DA:" + n(l.line) + "," + n(l.hits) + "\n";
        out += "LF:" + n(t.lines) + "\nLH:" + n(t.lineshit) + "\nend_of_record\n";
    }
    return out;
}

std::string coberturaxml(const coverage &c, const std::string &root, const std::string &version,
                         long long timestamp)
{
    // The root element carries the run's totals as attributes, so they are summed before anything
    // else is written.
    const totals all = c.sum();
    std::string out = "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE coverage SYSTEM "
                      "\"http://cobertura.sourceforge.net/xml/coverage-04.dtd\">\n";
    out += "<coverage line-rate=\"" + rate(all.lineshit, all.lines) + "\" branch-rate=\"" +
           rate(all.brancheshit, all.branches) + "\" lines-covered=\"" + n(all.lineshit) +
           "\" lines-valid=\"" + n(all.lines) + "\" branches-covered=\"" + n(all.brancheshit) +
           "\" branches-valid=\"" + n(all.branches) + "\" complexity=\"0\" version=\"" +
           xmltext(version, true) + "\" timestamp=\"" + std::to_string(timestamp) + "\">\n";
    out += "  <sources>\n    <source>" + xmltext(root, false) +
           "</source>\n  </sources>\n  <packages>\n";
    // The folders, in the order their first source came.
    std::vector<std::string> folders;
    // Folders are compared as text, so "src" and "./src" would be two packages. The search through
    // a vector keeps the order of the sources, which a sorted set would lose.
    for (const sourcecount &s : c.sources())
        if (std::find(folders.begin(), folders.end(), folderof(s.path)) == folders.end())
            folders.push_back(folderof(s.path));
    for (const std::string &folder : folders) {
        // The sources of the folder are gone through twice: first for the package's rates, which
        // stand in its opening tag, then to write its classes.
        totals t;
        for (const sourcecount &s : c.sources())
            if (folderof(s.path) == folder)
                t.add(s);
        out += "    <package name=\"" + xmltext(folder, true) + "\"" + rates(t) +
               ">\n      <classes>\n";
        for (const sourcecount &s : c.sources()) {
            if (folderof(s.path) != folder)
                continue;
            totals st;
            st.add(s);
            out += "        <class name=\"" + xmltext(nameof(s.path), true) + "\" filename=\"" +
                   xmltext(s.path, true) + "\"" + rates(st) + ">\n          <methods>\n";
            for (const routinecount &r : s.routines) {
                // The routine's lines are gathered into a source without a name, so that totals
                // can count them. Its routines stay empty, since the rates need only lines and
                // branches.
                sourcecount mine{"", {}, {}};
                for (const linecount &l : s.lines)
                    if (std::binary_search(r.lines.begin(), r.lines.end(), l.line))
                        mine.lines.push_back(l);
                totals rt;
                rt.add(mine);
                out += "            <method name=\"" + xmltext(r.name, true) + "\" signature=\"\"" +
                       rates(rt) + ">\n              <lines>\n";
                for (const linecount &l : mine.lines)
                    out += coberturaline(l, "                ");
                out += "              </lines>\n            </method>\n";
            }
            out += "          </methods>\n          <lines>\n";
            // The class lists every line of the source, so those within a method are written a
            // second time, and those that no routine holds appear only here.
            for (const linecount &l : s.lines)
                out += coberturaline(l, "            ");
            out += "          </lines>\n        </class>\n";
        }
        out += "      </classes>\n    </package>\n";
    }
    return out + "  </packages>\n</coverage>\n";
}

std::string coveragereport(const coverage &c, const std::string &name)
{
    // The name alone picks the format. The folder and the clock are read only for the XML, and are
    // passed in, so that coberturaxml's text depends on nothing but its arguments.
    if (!iscobertura(name))
        return lcovtracefile(c);
    char cwd[4096];
    // getcwd gives null when the path does not fit the buffer or the folder cannot be found, and
    // the sources are then named from ".".
    const std::string root = getcwd(cwd, sizeof cwd) ? cwd : ".";
    // TAVRIK_VERSION has to be a string literal, as it is joined to the one before it at compile
    // time.
    return coberturaxml(c, root, "tavrik " TAVRIK_VERSION,
                        static_cast<long long>(std::time(nullptr)));
}
