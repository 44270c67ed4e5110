// The decimal rule a character at a time: no locale, no overflow.
#include "decimal.h"

long readdecimal(const char *text, const char **end)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= decimalbig)
            value = value * 10 + (*p - '0');
    if (end)
        *end = p;
    return negative ? -value : value;
}
