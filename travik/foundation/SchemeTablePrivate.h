// What the factories' scheme tables have in common: each entry of a table holds a SchemeInfo
// named info (SchemeInfo.h) beside the factory's own means of making the object.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FOUNDATION_SCHEMETABLEPRIVATE_H
#define TRAVIK_FOUNDATION_SCHEMETABLEPRIVATE_H

#include <vector>

#include "travik/foundation/SchemeInfo.h"

namespace travik::detail {

// The descriptions of the entries of Table(), in the table's order: what a folder's public
// list of schemes returns. Built on first use, never changed.
template <typename Entry, const std::vector<Entry>& (*Table)()>
const std::vector<SchemeInfo>& schemeInfosOf() {
    static const std::vector<SchemeInfo> infos = [] {
        std::vector<SchemeInfo> result;
        for (const Entry& entry : Table()) result.push_back(entry.info);
        return result;
    }();
    return infos;
}

}  // namespace travik::detail

#endif
