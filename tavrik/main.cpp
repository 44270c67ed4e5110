// tavrik: links a file of raw Z80 object code into a copy of the 48K SNA template.
#include <cstdio>
#include <cstdlib>

#include "link.h"
#include "outname.h"
#include "writefail.h"

namespace {

constexpr char msgtitle[] = "\nLink an object code file into an SNA file";
constexpr char msgsyntax[] = "\nSyntax: Tavrik objfile.obj starting_address";
constexpr char msgnames[] = "\nObject file: %s\nOutput file: %s";
constexpr char msgfew[] = "\nToo few parameters!";
constexpr char msgnomem[] = "\nNot enough memory.";

int stop(char *nome, const char *msg)
{
    std::fputs(msg, stdout);
    std::free(nome);
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char *argv[])
{
    char *nome = nullptr; // the output name

    filesizefails();
    pipesfail();
    std::fputs(msgtitle, stdout);
    std::fputs(msgsyntax, stdout);

    if (argc > 1) {
        nome = outname(argv[1]);
        if (!nome)
            return stop(nome, msgnomem);
        std::printf(msgnames, argv[1], nome);
    }
    if (argc < 3) {
        std::fputs(msgfew, stdout);
        return stop(nome, msgsyntax); // the syntax line once more
    }

    const int status = linkobject(argv[1], nome, argv[2], stdout);
    std::free(nome);
    return status;
}
