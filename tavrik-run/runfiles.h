// The files a run writes, one row each: its option, its help, and what makes its bytes.
#ifndef TAVRIK_RUNFILES_H
#define TAVRIK_RUNFILES_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "result.h"

class spectrum;
struct outputs;
struct ran;
struct records;
struct runargs;

// A file's bytes, made whole once the run is over, where they stand until
// they are saved: in the outputs, or in the machine.
struct madebytes {
    const unsigned char *data = nullptr;
    std::size_t len = 0;
};

// A file made once the run is over, to be saved as file: its bytes, from
// the machine as the run left it and where the run ended, in out's room
// for them. Fails naming nothing.
using maker = result (*)(const spectrum &zx, const ran &run, const char *file, outputs *out,
                         madebytes *made);

// A file written as the run goes. begin starts it on to, the file's stream,
// and sets zx and *rec to keep it as the run goes (file: its name as a
// message shows it); end writes its last once the run is over, where it
// ended. Both fail naming nothing.
struct recorder {
    result (*begin)(std::FILE *to, const char *file, const runargs &a, spectrum &zx, outputs *out,
                    records *rec);
    result (*end)(const spectrum &zx, outputs *out);
};

// What sets a file apart, beyond its bytes, as flags of runfile::traits.
constexpr unsigned plaintext = 1;    // a terminal may take it on standard output
constexpr unsigned streamed = 2;     // standard output takes it as the run goes, not at its end
constexpr unsigned snapshotfile = 4; // --force may save it over the snapshot run: its update

// A file a run writes: the option that names it, as the command line and
// the help know it (its value is a FILE, given once), what sets it apart,
// and either what makes it once the run is over or what records it as the
// run goes.
struct runfile {
    const char *name; // the option's long name, without "--"
    char letter;      // its short name, '\0' for none
    const char *help; // what the file holds, as the help says it
    unsigned traits;  // plaintext, streamed, snapshotfile
    maker make;       // null for a file recorded
    recorder record;  // {} for a file made
};

// Each row's work, beside the others in runfiles.cpp.
result makepng(const spectrum &zx, const ran &run, const char *file, outputs *out, madebytes *made);
result makesnapshot(const spectrum &zx, const ran &run, const char *file, outputs *out,
                    madebytes *made);
result begintrace(std::FILE *to, const char *file, const runargs &a, spectrum &zx, outputs *out,
                  records *rec);
result endtrace(const spectrum &zx, outputs *out);
result beginwav(std::FILE *to, const char *file, const runargs &a, spectrum &zx, outputs *out,
                records *rec);
result endwav(const spectrum &zx, outputs *out);
result begingif(std::FILE *to, const char *file, const runargs &a, spectrum &zx, outputs *out,
                records *rec);
result endgif(const spectrum &zx, outputs *out);
result begincoverage(std::FILE *to, const char *file, const runargs &a, spectrum &zx, outputs *out,
                     records *rec);
result endcoverage(const spectrum &zx, outputs *out);
result beginprofile(std::FILE *to, const char *file, const runargs &a, spectrum &zx, outputs *out,
                    records *rec);
result endprofile(const spectrum &zx, outputs *out);

// The files in the order the help lists them.
// clang-format off
inline constexpr runfile runfiles[] = {
    {"png", 'p', "the screen and its border, 320x240, as Fuse shows them",
     0, makepng, {}},
    {"save", 's', "the machine at the end as a snapshot: .sna, .z80 or .szx",
     snapshotfile, makesnapshot, {}},
    {"trace", '\0', "each instruction run: T-state, address, bytes, mnemonic, the registers "
                    "after it; interrupts taken marked INT",
     plaintext | streamed, nullptr, {begintrace, endtrace}},
    {"wav", '\0', "the speaker as a 44100 Hz 16-bit mono WAV",
     0, nullptr, {beginwav, endwav}},
    {"gif", '\0', "the screen and its border as an animated GIF",
     streamed, nullptr, {begingif, endgif}},
    {"coverage", '\0', "what the run executed of the program, by the lines of --listing and the "
                       "routines of --symbols: an lcov tracefile, or Cobertura's XML when FILE "
                       "ends in .xml",
     plaintext, nullptr, {begincoverage, endcoverage}},
    {"profile", '\0', "where the run's T-states went, by the lines of --listing (else by address) "
                      "and the routines of --symbols, with the calls between them: a callgrind "
                      "profile, which KCachegrind and callgrind_annotate read",
     plaintext, nullptr, {beginprofile, endprofile}},
};
// clang-format on
constexpr std::size_t filecount = std::size(runfiles);

// The row of the file whose option is name, for a check that is that
// file's alone. Called as a constant, as it must be, a name that no row
// has does not compile.
constexpr std::size_t fileof(std::string_view name)
{
    std::size_t i = 0;
    while (runfiles[i].name != name)
        ++i;
    return i;
}

// The rows in the order the files are saved: first those recorded as the
// run goes, then those made once it is over, each in the table's order.
// (Standard output's file comes last of all, wherever its row stands.)
constexpr std::array<std::size_t, filecount> saveorder()
{
    std::array<std::size_t, filecount> order{};
    std::size_t n = 0;
    for (const bool recorded : {true, false})
        for (std::size_t i = 0; i < filecount; ++i)
            if ((runfiles[i].make == nullptr) == recorded)
                order[n++] = i;
    return order;
}

#endif
