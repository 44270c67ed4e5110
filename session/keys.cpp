// Key names looked up on the keyboard, and each character typed by a table of its press.
#include "keys.h"

#include <cstring>
#include <string_view>

namespace {

const char namelist[] = "a to z, 0 to 9, enter, space, caps, sym";

bool addkey(std::string_view name, keypress *p)
{
    const key *k = findkey(name);
    if (k)
        p->set(static_cast<std::size_t>(k - keyboard));
    return k != nullptr;
}

// One press, key names joined by '+'.
result readpress(std::string_view word, keypress *p)
{
    for (std::string_view rest = word;;) {
        const std::size_t plus = rest.find('+');
        const std::string_view name = rest.substr(0, plus);
        if (!addkey(name, p))
            return result::failed((name.empty() ? "an empty key name in '" + std::string(word) + "'"
                                                : "no key is named '" + std::string(name) + "'") +
                                  " (the keys: " + namelist + ")");
        if (plus == std::string_view::npos)
            return {};
        rest.remove_prefix(plus + 1);
    }
}

// The presses that type L mode's characters other than letters and digits.
constexpr const char *typed[][2] = {
    {" ", "space"},  {"\n", "enter"}, {"!", "sym+1"}, {"@", "sym+2"}, {"#", "sym+3"},
    {"$", "sym+4"},  {"%", "sym+5"},  {"&", "sym+6"}, {"'", "sym+7"}, {"(", "sym+8"},
    {")", "sym+9"},  {"_", "sym+0"},  {"<", "sym+r"}, {">", "sym+t"}, {";", "sym+o"},
    {"\"", "sym+p"}, {"^", "sym+h"},  {"-", "sym+j"}, {"+", "sym+k"}, {"=", "sym+l"},
    {":", "sym+z"},  {"£", "sym+x"},  {"?", "sym+c"}, {"/", "sym+v"}, {"*", "sym+b"},
    {",", "sym+n"},  {".", "sym+m"},
};

// The press that types the character at text; yields its length in bytes,
// 0 when no press types it.
std::size_t typechar(const char *text, keypress *p)
{
    const char c = *text;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return addkey(std::string_view(text, 1), p) ? 1 : 0;
    if (c >= 'A' && c <= 'Z') {
        const char lower = static_cast<char>(c - 'A' + 'a');
        return addkey("caps", p) && addkey(std::string_view(&lower, 1), p) ? 1 : 0;
    }
    if (c == '\\' && text[1] == 'n')
        return addkey("enter", p) ? 2 : 0;
    for (const auto &t : typed) {
        const std::size_t len = std::strlen(t[0]);
        if (std::strncmp(text, t[0], len) == 0)
            return readpress(t[1], p) ? len : 0;
    }
    return 0;
}

// The character at text as it shows in a message: one UTF-8 sequence, or a
// control character by its number.
std::string quotedchar(const char *text)
{
    const unsigned char c = static_cast<unsigned char>(*text);
    if (c < 32 || c == 127)
        return "the control character " + std::to_string(c);
    std::size_t len = 1;
    while (len < 4 && (static_cast<unsigned char>(text[len]) & 0xc0) == 0x80)
        ++len;
    return "'" + std::string(text, c < 0x80 ? 1 : len) + "'";
}

void pressed(const keypress &k, std::vector<keystep> *steps)
{
    steps->push_back({k, holdframes});
    steps->push_back({{}, upframes});
}

} // namespace

result readkeys(const char *list, std::vector<keystep> *steps)
{
    const std::size_t first = steps->size();
    for (const char *p = list; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const std::size_t len = std::strcspn(p, " ");
        keypress k;
        if (const result r = readpress(std::string_view(p, len), &k); !r)
            return r;
        pressed(k, steps);
        p += len;
    }
    if (steps->size() == first)
        return result::failed("no key in the list");
    return {};
}

result typetext(const char *text, std::vector<keystep> *steps)
{
    if (!*text)
        return result::failed("no text to type");
    for (const char *p = text; *p;) {
        keypress k;
        const std::size_t len = typechar(p, &k);
        if (!len)
            return result::failed("no key types " + quotedchar(p) + " in BASIC's L mode");
        pressed(k, steps);
        p += len;
    }
    return {};
}

unsigned long keyframes(const std::vector<keystep> &steps)
{
    unsigned long n = 0;
    for (const keystep &s : steps)
        n += s.frames;
    return n;
}
