// tavrik: links a file of raw Z80 object code into a copy of the 48K SNA template.
#include <cstdio>
#include <cstdlib>

#include "layin.h"
#include "outname.h"
#include "samefile.h"
#include "snapshot.h"

namespace {

// Every message begins with a line end; only the last also ends with one.
constexpr char msgtitle[] = "\nLink an object code file into an SNA file";
constexpr char msgsyntax[] = "\nSyntax: Tavrik objfile.obj starting_address";
constexpr char msgnames[] = "\nObject file: %s\nOutput file: %s";
constexpr char msgfew[] = "\nToo few parameters!";
constexpr char msgnomem[] = "\nNot enough memory.";
constexpr char msgsame[] = "\nOutput file would overwrite an input file.";
constexpr char msgopen[] = "\nError in opening/creating files.";
constexpr char msgread[] = "\nError in reading files.";
constexpr char msgwrite[] = "\nError in writing the output file.";
constexpr char msgaddr[] = "\nBad starting address.";
constexpr char msgwriting[] = "\nWriting...";
constexpr char msgdone[] = "\nDone!\n";

// What the link run holds; finish() releases all of it.
struct linkrun {
    char *nome;
    std::FILE *fileobj, *fileimg, *fileout;
};

const char *failure(iostatus s)
{
    return s == iostatus::readerr ? msgread : s == iostatus::writeerr ? msgwrite : nullptr;
}

// Ends the run, closing the output first: a write error may show only when
// the output is flushed or closed, and then the run fails after all. With no failure,
// "Done!" is written once the output is safely closed. Yields the exit status.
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
    std::free(run.nome);
    std::fputs(msg ? msg : msgdone, stdout);
    return msg ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char *argv[])
{
    linkrun run = {};

    std::fputs(msgtitle, stdout);
    std::fputs(msgsyntax, stdout);

    if (argc > 1) {
        run.nome = outname(argv[1]);
        if (!run.nome)
            return finish(run, msgnomem);
        std::printf(msgnames, argv[1], run.nome);
    }
    if (argc < 3) {
        std::fputs(msgfew, stdout);
        return finish(run, msgsyntax); // the syntax line once more
    }

    // Opening the output truncates it, so it must not be one of the inputs.
    if (samefile(run.nome, argv[1]) || samefile(run.nome, imgname))
        return finish(run, msgsame);
    run.fileobj = std::fopen(argv[1], "rb");
    run.fileimg = std::fopen(imgname, "rb");
    run.fileout = std::fopen(run.nome, "wb");
    if (!run.fileobj || !run.fileimg || !run.fileout)
        return finish(run, msgopen);

    if (iostatus s = copyimg(run.fileimg, run.fileout); s != iostatus::ok)
        return finish(run, failure(s));

    long offs;
    if (!readoffs(argv[2], &offs))
        return finish(run, msgaddr);

    std::fputs(msgwriting, stdout);
    if (std::fseek(run.fileout, offs, SEEK_SET) != 0)
        return finish(run, msgwrite);
    return finish(run, failure(layin(run.fileobj, run.fileout)));
}
