// libspectrum's function for its errors, which keeps their words, set once as it starts.
#include "spectrumlib.h"

#include <libspectrum.h>

#include <cstdarg>
#include <cstdio>

namespace {

std::string said;

// The format is libspectrum's own, a printf format as the attribute tells
// the compiler.
__attribute__((format(printf, 2, 0))) libspectrum_error heard(libspectrum_error error,
                                                              const char *format, va_list ap)
{
    if (error != LIBSPECTRUM_ERROR_WARNING) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, ap);
        said = text;
    }
    return error;
}

} // namespace

result readylibspectrum()
{
    static const libspectrum_error started = [] {
        libspectrum_error_function = heard;
        return libspectrum_init();
    }();
    if (started != LIBSPECTRUM_ERROR_NONE)
        return result::failed("libspectrum cannot start: " + said);
    said.clear();
    return {};
}

const std::string &libspectrumsaid()
{
    return said;
}
