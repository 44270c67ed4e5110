// Text as the reports hold it: UTF-8 read a character at a time, made plain, escaped for XML,
// kept on one line.
#ifndef TAVRIK_TEXT_H
#define TAVRIK_TEXT_H

#include <cstddef>
#include <string>

// U+FFFD, the character that stands in for one that cannot be shown.
constexpr long replacement = 0xfffd;

// The character of text at *at, moving *at past it: its code point, or -1
// for a byte that begins no character of UTF-8 (a stray continuation, an
// overlong form, a surrogate, past U+10FFFF, cut short), *at then past that
// byte alone.
long nextchar(const std::string &text, std::size_t *at);

// Appends the character c to out in UTF-8.
void appendchar(std::string *out, long c);

// A character no report shows as it is: a control character (C0, DEL, C1),
// or U+FFFE and U+FFFF, which XML 1.0 does not allow.
bool unshown(long c);

// text as a report shows it, in UTF-8 that XML 1.0 and TAP hold: a tab, CR
// and LF become a space (LF stays where lines are kept), and each byte that
// begins no UTF-8 character, and each other character unshown, U+FFFD.
std::string plaintext(const std::string &text, bool lines);

// text made plain, one line for an attribute, and &, <, >, " and '
// escaped for XML.
std::string xmltext(const std::string &text, bool attribute);

// text on a line of its own, as the reports made of lines hold a name
// (lcov's tracefile, callgrind's profile): a line end or another control
// character (C0, DEL), which would end the line or garble it, is '?', and
// every other byte stays, so that a file's name is still the file's.
std::string oneline(const std::string &text);

#endif
