// The coverage as the C ecosystem reads it: an lcov tracefile, or Cobertura's XML.
#ifndef TAVRIK_COVERAGE_REPORTS_H
#define TAVRIK_COVERAGE_REPORTS_H

#include <string>

#include "coverage.h"

// The file a name asks for: Cobertura's XML when it ends in .xml, else an
// lcov tracefile.
bool iscobertura(const std::string &name);

// The lcov tracefile (.info), as genhtml and lcov read it: a record for
// each source, "SF:path", its routines (FN, FNDA, FNF, FNH), the ways of
// each conditional instruction (BRDA:line,block,way,times: block the
// instruction's place among the line's, way 0 its going, 1 its going on;
// "-" for both when it never ran), BRF and BRH, each line (DA:line,runs),
// LF and LH.
std::string lcovtracefile(const coverage &c);

// Cobertura's XML, valid against its coverage-04.dtd: a package for each
// folder of the sources, a class for each source, a method for each
// routine; each line's hits, and its conditional instructions as
// conditions of a line that branches. root is the folder the sources are
// named from, as <source>; version is the writer's, the time in seconds
// since 1970.
std::string coberturaxml(const coverage &c, const std::string &root, const std::string &version,
                         long long timestamp);

// The report a file named name takes: Cobertura's XML for a name ending
// in .xml, its sources named from the current folder at the time of the
// call, tavrik's version as the writer's; else the lcov tracefile.
std::string coveragereport(const coverage &c, const std::string &name);

#endif
