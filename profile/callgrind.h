// A profile written in callgrind's format, as KCachegrind, QCachegrind and callgrind_annotate read
// it.
#ifndef TAVRIK_PROFILE_CALLGRIND_H
#define TAVRIK_PROFILE_CALLGRIND_H

#include <functional>
#include <map>
#include <string>

#include "profile.h"
#include "routines.h"

// Where a listing puts the code at an address: its source file and line;
// file is null where no listing does.
struct sourceline {
    const std::string *file = nullptr;
    unsigned long line = 0;
};
using sourcelines = std::function<sourceline(unsigned addr)>;

// A callgrind profile, put together one program at a time. Its events are
// T-states and instructions; its positions an address and the line of its
// source, 0 where no listing names it. Each routine is a function, from the
// file of its first address that a listing names ("???" where none does),
// its costs at each address run, and its calls with their inclusive costs.
class callgrind {
  public:
    // The header: the command that made it ("tavrik-run 1.0.0") and the run
    // it profiles.
    callgrind(const std::string &creator, const std::string &command);

    // Adds a program's profile as an object of its own, its routines cut
    // by map as the runs entered them, its lines from lines (none when it
    // is empty).
    void add(const std::string &object, const profile &p, const routinemap &map,
             const sourcelines &lines);

    // The whole file, its totals at the end.
    std::string text() const;

  private:
    // "fn=(3) name" the first time a name is given, "fn=(3)" after.
    void name(const char *spec, std::map<std::string, unsigned> &ids, const std::string &name);

    std::string out;
    cost sum;
    std::map<std::string, unsigned> objects, files, functions;
};

#endif
