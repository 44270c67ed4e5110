// The files read, cut into lines as they come, and their names, indexed by name and by address.
#include "symbols.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "filekind.h"

namespace {

constexpr unsigned long top = 65535; // the highest address

// A line longer than this is in no symbol file: a name of thousands of
// characters is no label.
constexpr std::size_t longestline = 4096;

// A symbol file names what 64 KB of memory holds, in thousands of lines, not
// millions: a file larger than this is none either, and an endless one of
// short lines, read on, would fill memory.
constexpr std::size_t largestfile = 4 * 1024 * 1024;

// A file is read this much at a time, its lines cut as they come.
constexpr std::size_t piecesize = 16384;

std::string hex(unsigned long v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04lX", v);
    return text;
}

// The digits of a value past 0xFFFFFFFF, which no unsigned long of every
// host holds, as a message shows them: upper case, without leading zeros;
// "" for a value of 8 digits or fewer.
std::string pastheld(std::string_view digits)
{
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    std::string past(digits.substr(first));
    if (past.size() <= 8)
        return "";
    for (char &c : past)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return past;
}

// A symbol's value as a message shows it, and as two are told apart.
std::string valuetext(const symbol &s)
{
    return s.past.empty() ? hex(s.value) : "0x" + s.past;
}

// N of NAME+N: decimal digits, or 0x (0X) and hexadecimal digits, all of
// text; held past 65536, which no sum takes.
bool readoffset(std::string_view text, unsigned long *n)
{
    const bool hexadecimal =
        text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hexadecimal)
        text.remove_prefix(2);
    if (text.empty())
        return false;
    unsigned long v = 0;
    for (const char c : text) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (hexadecimal && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        else
            return false;
        v = std::min(v * (hexadecimal ? 16 : 10) + d, top + 2);
    }
    *n = v;
    return true;
}

} // namespace

std::string nearname::text() const
{
    if (!name)
        return "";
    return offset ? std::string(name) + "+" + std::to_string(offset) : std::string(name);
}

// A file as it is read, its format told and its lines read by symreader.
struct symboltable::reading {
    explicit reading(const std::vector<symformat> &formats) : lines(formats) {}

    symreader lines;
    std::string partial;          // the start of a line that the bytes so far have not ended
    unsigned long n = 0;          // the lines taken
    std::vector<symline> defined; // the names of the line taken last
};

result symboltable::read(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return result::failed(std::strerror(errno), path);
    // A folder opens, and is refused as one; a pipe or a device is read as
    // it comes, so that nm's output may be given as <(z80-unknown-coff-nm
    // prog), and an endless one ends at its first line too long or once it
    // is too large.
    struct stat st;
    std::string refused;
    if (fstat(fileno(f), &st) != 0)
        refused = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        refused = notafile(st.st_mode);
    const std::size_t had = syms.size();
    names.push_back(path);
    reading r(*formats);
    result got;
    std::size_t total = 0;
    char bytes[piecesize];
    while (refused.empty() && got) {
        const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
        if (n == 0)
            break;
        const std::size_t kept = std::min(n, largestfile - total);
        total += kept;
        got = more(&r, {bytes, kept});
        if (got && kept < n)
            got = result::failed("it is larger than " + std::to_string(largestfile >> 20) +
                                     " MiB, which no symbol file is",
                                 path);
    }
    // Whole: read to its end with no line refused.
    const bool whole = refused.empty() && got && std::feof(f);
    const int readerr = refused.empty() && std::ferror(f) ? errno : 0;
    const bool closed = std::fclose(f) == 0;
    if (readerr || !closed)
        refused = std::strerror(readerr ? readerr : errno);
    if (!refused.empty())
        got = result::failed(refused, path);
    else if (whole)
        got = end(&r);
    return done(had, got);
}

result symboltable::add(const std::string &file, std::string_view text)
{
    const std::size_t had = syms.size();
    names.push_back(file);
    reading r(*formats);
    result got = more(&r, text);
    if (got)
        got = end(&r);
    return done(had, got);
}

result symboltable::more(reading *r, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t lineend = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lineend);
        bytes.remove_prefix(std::min(piece.size() + 1, bytes.size()));
        std::string_view line = piece;
        if (!r->partial.empty() || lineend == std::string_view::npos)
            line = r->partial += piece;
        if (line.size() > longestline)
            return result::failed("a line of more than " + std::to_string(longestline) +
                                      " characters, which no symbol file has",
                                  names.back() + ":" + std::to_string(r->n + 1));
        if (lineend == std::string_view::npos)
            break;
        const result got = take(r, line);
        r->partial.clear();
        if (!got)
            return got;
    }
    return {};
}

result symboltable::end(reading *r)
{
    if (!r->partial.empty())
        if (const result got = take(r, r->partial); !got)
            return got;
    if (const result got = r->lines.end(); !got)
        return result::failed(got.why(), names.back());
    return {};
}

result symboltable::take(reading *r, std::string_view line)
{
    ++r->n;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (const result got = r->lines.take(line, &r->defined); !got)
        return result::failed(got.why(), names.back() + ":" + std::to_string(r->n));
    for (const symline &d : r->defined) {
        bool cname;
        const symkind kind = r->lines.format()->kind(d.name, &cname);
        if (kind != symkind::skipped)
            syms.push_back({std::string(d.name), d.value, pastheld(d.digits), kind, cname,
                            names.size() - 1, r->n});
    }
    return {};
}

result symboltable::done(std::size_t had, result got)
{
    if (!got) {
        syms.resize(had);
        names.pop_back();
    }
    index();
    return got;
}

void symboltable::index()
{
    keys.clear();
    traced.clear();
    for (std::size_t i = 0; i < syms.size(); ++i) {
        keys.push_back({i, false});
        if (syms[i].cname)
            keys.push_back({i, true});
        if (syms[i].kind == symkind::label && syms[i].value <= top)
            traced.push_back(i);
    }
    std::sort(keys.begin(), keys.end(), [this](const key &a, const key &b) {
        const std::string_view x = nameof(a), y = nameof(b);
        return x != y ? x < y : a.sym < b.sym;
    });
    std::stable_sort(traced.begin(), traced.end(), [this](std::size_t a, std::size_t b) {
        return syms[a].value < syms[b].value;
    });
    // A trace names a C name as C writes it where that name stands for one
    // address only.
    bare.assign(syms.size(), false);
    for (std::size_t i = 0; i < syms.size(); ++i) {
        if (!syms[i].cname)
            continue;
        const keyrange r = lookup(std::string_view(syms[i].name).substr(1));
        bare[i] = std::all_of(r.first, r.second, [&](const key &k) {
            return valuetext(syms[k.sym]) == valuetext(syms[i]);
        });
    }
}

std::string_view symboltable::nameof(const key &k) const
{
    return std::string_view(syms[k.sym].name).substr(k.bare ? 1 : 0);
}

symboltable::keyrange symboltable::lookup(std::string_view name) const
{
    const auto first =
        std::lower_bound(keys.begin(), keys.end(), name,
                         [this](const key &k, std::string_view n) { return nameof(k) < n; });
    const auto last =
        std::upper_bound(first, keys.end(), name,
                         [this](std::string_view n, const key &k) { return n < nameof(k); });
    return {first, last};
}

std::string symboltable::definition(const symbol &s) const
{
    return s.name + " = " + valuetext(s) + " (" + names[s.file] + ":" + std::to_string(s.line) +
           ")";
}

result symboltable::resolve(std::string_view text, unsigned *addr) const
{
    const std::size_t plus = text.find('+');
    const std::string_view name = text.substr(0, plus);
    const std::string written(text);
    unsigned long offset = 0;
    if (name.empty())
        return result::failed(text.empty() ? "no name given"
                                           : "no name before the + of " + written);
    if (plus != std::string_view::npos && !readoffset(text.substr(plus + 1), &offset))
        return result::failed(written +
                              ": the N of NAME+N is decimal digits, or 0x and hexadecimal digits");
    const keyrange r = lookup(name);
    if (r.first == r.second) {
        std::string why = "no symbol " + std::string(name);
        if (names.empty())
            why += ": no symbol file was read";
        for (std::size_t i = 0; i < names.size(); ++i)
            why += (i == 0 ? " in " : i + 1 == names.size() ? " or " : ", ") + names[i];
        return result::failed(why);
    }
    // One address, however many definitions.
    const symbol &first = syms[r.first->sym];
    std::vector<std::string> values;
    bool asnamed = false, asc = false;
    for (auto k = r.first; k != r.second; ++k) {
        values.push_back(valuetext(syms[k->sym]));
        (syms[k->sym].name == name ? asnamed : asc) = true;
    }
    std::sort(values.begin(), values.end());
    const auto many = std::unique(values.begin(), values.end()) - values.begin();
    if (many > 1) {
        std::string why = std::string(name) +
                          (asnamed && asc ? " is ambiguous, both a name and a C name: "
                           : many == 2    ? " is defined with two values: "
                                       : " is defined with " + std::to_string(many) + " values: ");
        for (auto k = r.first; k != r.second; ++k)
            why += (k == r.first ? "" : ", ") + definition(syms[k->sym]);
        return result::failed(why);
    }
    const auto address = std::find_if(
        r.first, r.second, [this](const key &k) { return syms[k.sym].kind != symkind::length; });
    if (address == r.second)
        return result::failed(
            std::string(name) +
            " is the length of an SDCC area, not an address: " + definition(first));
    if (first.value > top)
        return result::failed(std::string(name) +
                              " is past 65535, not an address: " + definition(first));
    if (first.value + offset > top)
        return result::failed(written + " is past 65535, the top of memory: " + definition(first));
    *addr = static_cast<unsigned>(first.value + offset);
    return {};
}

nearname symboltable::near(unsigned addr) const
{
    auto at = std::upper_bound(traced.begin(), traced.end(), addr,
                               [this](unsigned a, std::size_t i) { return a < syms[i].value; });
    if (at == traced.begin())
        return {nullptr, 0};
    const unsigned long value = syms[*(at - 1)].value;
    at = std::lower_bound(traced.begin(), at, value,
                          [this](std::size_t i, unsigned long v) { return syms[i].value < v; });
    const symbol &s = syms[*at];
    return {s.name.c_str() + (bare[*at] ? 1 : 0), static_cast<unsigned>(addr - value)};
}

std::string symboltable::nameat(unsigned addr) const
{
    return near(addr).text();
}
