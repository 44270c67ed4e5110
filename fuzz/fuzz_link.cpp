// Fuzzes the whole link, template copy and lay-in, against the bytes it must leave.
//
// The input is the link: two bytes choose the load address, two more the
// template's length (its bytes are a fixed pattern), and the rest is the object.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "layin.h"
#include "linkbytes.h"
#include "must.h"
#include "snapshot.h"

namespace {

std::FILE *holding(const bytes &b)
{
    std::FILE *f = std::tmpfile();
    must(f != nullptr, "a temporary file opens");
    must(std::fwrite(b.data(), 1, b.size(), f) == b.size() && std::fseek(f, 0, SEEK_SET) == 0,
         "a temporary file takes its bytes");
    return f;
}

bytes contents(std::FILE *f)
{
    bytes b;
    char buf[65536];
    must(std::fflush(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0, "the output rewinds");
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        b.append(buf, n);
    must(!std::ferror(f), "the output reads back");
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const long addr = 16384 + (data[0] | data[1] << 8) % (65536 - 16384 + 1);
    const std::size_t tpllen = static_cast<std::size_t>(data[2] | data[3] << 8);
    bytes tpl(tpllen, '\0');
    for (std::size_t i = 0; i < tpllen; ++i)
        tpl[i] = static_cast<char>(i * 7 + 3);
    const bytes obj(reinterpret_cast<const char *>(data) + 4, size - 4);

    const std::size_t offs = static_cast<std::size_t>(addr - 16357);
    const bytes want = expected(tpl, obj, offs);

    char text[16];
    std::snprintf(text, sizeof text, "%ld", addr);
    long got = 0;
    must(readoffs(text, &got) && got == static_cast<long>(offs), "the address is read");

    std::FILE *fileimg = holding(tpl), *fileobj = holding(obj), *fileout = std::tmpfile();
    must(fileout != nullptr, "the output opens");
    must(copyimg(fileimg, fileout) == iostatus::ok, "the template is copied");
    must(std::fseek(fileout, got, SEEK_SET) == 0, "the output seeks to the load address");
    must(layin(fileobj, fileout) == iostatus::ok, "the object is laid in");
    must(contents(fileout) == want, "the output holds exactly the expected bytes");
    std::fclose(fileimg);
    std::fclose(fileobj);
    std::fclose(fileout);
    return 0;
}
