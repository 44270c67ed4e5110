// The link run step by step, the first failure ending it with its message.
#include "link.h"

#include <cstdlib>

#include "layin.h"
#include "samefile.h"
#include "snapshot.h"

namespace {

constexpr char msgsame[] = "\nOutput file would overwrite an input file.";
constexpr char msgopen[] = "\nError in opening/creating files.";
constexpr char msgread[] = "\nError in reading files.";
constexpr char msgwrite[] = "\nError in writing the output file.";
constexpr char msgaddr[] = "\nBad starting address.";
constexpr char msgwriting[] = "\nWriting...";
constexpr char msgdone[] = "\nDone!\n";

// finish() closes every stream that opened.
struct linkrun {
    std::FILE *fileobj, *fileimg, *fileout;
    std::FILE *report;
};

const char *failure(iostatus s)
{
    return s == iostatus::readerr ? msgread : s == iostatus::writeerr ? msgwrite : nullptr;
}

// The output is closed first: a write error may show only when it is flushed
// or closed, and then the run fails after all. "Done!" is written only once
// the output is safely closed.
int finish(linkrun &run, const char *msg)
{
    if (run.fileout) {
        // Flushed apart from the close: not every C library's fclose reports
        // a flush that failed (Wine's does not).
        bool flushed = std::fflush(run.fileout) == 0;
        if ((std::fclose(run.fileout) != 0 || !flushed) && !msg)
            msg = msgwrite;
    }
    if (run.fileimg && std::fclose(run.fileimg) != 0 && !msg)
        msg = msgread;
    if (run.fileobj && std::fclose(run.fileobj) != 0 && !msg)
        msg = msgread;
    std::fputs(msg ? msg : msgdone, run.report);
    return msg ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace

int linkobject(const char *objname, const char *nome, const char *address, std::FILE *report)
{
    linkrun run = {nullptr, nullptr, nullptr, report};

    // The template is caught even before it exists: an output created under
    // its name would serve every later link as an empty template. A missing
    // object is left to its failed open.
    if (samefile(nome, objname) || sameentry(nome, imgname))
        return finish(run, msgsame);
    run.fileobj = std::fopen(objname, "rb");
    run.fileimg = std::fopen(imgname, "rb");
    run.fileout = std::fopen(nome, "wb");
    if (!run.fileobj || !run.fileimg || !run.fileout)
        return finish(run, msgopen);

    if (iostatus s = copyimg(run.fileimg, run.fileout); s != iostatus::ok)
        return finish(run, failure(s));

    long offs;
    if (!loadoffset(address, &offs))
        return finish(run, msgaddr);

    std::fputs(msgwriting, report);
    if (std::fseek(run.fileout, offs, SEEK_SET) != 0)
        return finish(run, msgwrite);
    return finish(run, failure(layin(run.fileobj, run.fileout)));
}
