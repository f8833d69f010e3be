/*
 * Checks a URI against a scheme's description and collects a text for each mismatch instead of
 * stopping at the first. uriProblems tests the opaque name, splits the query with queryArguments,
 * looks each key up with findKey and hands the decoded value to valueProblem, which tests the type
 * before the range. Unknown names and keys go through hint and closestName for a suggestion.
 * Throughout, an empty string means "nothing to report" or "no match". The resulting list is meant
 * for reportURIProblems, which alone decides between throwing and warning.
 */
#include "travik/foundation/URIValidationPrivate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace travik::detail {

namespace {

// What a key's range text says (SchemeInfo.h, KeyInfo::range): "LOW ... HIGH", where a bound
// that is not a number (such as "the device's cpi") is left open, or a list "a, b, c" of the
// values that mean something.
struct KeyRange {
    bool isList = false;
    std::vector<std::string> values;  // the list
    // low and high count only while their flag is true: a failed parse can still leave a partial
    // number in them.
    bool hasLow = false, hasHigh = false;
    double low = 0, high = 0;
};

// The blanks belong to the separator. "-5 ... 5" splits into two bounds, while "-5...5" would be
// taken for a list with one value.
const char* const kRangeDots = " ... ";

// The whole text is one number as strtod reads it (leading blanks allowed, nothing after it).
bool readsAsNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // end still at the start means no digits were read; end before the terminator means trailing
    // text, as in "12px". "inf" and "nan" pass here, so callers that need a finite number must
    // test for it.
    return end != text.c_str() && *end == '\0';
}

// The whole text is one integer of the given base (0: automatic) that fits 64 bits.
bool readsAsInteger(const std::string& text, int base, long long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never resets it, so an ERANGE left by an earlier call
    // would make a good number fail.
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, base);
    return end != text.c_str() && *end == '\0' && errno != ERANGE;
}

// The separator alone decides the form. "0 ... the device's cpi" gives low = 0 and no upper bound;
// "1, 2, 4" has no dots and becomes a list of three.
KeyRange parseRange(const std::string& text) {
    KeyRange range;
    const std::string::size_type dots = text.find(kRangeDots);
    if (dots != std::string::npos) {
        range.hasLow = readsAsNumber(text.substr(0, dots), &range.low);
        range.hasHigh = readsAsNumber(text.substr(dots + std::string(kRangeDots).size()),
                                      &range.high);
        return range;
    }
    range.isList = true;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const std::string::size_type comma = text.find(", ", start);
        range.values.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                             : comma - start));
        if (comma == std::string::npos) break;
        // Skips the comma and the blank: for "1, 2, 4" start runs through 0, 3 and 6, and the loop
        // ends at the break.
        start = comma + 2;
    }
    return range;
}

std::string lowered(std::string text) {
    // tolower is undefined for negative arguments, which a plain char gives for bytes above 0x7F
    // where char is signed, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Levenshtein distance with two rows: previous[j] is the cost of turning the first i - 1
// characters of a into the first j of b. "gmn" and "gmin" are 1 apart.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes previous, so the result is read from there, also when a is
        // empty and the loop never runs. The old row is fully overwritten in the next round.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string joined(const std::vector<std::string>& texts, const char* separator) {
    std::string result;
    for (std::size_t i = 0; i < texts.size(); ++i) result += (i ? separator : "") + texts[i];
    return result;
}

// "(did you mean 'gmin'?)" when one name is close, else "(known: a, b, c)".
std::string hint(const std::string& given, const std::vector<std::string>& known) {
    const std::string closest = closestName(given, known);
    if (!closest.empty()) return "(did you mean '" + closest + "'?)";
    if (known.empty()) return "(it reads none)";
    return "(known: " + joined(known, ", ") + ")";
}

// Returns "" for an acceptable value. The numeric cases leave their result in number for the range
// test below; the Bool case always returns by itself, so a range on a bool key has no effect.
std::string valueProblem(const KeyInfo& key, const std::string& value) {
    const std::string subject = "key '" + key.name + "' = '" + value + "'";
    double number = 0;
    long long integer = 0;
    switch (key.type) {
        case KeyType::Bool: {
            const std::string text = lowered(value);
            if (text.empty() || text == "true" || text == "false") return "";
            // Other texts are read as a decimal integer (non-zero is true).
            if (readsAsInteger(text, 10, &integer)) return "";
            return subject + " is not a bool (true, false, an empty value or an integer)";
        }
        case KeyType::Int:
            if (!readsAsInteger(value, 0, &integer))
                return subject + " is not an int (decimal, 0x hexadecimal or 0 octal)";
            // The reader keeps only the low 32 bits, so 4294967296 would silently become 0.
            if (integer < INT_MIN || integer > INT_MAX) return subject + " does not fit an int";
            number = static_cast<double>(integer);
            break;
        case KeyType::Float:
        case KeyType::Double:
            if (!readsAsNumber(value, &number))
                return subject + " is not a " + keyTypeName(key.type);
            // strtod gives infinity for "1e999" and accepts "nan", which would slip through the
            // range test because comparisons with it are false. 1e39 is finite as a double but
            // exceeds FLT_MAX, so only a float key refuses it.
            if (!std::isfinite(number) ||
                (key.type == KeyType::Float && std::fabs(number) > FLT_MAX))
                return subject + " is not a finite " + keyTypeName(key.type);
            break;
        case KeyType::Text:
        case KeyType::Uri:
            break;
    }
    if (key.range.empty()) return "";
    const bool numeric = key.type != KeyType::Text && key.type != KeyType::Uri;
    const KeyRange range = parseRange(key.range);
    if (range.isList) {
        // An empty text stands for the key's default.
        if (!numeric && value.empty()) return "";
        // Numbers are compared by value, so "4.0" matches a listed "4"; texts must match exactly,
        // including case.
        for (const std::string& allowed : range.values) {
            double listed = 0;
            if (numeric ? readsAsNumber(allowed, &listed) && listed == number : allowed == value)
                return "";
        }
        return subject + " is not one of " + key.range;
    }
    // number is still 0 for a text or URI key, so bounds say nothing about it.
    if (!numeric) return "";
    // Both bounds are inclusive: with "-5 ... 5", 5 passes and 9 is reported.
    if ((range.hasLow && number < range.low) || (range.hasHigh && number > range.high))
        return subject + " is outside " + key.range;
    return "";
}

// (Pointers into the tables rather than copies: a copy would give KeyInfo an out-of-line copy
// constructor, which the library would export.)
const KeyInfo* findKey(const std::vector<const KeyInfo*>& keys, const std::string& name) {
    for (const KeyInfo* key : keys) {
        if (key->name == name) return key;
        for (const std::string& alias : key->aliases)
            if (alias == name) return key;
    }
    return nullptr;
}

}  // namespace

// Cuts at each "&", then at the first "=" of the part, so "a=b=c" gives key "a" with value "b=c".
// "k" and "k=" both give an empty value.
std::vector<QueryArgument> queryArguments(const std::string& query) {
    std::vector<QueryArgument> result;
    std::string::size_type start = 0;
    while (start <= query.size() && !query.empty()) {
        const std::string::size_type amp = query.find('&', start);
        const std::string part =
            query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const std::string::size_type equals = part.find('=');
        QueryArgument argument;
        argument.key = part.substr(0, equals);
        if (equals != std::string::npos) argument.value = URI::decode(part.substr(equals + 1));
        // Drops the empty parts of "a&&b" and of a trailing "&", which removeQueryArg can leave
        // behind.
        if (!argument.key.empty()) result.push_back(argument);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return result;
}

std::string closestName(const std::string& given, const std::vector<std::string>& candidates) {
    // Up to a third of the name may be mistyped (one slip in a short name, two in a long one).
    const std::size_t allowed = std::max<std::size_t>(1, given.size() / 3);
    std::string best;
    // Starting one above the limit makes the strict comparison below enforce it, and the first of
    // equally close candidates wins. For "gmn" the limit is 1, so "gmin" is accepted.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(lowered(given), lowered(candidate));
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// A const pointer at namespace scope would be local to this file; the extern declaration in the
// included header gives it external linkage.
const char* const kDebugLevelKey = "debugLevel";

std::vector<std::string> uriProblems(const URI& uri, const SchemeInfo& scheme,
                                     const SchemeInfo* becomes, const SelfReported& skipped) {
    std::vector<std::string> problems;
    const std::string prefix = scheme.name + ": ";

    if (!scheme.names.empty() && !uri.opaque.empty() &&
        std::find(scheme.names.begin(), scheme.names.end(), uri.opaque) == scheme.names.end())
        problems.push_back(prefix + "unknown name '" + uri.opaque + "' " +
                           hint(uri.opaque, scheme.names));

    std::vector<const KeyInfo*> keys;
    // Iterate by reference: the stored pointers must point into the scheme's own table, not at a
    // loop copy.
    for (const KeyInfo& key : scheme.keys) keys.push_back(&key);
    // Added after the scheme's own keys, and only when findKey knows the name neither as a name
    // nor as an alias, so the scheme's own description wins.
    if (becomes)
        for (const KeyInfo& key : becomes->keys)
            if (!findKey(keys, key.name)) keys.push_back(&key);
    std::vector<std::string> knownNames;
    for (const KeyInfo* key : keys) {
        knownNames.push_back(key->name);
        for (const std::string& alias : key->aliases) knownNames.push_back(alias);
    }

    std::vector<std::string> seen;
    for (const QueryArgument& argument : queryArguments(uri.query)) {
        // A duplicate is never read: its first occurrence has been looked at.
        if (std::find(seen.begin(), seen.end(), argument.key) != seen.end()) continue;
        // Unknown keys are recorded too, so a misspelt key given twice is reported once.
        seen.push_back(argument.key);
        // Passes unchecked only when no table lists it; a scheme that describes this key has its
        // value checked like others.
        if (argument.key == kDebugLevelKey && !findKey(keys, argument.key)) continue;
        const KeyInfo* key = findKey(keys, argument.key);
        if (!key) {
            problems.push_back(prefix + "unknown key '" + argument.key + "' " +
                               hint(argument.key, knownNames));
            continue;
        }
        // Compared with the table name, so a value given under an alias is skipped as well.
        if (std::find(skipped.valueKeys.begin(), skipped.valueKeys.end(), key->name) !=
            skipped.valueKeys.end())
            continue;
        const std::string problem = valueProblem(*key, argument.value);
        if (!problem.empty()) problems.push_back(prefix + problem);
    }

    // Only the scheme's own keys can be missing, not those of becomes. The null pointer asks
    // getQueryArg for presence alone, and its cast selects the string overload among the pointer
    // types.
    for (const KeyInfo& key : scheme.keys) {
        if (skipped.requiredKeys || key.defaultValue != "(required)" || URI::getQueryArg(uri.query, key.name, static_cast<std::string*>(nullptr)))
            continue;
        problems.push_back(prefix + "missing required key '" + key.name + "' (" + key.meaning +
                           ")");
    }
    return problems;
}

void reportURIProblems(const std::vector<std::string>& problems, URICheck check,
                       const char* operation) {
    if (problems.empty()) return;
    const std::string message = joined(problems, "; ");
    if (check == URICheck::strict) throw std::invalid_argument(message);
    // Returns normally after the warning, so the caller can go on to make the object.
    std::cerr << operation << ": warning: " << message << std::endl;
}

}  // namespace travik::detail
