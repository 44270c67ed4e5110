// A profile written in callgrind's format, as KCachegrind, QCachegrind and callgrind_annotate read
// it.
#ifndef TAVRIK_PROFILE_CALLGRIND_H
#define TAVRIK_PROFILE_CALLGRIND_H

#include <map>
#include <string>

#include "listings.h"
#include "profile.h"
#include "routines.h"

// A callgrind profile, put together one program at a time. Its events are
// T-states and instructions; its positions an address and the line of its
// source that the listings tie it to, 0 where none does (of two lines at
// an address, a line of C rather than the assembler's made of it, and of
// two lines of C the one that holds the instructions). Each routine is a
// function, from the file of its first address that a listing names ("???"
// where none does), with its costs at each address run and its calls and
// their inclusive costs; the calls that runs start with are made from a
// function of their own, "(call)", at the address they return to.
class callgrind {
  public:
    // The header: the command that made it ("tavrik-run 1.0.0") and the run
    // it profiles.
    callgrind(const std::string &creator, const std::string &command);

    // Adds a program's profile as an object of its own, its routines cut
    // by map as the runs entered them, its lines from lines.
    void add(const std::string &object, const profile &p, const routinemap &map,
             const listings &lines);

    // The whole file, its totals at the end.
    std::string text() const;

  private:
    // "fn=(3) name" the first time a name is given, "fn=(3)" after.
    void name(const char *key, std::map<std::string, unsigned> &ids, const std::string &name);

    std::string out;
    cost sum;
    std::map<std::string, unsigned> objects, files, functions;
};

#endif
