// The one rule by which the tools read a decimal number from the command line.
#ifndef TAVRIK_DECIMAL_H
#define TAVRIK_DECIMAL_H

// The number stops growing past this, so that one written larger, however
// many digits it has, reads as larger instead of wrapping round. Ten times it
// still fits a 32-bit long.
constexpr long decimalbig = 99999999;

// Reads leading white space (tab to carriage return, and space), one
// optional sign, then digits up to the first character that is not one; no
// digit at all reads as 0. *end, when given, is set to the first character
// not read.
long readdecimal(const char *text, const char **end = nullptr);

#endif
