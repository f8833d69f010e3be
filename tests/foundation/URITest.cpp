/*
 * Pins how URI splits text into public members, composes it again, and reads and edits query
 * strings. load and asString are checked as a pair, with asString giving the normalised text. The
 * static query functions take a plain query string: addQueryArg appends values as they are,
 * whereas getQueryArg decodes them, so a caller has to run encode on a value that holds special
 * characters. The typed readers build on the same key search and differ in how they turn the value
 * into a number or flag.
 */
#include "travik/foundation/URI.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using travik::URI;

namespace {

// One input with the members expected from it. asString differs from text where load drops an
// empty part or normalises the port.
struct LoadCase {
    const char* text;
    const char* scheme;
    const char* opaque;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
    const char* query;
    const char* fragment;
    const char* asString;
};

const LoadCase loadCases[] = {
    // text, scheme, opaque, user, password, host, port, path, query, fragment, asString
    {"dummy:?cpi=800&hz=125", "dummy", "", "", "", "", 0, "", "cpi=800&hz=125", "",
     "dummy:?cpi=800&hz=125"},
    {"scheme:", "scheme", "", "", "", "", 0, "", "", "", "scheme:"},
    {"", "", "", "", "", "", 0, "", "", "", ""},
    {"abc?x=1#f", "", "", "", "", "", 0, "abc", "x=1", "f", "abc?x=1#f"},
    {"x:/a/b#f", "x", "", "", "", "", 0, "/a/b#f", "", "", "x:/a/b#f"},
    {"s://h#f", "s", "", "", "", "h#f", 0, "", "", "", "s://h#f"},
    {"s:///p", "s", "", "", "", "", 0, "/p", "", "", "s:/p"},
    {"s://h:77/p?q", "s", "", "", "", "h", 77, "/p", "q", "", "s://h:77/p?q"},
    {"s://h:abc", "s", "", "", "", "h", 0, "", "", "", "s://h"},
    {"d?k=a:b", "d?k=a", "b", "", "", "", 0, "", "", "", "d?k=a:b"},
    {"input:/dev/input/event5", "input", "", "", "", "", 0, "/dev/input/event5", "", "",
     "input:/dev/input/event5"},
    {"http://u:pw@h:8080/p/q?a=1&b#frag", "http", "", "u", "pw", "h", 8080, "/p/q", "a=1&b",
     "frag", "http://u:pw@h:8080/p/q?a=1&b#frag"},
    {"s://u@h", "s", "", "u", "", "h", 0, "", "", "", "s://u@h"},
    {"s://:pw@h", "s", "", "", "pw", "h", 0, "", "", "", "s://:pw@h"},
    {"s://@h", "s", "", "", "", "h", 0, "", "", "", "s://h"},
    {"s://u:p:q@h", "s", "", "u", "p:q", "h", 0, "", "", "", "s://u:p:q@h"},
    {"s://a@b@h", "s", "", "a", "", "b@h", 0, "", "", "", "s://a@b@h"},
    {"s://h:-5", "s", "", "", "", "h", -5, "", "", "", "s://h:-5"},
    {"s://h: 12x", "s", "", "", "", "h", 12, "", "", "", "s://h:12"},
    // The port is read as a 64-bit integer and narrowed to its low 32 bits.
    {"s://h:99999999999", "s", "", "", "", "h", 1215752191, "", "", "", "s://h:1215752191"},
    {"s://h?q=1#f", "s", "", "", "", "h", 0, "", "q=1", "f", "s://h?q=1#f"},
    {"s://h/p#x?y", "s", "", "", "", "h", 0, "/p#x", "y", "", "s://h/p#x?y"},
    {"mailto:a@b?subject=x#y", "mailto", "a@b", "", "", "", 0, "", "subject=x", "y",
     "mailto:a@b?subject=x#y"},
    {"s:opaque#frag", "s", "opaque#frag", "", "", "", 0, "", "", "", "s:opaque#frag"},
    {"s:?a=1", "s", "", "", "", "", 0, "", "a=1", "", "s:?a=1"},
    {"s:?a#", "s", "", "", "", "", 0, "", "a", "", "s:?a"},
    {"rel/path?q#f#g", "", "", "", "", "", 0, "rel/path", "q", "f#g", "rel/path?q#f#g"},
    {"/abs", "", "", "", "", "", 0, "/abs", "", "", "/abs"},
    {"//h/p", "", "", "", "", "h", 0, "/p", "", "", "//h/p"},
    {":x", "", "", "", "", "", 0, "x", "", "", "x"},
    {"s:a%20b?v=%41", "s", "a%20b", "", "", "", 0, "", "v=%41", "", "s:a%20b?v=%41"},
};

}  // namespace

TEST(URITest, LoadSplitsTextAndAsStringComposesIt) {
    for (const LoadCase& c : loadCases) {
        SCOPED_TRACE(c.text);
        URI uri(c.text);
        EXPECT_EQ(uri.scheme, c.scheme);
        EXPECT_EQ(uri.opaque, c.opaque);
        EXPECT_EQ(uri.user, c.user);
        EXPECT_EQ(uri.password, c.password);
        EXPECT_EQ(uri.host, c.host);
        EXPECT_EQ(uri.port, c.port);
        EXPECT_EQ(uri.path, c.path);
        EXPECT_EQ(uri.query, c.query);
        EXPECT_EQ(uri.fragment, c.fragment);
        EXPECT_EQ(uri.asString(), c.asString);
        // The text form loads back into the same components, except where
        // empty parts disappear ('s:?a#'), which asString already shows.
        URI again(uri.asString());
        // Compares the second composition with the first: whatever normalising takes place is
        // complete after one pass.
        EXPECT_EQ(again.asString(), uri.asString());
    }
}

TEST(URITest, LoadReplacesThePreviousValue) {
    URI uri("http://u:pw@h:80/p?q#f");
    // The new text has no host, port, path or query, so a member that load failed to reset would
    // survive and break the comparison.
    uri.load("dummy:");
    EXPECT_EQ(uri, URI("dummy:"));
    uri.load("");
    EXPECT_TRUE(uri.isEmpty());
}

TEST(URITest, AsStringWritesOpaqueInsteadOfAuthorityAndPath) {
    // The members are public and are not checked against each other, so opaque and host can both
    // be set; asString then has to choose.
    URI uri;
    uri.scheme = "s";
    uri.opaque = "o";
    uri.host = "h";
    uri.port = 5;
    uri.path = "/p";
    EXPECT_EQ(uri.asString(), "s:o");
    // The host, port and path were only hidden, not erased, and show up again once opaque is
    // empty.
    uri.opaque.clear();
    EXPECT_EQ(uri.asString(), "s://h:5/p");
}

TEST(URITest, ClearIsEmptyAndGeneralize) {
    URI uri("http://u:pw@h:80/p?q#f");
    EXPECT_FALSE(uri.isEmpty());
    // Removes user, password, query and fragment, the parts that may differ between two URIs
    // naming the same thing in resemble; scheme, host, port and path stay.
    uri.generalize();
    EXPECT_EQ(uri.asString(), "http://h:80/p");
    EXPECT_EQ(uri.port, 80);
    uri.clear();
    EXPECT_TRUE(uri.isEmpty());
    EXPECT_EQ(uri, URI());

    // A port on its own counts as content, so isEmpty has to look at the number as well as at the
    // strings.
    URI portOnly;
    portOnly.port = 1;
    EXPECT_FALSE(portOnly.isEmpty());
}

TEST(URITest, EqualityComparesAllMembersAndResembleOnlyTheGeneralOnes) {
    const URI base("s://u:p@h:1/path?q#f");
    // Each row alters exactly one member of a copy. The lambdas capture nothing, which lets them
    // convert to the plain function pointer.
    struct Change {
        const char* member;
        void (*apply)(URI&);
        bool stillResembles;
    };
    // The false rows are the members that generalize keeps. A member added to URI needs a row
    // here, and operator==, resemble and generalize have to agree about it.
    const Change changes[] = {
        {"scheme", [](URI& u) { u.scheme += "x"; }, false},
        {"opaque", [](URI& u) { u.opaque = "o"; }, false},
        {"user", [](URI& u) { u.user += "x"; }, true},
        {"password", [](URI& u) { u.password += "x"; }, true},
        {"host", [](URI& u) { u.host += "x"; }, false},
        {"port", [](URI& u) { u.port = 2; }, false},
        {"path", [](URI& u) { u.path += "x"; }, false},
        {"query", [](URI& u) { u.query += "x"; }, true},
        {"fragment", [](URI& u) { u.fragment += "x"; }, true},
    };
    EXPECT_TRUE(base == URI(base));
    EXPECT_FALSE(base != URI(base));
    EXPECT_TRUE(base.resemble(base));
    for (const Change& c : changes) {
        SCOPED_TRACE(c.member);
        URI other = base;
        c.apply(other);
        EXPECT_FALSE(base == other);
        EXPECT_TRUE(base != other);
        EXPECT_EQ(base.resemble(other), c.stillResembles);
        // Asked in both directions, because resemble has to be symmetric.
        EXPECT_EQ(other.resemble(base), c.stillResembles);
        // resemble is equality of the generalized copies.
        URI a = base, b = other;
        a.generalize();
        b.generalize();
        EXPECT_EQ(a == b, c.stillResembles);
    }
}

TEST(URITest, CopyAndSelfAssignmentKeepTheValue) {
    URI uri("s://u:p@h:1/path?q#f");
    URI copy(uri);
    EXPECT_EQ(copy, uri);
    URI& alias = uri;
    // A self-assignment by way of the reference. An operator= that cleared its members before
    // copying would leave uri empty and unequal to copy.
    uri = alias;
    EXPECT_EQ(uri, copy);
}

TEST(URITest, StreamOperatorWritesTheTextForm) {
    std::ostringstream out;
    // The "|" shows that the operator returns the stream for chaining and adds no line end of its
    // own.
    out << URI("dummy:?cpi=800") << "|";
    EXPECT_EQ(out.str(), "dummy:?cpi=800|");
}

TEST(URITest, DebugListsTheComponentsButNeverThePassword) {
    std::ostringstream out;
    // The mask has eight asterisks for a password of six characters, so not even the length is
    // printed. An empty password prints as an empty field, as the relative case below shows.
    URI("http://alice:s3cr3t@h:8080/p?q=1#f").debug(out);
    EXPECT_EQ(out.str(),
              "Kind     : ABSOLUTE \n"
              "Scheme   : http\n"
              "User     : alice\n"
              "Password : ********\n"
              "Host     : h\n"
              "Port     : 8080\n"
              "Path     : /p\n"
              "Query    : q=1\n"
              "Fragment : f\n");
    EXPECT_EQ(out.str().find("s3cr3t"), std::string::npos);

    // With an opaque part, a single row takes the place of user, password, host, port and path.
    std::ostringstream opaque;
    URI("mailto:a@b?x#y").debug(opaque);
    EXPECT_EQ(opaque.str(),
              "Kind     : ABSOLUTE OPAQUE \n"
              "Scheme   : mailto\n"
              "OPAQUE   : a@b\n"
              "Query    : x\n"
              "Fragment : y\n");

    // Without a scheme the kind is RELATIVE and the scheme row is missing, while the other empty
    // components are still listed.
    std::ostringstream relative;
    URI("p").debug(relative);
    EXPECT_EQ(relative.str(),
              "Kind     : RELATIVE \n"
              "User     : \n"
              "Password : \n"
              "Host     : \n"
              "Port     : 0\n"
              "Path     : p\n"
              "Query    : \n"
              "Fragment : \n");
}

TEST(URITest, StringReaderFindsOnlyWholeKeys) {
    struct Case {
        const char* query;
        const char* key;
        bool found;
        // A std::string rather than a char pointer, because one expected value starts with a NUL
        // byte and needs its length.
        std::string value;
    };
    // A key matches only at the start of the query or after '&', and only if '=', '&' or the end
    // follows. The value runs to the next '&', so it may contain '=' itself. The first match wins.
    // In "yx&x&x" the key "x&x" occurs at index 1, behind a 'y', and the search resumes at index
    // 4, past the valid occurrence at index 3.
    const Case cases[] = {
        {"ahz=1&hz=2", "hz", true, "2"},
        {"hz", "hz", true, ""},
        {"", "hz", false, ""},
        {"hz=1", "h", false, ""},
        {"Hz=1", "hz", false, ""},
        {"aa=1", "a", false, ""},
        {"b=a&a=5", "a", true, "5"},
        {"a=1&b=2&a=3", "a", true, "1"},
        {"a&b=2", "a", true, ""},
        {"a=1&b", "b", true, ""},
        {"k=&x=1", "k", true, ""},
        {"k=x=y&z", "k", true, "x=y"},
        {"x=hz", "hz", false, ""},
        // After a miss the search goes on at the end of that occurrence,
        // so an overlapping later one is not seen.
        {"yx&x&x", "x&x", false, ""},
        {"v=a%20b+c%2B", "v", true, "a b c+"},
        {"v=%00z", "v", true, std::string("\0z", 2)},
        {"a%20b=1", "a b", false, ""},  // keys are not decoded
        {"a%20b=1", "a%20b", true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.key);
        std::string value = "untouched";
        EXPECT_EQ(URI::getQueryArg(c.query, c.key, &value), c.found);
        EXPECT_EQ(value, c.found ? c.value : std::string("untouched"));
        // A null pointer asks just whether the key is present. The cast is needed to select the
        // string overload, since a bare nullptr would fit every pointer type.
        EXPECT_EQ(URI::getQueryArg(c.query, c.key, static_cast<std::string*>(nullptr)),
                  c.found);
    }
}

TEST(URITest, EmptyKeyIsNeverFound) {
    std::string value;
    // The query really begins with an empty name, so a search without a special case for the empty
    // key could match here.
    EXPECT_FALSE(URI::getQueryArg("=1&a", "", &value));
    EXPECT_FALSE(URI::getQueryArg("a=1", "", &value));
}

TEST(URITest, BoolReader) {
    struct Case {
        const char* query;
        bool expected;
    };
    // A key without a value, or with an empty one, means true. The words true and false match in
    // any case; other text is read as a decimal number that is true if not zero. "yes" has no
    // digits, reads as 0 and so gives false, while "1abc" reads as 1.
    const Case cases[] = {
        {"x=True", true}, {"x=FALSE", false}, {"x=0", false},     {"x", true},
        {"x=", true},     {"x=2", true},      {"x=-1", true},     {"x=yes", false},
        {"x= 3", true},   {"x=1abc", true},   {"x=4294967296", false},  // low 32 bits are 0
        {"x=tRUE", true}, {"x=0x1", false},   // base 10: "0" then "x" stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Starting from both values proves that the reader writes its result instead of leaving
        // what was there.
        for (bool initial : {false, true}) {
            bool value = initial;
            EXPECT_TRUE(URI::getQueryArg(c.query, "x", &value));
            EXPECT_EQ(value, c.expected);
        }
    }
}

TEST(URITest, IntegerReaders) {
    struct Case {
        const char* value;
        int asInt;
        unsigned int asUnsigned;
        unsigned long asUnsignedLong;
    };
    // The prefix selects the base: "0x" is hexadecimal and a leading 0 is octal, so "010" is 8.
    // Reading stops at the first unsuitable character, and no digits give 0. The narrower types
    // keep the low 32 bits: 4294967297 is 2^32 + 1 and becomes 1, and -12 becomes 2^32 - 12 =
    // 4294967284 as unsigned int. The ULONG_MAX rows assume a 64-bit unsigned long.
    const Case cases[] = {
        {"800", 800, 800u, 800ul},
        {"010", 8, 8u, 8ul},
        {"0800", 0, 0u, 0ul},  // octal stops at the 8
        {"0x10", 16, 16u, 16ul},
        {"0X1f", 31, 31u, 31ul},
        {"", 0, 0u, 0ul},
        {"abc", 0, 0u, 0ul},
        {"12abc", 12, 12u, 12ul},
        {" -12", -12, 4294967284u, ULONG_MAX - 11},
        {"-1", -1, 4294967295u, ULONG_MAX},
        {"4294967297", 1, 1u, 4294967297ul},
        {"2147483648", INT_MIN, 2147483648u, 2147483648ul},
        {"18446744073709551615", -1, 4294967295u, ULONG_MAX},
    };
    for (const Case& c : cases) {
        // The arguments on both sides check that the number is taken from its own value and ends
        // at the '&'.
        const std::string query = std::string("a=1&n=") + c.value + "&z";
        SCOPED_TRACE(query);
        // Starting at 99 tells a 0 written by the reader from a variable that was not touched.
        int i = 99;
        unsigned int u = 99;
        unsigned long ul = 99;
        EXPECT_TRUE(URI::getQueryArg(query, "n", &i));
        EXPECT_TRUE(URI::getQueryArg(query, "n", &u));
        EXPECT_TRUE(URI::getQueryArg(query, "n", &ul));
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(u, c.asUnsigned);
        EXPECT_EQ(ul, c.asUnsignedLong);
    }
    int bare = 99;
    // A bare key counts as found, so the reader stores 0 over the preset value.
    EXPECT_TRUE(URI::getQueryArg("cpi", "cpi", &bare));
    EXPECT_EQ(bare, 0);
}

TEST(URITest, FloatingPointReaders) {
    struct Case {
        const char* value;
        double expected;
    };
    // The value is decoded before it is parsed: "%2B7" becomes "+7" and reads as 7. Hexadecimal
    // floats are accepted, 0x1p-2 being 1 / 4, and trailing text is ignored.
    const Case cases[] = {
        {"0.6875", 0.6875}, {"1.5e3", 1500.0}, {"-2.5xyz", -2.5}, {"0x1p-2", 0.25},
        {"", 0.0},          {"abc", 0.0},      {"inf", HUGE_VAL}, {"%2B7", 7.0},
        {"0.1", 0.1},
    };
    for (const Case& c : cases) {
        const std::string query = std::string("f=") + c.value;
        SCOPED_TRACE(query);
        double d = 99;
        float f = 99;
        EXPECT_TRUE(URI::getQueryArg(query, "f", &d));
        EXPECT_TRUE(URI::getQueryArg(query, "f", &f));
        EXPECT_EQ(d, c.expected);
        EXPECT_EQ(f, static_cast<float>(c.expected));
    }
    double d = 0;
    float f = 0;
    EXPECT_TRUE(URI::getQueryArg("f=nan", "f", &d));
    EXPECT_TRUE(URI::getQueryArg("f=NaN", "f", &f));
    // NaN is unequal to itself, so EXPECT_EQ cannot check it.
    EXPECT_TRUE(std::isnan(d));
    EXPECT_TRUE(std::isnan(f));
}

// The next step after FLT_MAX, about 3.40282347e38, would be 2^128, about 3.40282367e38, with the
// halfway point near 3.40282357e38. 3.4028235e38 lies below that point and becomes FLT_MAX, while
// 1e39 lies above it and becomes infinity. At the other end, 1e-50 is smaller than half the least
// float and becomes 0.
TEST(URITest, FloatReaderRoundsValuesBeyondTheFloatRangeToInfinity) {
    // Above FLT_MAX the double-to-float step would be undefined; it rounds as IEEE does.
    const struct {
        const char* query;
        float expected;
    } cases[] = {
        {"f=1e39", HUGE_VALF},
        {"f=-1e39", -HUGE_VALF},
        {"f=1e308", HUGE_VALF},
        {"f=3.4028234e38", FLT_MAX},  // FLT_MAX itself survives
        {"f=3.4028235e38", FLT_MAX},  // below the halfway point: rounds down to FLT_MAX
        {"f=1e-50", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        float f = 7;
        EXPECT_TRUE(URI::getQueryArg(c.query, "f", &f));
        EXPECT_EQ(f, c.expected);
    }
}

TEST(URITest, TypedReadersLeaveTheValueUntouchedForAnAbsentKey) {
    // The key "a" occurs here just as the beginning of "ab", so a reader that accepted prefixes
    // would report it as found.
    const std::string query = "ab=1&b";
    // The presets are all different from the 0 or false that unreadable text gives. A caller can
    // therefore store a default first and ignore the return value.
    bool b = true;
    int i = 7;
    unsigned int u = 7;
    unsigned long ul = 7;
    float f = 7;
    double d = 7;
    EXPECT_FALSE(URI::getQueryArg(query, "a", &b));
    EXPECT_FALSE(URI::getQueryArg(query, "a", &i));
    EXPECT_FALSE(URI::getQueryArg(query, "a", &u));
    EXPECT_FALSE(URI::getQueryArg(query, "a", &ul));
    EXPECT_FALSE(URI::getQueryArg(query, "a", &f));
    EXPECT_FALSE(URI::getQueryArg(query, "a", &d));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(ul, 7ul);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(d, 7.0);
}

TEST(URITest, AddQueryArgAppendsWithoutCheckingOrEncoding) {
    struct Case {
        const char* before;
        // A plain function pointer lets one table exercise the overloads for different value
        // types.
        std::string (*add)(std::string&);
        const char* after;
    };
    // Numbers are written with six significant digits, so 1234567.0 becomes 1.23457e06 and would
    // read back as 1234570. The '&' is added only if the query already has content. Adding an
    // existing key makes a duplicate, and since getQueryArg takes the first match, "a=1&a=2" still
    // reads as 1.
    const Case cases[] = {
        {"", [](std::string& q) { return URI::addQueryArg(q, "f", 0.6875); }, "f=0.6875"},
        {"a=1", [](std::string& q) { return URI::addQueryArg(q, "n", -3); }, "a=1&n=-3"},
        // Without the exponent's "+", which the readers would decode as a space.
        {"", [](std::string& q) { return URI::addQueryArg(q, "d", 1234567.0); }, "d=1.23457e06"},
        {"", [](std::string& q) { return URI::addQueryArg(q, "d", -1e300); }, "d=-1e300"},
        {"", [](std::string& q) { return URI::addQueryArg(q, "d", 0.0000001); }, "d=1e-07"},
        {"", [](std::string& q) { return URI::addQueryArg(q, "d", 2.0); }, "d=2"},
        {"", [](std::string& q) { return URI::addQueryArg(q, "d", -0.5f); }, "d=-0.5"},
        {"x", [](std::string& q) { return URI::addQueryArg(q, "flag"); }, "x&flag"},
        {"", [](std::string& q) { return URI::addQueryArg(q, "flag"); }, "flag"},
        {"a", [](std::string& q) { return URI::addQueryArg(q, "s", "a b&c"); }, "a&s=a b&c"},
        {"a=1", [](std::string& q) { return URI::addQueryArg(q, "a", 2); }, "a=1&a=2"},
        {"", [](std::string& q) { return URI::addQueryArg(q, "s", std::string()); }, "s="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        std::string query = c.before;
        EXPECT_EQ(c.add(query), c.after);  // the returned reference ...
        EXPECT_EQ(query, c.after);         // ... is the modified query
    }
    std::string query;
    // The lambdas above return a copy, so the table can compare text only. Equal addresses show
    // that the function returns its own argument, which allows chained calls.
    EXPECT_EQ(&URI::addQueryArg(query, "k", 1), &query);
}

TEST(URITest, RemoveQueryArgRemovesEveryWholeOccurrence) {
    struct Case {
        const char* before;
        const char* key;
        const char* after;
    };
    // Each match goes together with its value and the '&' after that value. "a=1&b=2&a=3" first
    // becomes "b=2&a=3" and then "b=2&", because the '&' before the last argument stays. A key
    // without '=' leaves its '&' behind, so "a&b" becomes "&b". Matching follows the rules of
    // getQueryArg, including the skipped overlap, and an empty key changes nothing.
    const Case cases[] = {
        {"a=1&b=2&a=3", "a", "b=2&"},
        {"ab=1", "a", "ab=1"},
        {"a=1&b=2", "a", "b=2"},
        {"a=1&b=2", "b", "a=1&"},
        {"a=1", "a", ""},
        {"a", "a", ""},
        {"a=", "a", ""},
        {"a&b", "a", "&b"},
        {"ba=1&a=2", "a", "ba=1&"},
        {"x=a&a=1", "a", "x=a&"},
        {"yx&x&x", "x&x", "yx&x&x"},
        {"", "a", ""},
        {"a=1&b=2", "", "a=1&b=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " - " + c.key);
        std::string query = c.before;
        EXPECT_EQ(&URI::removeQueryArg(query, c.key), &query);
        EXPECT_EQ(query, c.after);
    }
}

TEST(URITest, EncodeEscapesEveryByteOutsideTheMaskedClasses) {
    struct Case {
        std::string text;
        // Bits 1, 2 and 4 each name a class of bytes that stays as it is.
        int mask;
        const char* expected;
    };
    // With mask 0 even letters are escaped, and mask 2 alone keeps the space and the '%' but
    // escapes the letters. Mask 7 still escapes control bytes and those from 0x7F up, as they
    // belong to no class.
    const Case cases[] = {
        {"a b+/\xC3\xA9", 1, "a%20b%2B%2F%C3%A9"},
        {"a=b&c/d?e", 1 | 4, "a=b&c/d?e"},
        {"a b%", 2, "%61 %62%"},
        {"ab", 0, "%61%62"},
        {std::string("\0\x01\x1F\x7F\x80\xFF", 6), 7, "%00%01%1F%7F%80%FF"},
        {"", 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(URI::encode(c.text, c.mask), c.expected);
    }

    // Every byte against the three classes.
    const std::string class1 =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$'()*,-._";
    const std::string class2 = " \"#%<>[\\]^`{|}~";
    const std::string class4 = "&+/:;=?@";
    // Tries all 256 bytes with all 8 masks. The three classes share no byte, so at most one of the
    // lookups below sets cls; where it stays 0, every mask must escape the byte.
    for (int b = 0; b < 256; ++b) {
        // Built with an explicit length, so that byte 0 is looked up as a character and not as an
        // empty string, which find would locate anywhere.
        const std::string byte(1, static_cast<char>(b));
        int cls = 0;
        if (class1.find(byte) != std::string::npos) cls = 1;
        if (class2.find(byte) != std::string::npos) cls = 2;
        if (class4.find(byte) != std::string::npos) cls = 4;
        // Room for '%', two upper-case hex digits and the terminating NUL.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", b);
        for (int mask = 0; mask < 8; ++mask) {
            SCOPED_TRACE(testing::Message() << "byte " << b << " mask " << mask);
            EXPECT_EQ(URI::encode(byte, mask), (cls & mask) ? byte : std::string(escaped));
        }
    }
}

TEST(URITest, DecodeHandlesEscapesAndTruncatedEscapes) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // An escape takes up to three bytes even if its digits are bad. "%%41" reads the second '%' as
    // a bad first digit, yields a NUL and leaves "1"; "%4z1" yields 4 and leaves "1". The expected
    // literals are split because "\01" or "\x041" would be read as a single, longer escape.
    // Explicit lengths keep the NUL bytes.
    const Case cases[] = {
        {"a+b", "a b"},
        {"%41%4a%4A", "AJJ"},
        {"%zz1", std::string("\0" "1", 2)},  // non-hex first digit: a NUL, three bytes used
        {"%4z1", "\x04" "1"},                // non-hex second digit: the first alone
        {"%", std::string("\0", 1)},
        {"a%", std::string("a\0", 2)},
        {"%4", "\x04"},
        {"%%41", std::string("\0" "1", 2)},
        {"%C3%A9", "\xC3\xA9"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URI::decode(c.text), c.expected);
    }
    // A truncated escape at the end of a substring does not see the bytes
    // that followed it in the original text.
    const std::string longer = "x%4F";
    // The substring is "x%4". Reading one byte too far would find the F and give 'O', which is
    // 0x4F, instead of 4.
    EXPECT_EQ(URI::decode(longer.substr(0, 3)), "x\x04");
}

TEST(URITest, DecodeUndoesEncodeWithMaskOne) {
    std::string allBytes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    const std::string texts[] = {allBytes, "a+b%20c", "dummy:?cpi=800&hz=125", ""};
    for (const std::string& text : texts) {
        // This holds for mask 1 because '+' and '%' both get escaped. With bit 4 set as well, a
        // '+' would stay plain and come back as a space; with bit 2, a '%' would stay and be taken
        // for the start of an escape.
        EXPECT_EQ(URI::decode(URI::encode(text, 1)), text);
    }
    // An encoded inner URI survives as one query value.
    std::string query;
    // addQueryArg does not encode, so the caller must. The inner '&' turns into %26 and can no
    // longer end the value early.
    URI::addQueryArg(query, "f", URI::encode("sigmoid:?a=1&b=2", 1));
    // A further argument behind it shows that the value ends at the real separator.
    URI::addQueryArg(query, "x", 1);
    std::string inner;
    EXPECT_TRUE(URI::getQueryArg(query, "f", &inner));
    EXPECT_EQ(inner, "sigmoid:?a=1&b=2");
}
