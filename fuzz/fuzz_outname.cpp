// Fuzzes the output name rule: the argument up to its first '.', then ".sna".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "must.h"
#include "outname.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An argument ends at its first NUL.
    const std::string raw(reinterpret_cast<const char *>(data), size);
    const std::string arg = raw.c_str();

    char *nome = outname(arg.c_str());
    must(nome != nullptr, "a name is formed");
    must(std::strlen(nome) == std::strcspn(arg.c_str(), ".") + 4, "its length");
    must(arg.substr(0, arg.find('.')) + ".sna" == nome, "base up to the first '.', then .sna");
    std::free(nome);
    return 0;
}
