// What a run of tavrik-run leaves: the report it prints, and its files.
#ifndef TAVRIK_OUTPUTS_H
#define TAVRIK_OUTPUTS_H

#include <string>

#include "runargs.h"
#include "session.h"
#include "spectrum.h"

// What the machine zx shows as the arguments a ask: the screen as text with
// --text, a line "ADDR: b b b" for each --peek, in decimal, the registers
// with --regs, and with --tstates the T-states since the run's start (when
// the machine's clock stood at start) and the instructions run.
std::string report(const spectrum &zx, const runargs &a, unsigned long long start, const ran &r);

// The files a run writes. Those written as it goes (--trace, --wav, --gif)
// are opened before it, and zx's records set for them; at the end they are
// finished, the picture and the machine made (--png, --save), and all
// saved: each whole or not at all, replacing an existing one only with
// --force, all or none, standard output's last.
class runfiles {
  public:
    // Opens the files written as the run goes, and sets *rec to keep them.
    // False with the file that failed in *name and the reason in *why.
    bool open(const runargs &a, spectrum &zx, records *rec, std::string *name, std::string *why);

    // Saves every file: the ones written as the run went, then the picture
    // of zx's screen and border as the PNG of --png, and zx as the 48K SNA of
    // --save, taken on to the moment a snapshot is saved at: the first at
    // which the frame interrupt is due, when interrupts are on; when they are
    // off, or a program keeps the interrupt from being taken for a frame, the
    // moment it is at. A machine that no snapshot can hold is refused before
    // any file is saved. When one fails, those saved before it that did not
    // exist before are removed again. False with the file that failed in
    // *name and the reason in *why.
    bool save(spectrum &zx, const runargs &a, std::string *name, std::string *why);
};

#endif
