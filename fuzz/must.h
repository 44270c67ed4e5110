// The fuzz targets' one way to report a broken property: say which, then abort.
#ifndef TAVRIK_FUZZ_MUST_H
#define TAVRIK_FUZZ_MUST_H

#include <cstdio>
#include <cstdlib>

inline void must(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

#endif
