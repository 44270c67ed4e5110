// The bytes a link must leave, shared by the tests and the fuzz targets.
#ifndef TAVRIK_TESTS_LINKBYTES_H
#define TAVRIK_TESTS_LINKBYTES_H

#include <cstddef>
#include <string>

#include "sna.h"

using bytes = std::string;

// The snapshot a link must leave: the template's first snalen bytes, one
// 48K SNA file (padded with zeros when it is shorter), then obj laid over
// them from offs on.
inline bytes expected(bytes tpl, const bytes &obj, std::size_t offs)
{
    tpl.resize(snalen, '\0');
    if (offs + obj.size() > tpl.size())
        tpl.resize(offs + obj.size(), '\0');
    tpl.replace(offs, obj.size(), obj);
    return tpl;
}

#endif
