// URI::load on arbitrary text: no crash, the text form is a fixed point after one round
// (asString of a loaded value loads back into a value with the same text form), and the
// member operations agree with each other.

#include <sstream>
#include <string>

#include "FuzzHarness.h"
#include "travik/foundation/URI.h"

using travik::URI;
using travik::fuzz::check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    URI uri(text);
    const std::string once = uri.asString();
    const URI again(once);
    check(travik::fuzz::hasAmbiguousTextForm(uri) || again.asString() == once,
          "asString(load(asString(load(t)))) == asString(load(t))", once + " -> " + again.asString());

    // Components are cut out of the text, never invented: together they are no longer.
    const std::size_t parts = uri.scheme.size() + uri.opaque.size() + uri.user.size() +
                              uri.password.size() + uri.host.size() + uri.path.size() +
                              uri.query.size() + uri.fragment.size();
    check(parts <= text.size(), "the components are no longer than the text");

    URI copy = uri;
    check(copy == uri && !(copy != uri), "a copy equals its original");
    URI general = uri;
    general.generalize();
    check(general.resemble(uri) && uri.resemble(general), "generalize keeps what resemble reads");
    check(general.user.empty() && general.password.empty() && general.query.empty() &&
              general.fragment.empty(),
          "generalize empties user, password, query and fragment");
    check(uri.isEmpty() == once.empty(), "only the empty value has the empty text form");

    std::ostringstream dump;
    uri.debug(dump);
    std::ostringstream streamed;
    streamed << uri;
    check(streamed.str() == once, "operator<< writes asString");

    uri.clear();
    check(uri.isEmpty(), "clear empties the value");
    return 0;
}
