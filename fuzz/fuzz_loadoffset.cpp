// Fuzzes the reading of the load address against the number as written.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "must.h"
#include "snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An argument ends at its first NUL.
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *arg = text.c_str();

    // The number as written: white space, one optional sign, then the digits
    // up to the first non-digit, leading zeros aside.
    std::size_t at = 0;
    while (std::isspace(static_cast<unsigned char>(arg[at])))
        ++at;
    bool negative = arg[at] == '-';
    if (arg[at] == '-' || arg[at] == '+')
        ++at;
    while (arg[at] == '0')
        ++at;
    std::string digits;
    while (std::isdigit(static_cast<unsigned char>(arg[at])))
        digits += arg[at++];
    // Six digits or more are far outside the range; fewer fit in a long.
    long value = digits.empty() ? 0 : digits.size() > 5 ? loadmax + 1 : std::stol(digits);
    bool inrange = !negative && value >= 16384 && value <= 65536;

    long offs = -1;
    must(loadoffset(arg, &offs) == inrange, "accepted exactly when 16384..65536");
    if (inrange)
        must(offs == value - 16357, "the offset of address a is a - 16357");
    else
        must(offs == -1, "a refused address leaves the offset alone");
    return 0;
}
