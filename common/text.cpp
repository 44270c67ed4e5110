// UTF-8's forms checked as RFC 3629 gives them: the shortest, below U+110000, no surrogates;
// XML's five characters escaped; control characters kept off a line's end.
#include "text.h"

// The lead byte's high bits set how many bytes follow, and each of those adds six bits to c. For
// E2 82 AC, c goes 2, 0x82, 0x20AC, and *at moves by 3. *at must be below text.size(), as the
// first byte is read unchecked.
long nextchar(const std::string &text, std::size_t *at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(*at);
    int more;
    long c, least;
    if (first < 0x80) {
        ++*at;
        return first;
    }
    if ((first & 0xe0) == 0xc0) {
        more = 1, c = first & 0x1f, least = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        more = 2, c = first & 0x0f, least = 0x800;
    } else if ((first & 0xf8) == 0xf0) {
        more = 3, c = first & 0x07, least = 0x10000;
    } else {
        ++*at;
        return -1;
    }
    for (int i = 1; i <= more; ++i) {
        const std::size_t next = *at + static_cast<std::size_t>(i);
        // The size is tested first, so a character cut short is not read past the end. Only the
        // lead is skipped on failure: E2 41 gives -1, then 'A'.
        if (next >= text.size() || (byte(next) & 0xc0) != 0x80) {
            ++*at;
            return -1;
        }
        c = c << 6 | (byte(next) & 0x3f);
    }
    // least catches overlong forms: C0 AF decodes to 0x2f, which is below 0x80.
    if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++*at;
        return -1;
    }
    *at += static_cast<std::size_t>(more) + 1;
    return c;
}

// c is not checked here, so a caller turns nextchar's -1 into a real character first, as plaintext
// does.
void appendchar(std::string *out, long c)
{
    const auto put = [out](long b) { *out += static_cast<char>(b); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xc0 | c >> 6);
        put(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        put(0xe0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3f));
        put(0x80 | (c & 0x3f));
    } else {
        put(0xf0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3f));
        put(0x80 | (c >> 6 & 0x3f));
        put(0x80 | (c & 0x3f));
    }
}

bool unshown(long c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xfffe || c == 0xffff;
}

std::string plaintext(const std::string &text, bool lines)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const long c = nextchar(text, &at);
        // Tab, CR and LF are tested before unshown, which would make them U+FFFD.
        if (c == '\n' && lines)
            out += '\n';
        else if (c == '\t' || c == '\r' || c == '\n')
            out += ' ';
        else
            appendchar(&out, c < 0 || unshown(c) ? replacement : c);
    }
    return out;
}

std::string xmltext(const std::string &text, bool attribute)
{
    std::string out;
    // The escapes go in after plaintext has run. Going byte by byte is sound, since the bytes of
    // longer UTF-8 characters are all 0x80 or above.
    for (const char c : plaintext(text, !attribute))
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
            out += c;
        }
    return out;
}

std::string oneline(const std::string &text)
{
    std::string s = text;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and so
    // replaced.
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return s;
}
