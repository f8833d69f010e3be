// The checks behind URICheck (URICheck.h) that every factory shares: a URI against one scheme's
// description (SchemeInfo.h), and the way a factory reports what was found. The factories add
// their own pieces (the function factory recurses into inner functions and chain files).
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FOUNDATION_URIVALIDATIONPRIVATE_H
#define TRAVIK_FOUNDATION_URIVALIDATIONPRIVATE_H

#include <string>
#include <vector>

#include "travik/foundation/SchemeInfo.h"
#include "travik/foundation/URI.h"
#include "travik/foundation/URICheck.h"

namespace travik::detail {

// One argument of a query as the readers see it: the key as stored, the value decoded.
struct QueryArgument {
    std::string key;
    std::string value;
};

// The arguments of query in their order, duplicates included, empty keys left out.
std::vector<QueryArgument> queryArguments(const std::string& query);

// The key that every scheme accepts: the diagnostics level of the Conventions, which every
// object takes through setDebugLevel and which the default device URI carries
// ("any:?debugLevel=1"); schemes without diagnostics ignore it.
extern const char* const kDebugLevelKey;

// What the object made from a URI reports about it itself (a warning of its own, or the
// factory's refusal): the lenient check leaves these out, so that such a URI still gives the
// one line it always gave.
struct SelfReported {
    std::vector<std::string> valueKeys;  // keys whose unusable values the object reports
    bool requiredKeys = false;           // a missing required key
};

// The problems of uri as a URI of scheme, each a text "<scheme>: <problem>" that names the key
// and the value: unknown keys (with the closest known one), values that do not read as their
// type or lie outside the key's range, an unknown opaque name, a missing required key; those
// in skipped excepted. becomes, when not null, is the scheme that uri is rewritten into: its
// keys are known too (uri's own description wins for a key that both list). A key given twice
// is not a problem: the first occurrence is read, as the readers read it.
std::vector<std::string> uriProblems(const URI& uri, const SchemeInfo& scheme,
                                     const SchemeInfo* becomes = nullptr,
                                     const SelfReported& skipped = SelfReported());

// The candidate closest to given (edit distance, ignoring case), when it is close enough to be
// a slip of the fingers; otherwise "".
std::string closestName(const std::string& given, const std::vector<std::string>& candidates);

// Nothing when problems is empty. Otherwise, strict: throws std::invalid_argument with the
// problems joined by "; "; lenient: writes "<operation>: warning: " and the same text as one
// line on the standard error stream.
void reportURIProblems(const std::vector<std::string>& problems, URICheck check,
                       const char* operation);

}  // namespace travik::detail

#endif
