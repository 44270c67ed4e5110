// The output name cut at the first '.' and put together in one allocation.
#include "outname.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr char snaext[] = ".sna";
}

char *outname(const char *arg)
{
    std::size_t base = std::strcspn(arg, ".");
    char *nome = static_cast<char *>(std::malloc(base + sizeof snaext));
    if (nome) {
        std::memcpy(nome, arg, base);
        std::memcpy(nome + base, snaext, sizeof snaext);
    }
    return nome;
}
