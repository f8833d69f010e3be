#include "travik/functions/PlatformFunctionSchemes.h"

#include <map>
#include <mutex>

#include "travik/functions/FunctionSchemeTablePrivate.h"

namespace travik {

namespace {

// The tracking speed that OS X uses when none is set (its default
// acceleration level, 0xb000 in 16.16).
const double kDefaultOsxSetting = 0.6875;

struct Registry {
    std::mutex lock;
    std::map<std::string, PlatformSchemeResolver> resolvers;

    // The rewriting schemes of the function table ("osx", "windows", and "system" where the
    // build has one); registrations add to them, replace or remove them afterwards.
    Registry() {
        for (const detail::FunctionScheme& scheme : detail::functionSchemeTable())
            if (scheme.resolve) resolvers[scheme.info.name] = scheme.resolve;
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void rewriteToInterpolation(URI& uri, const std::string& path) {
    uri.scheme = "interp";
    uri.opaque.clear();
    uri.path = path;
}

}  // namespace

bool registerPlatformFunctionScheme(const std::string& scheme, PlatformSchemeResolver resolver) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (resolver)
        r.resolvers[scheme] = resolver;
    else
        r.resolvers.erase(scheme);
    return true;
}

bool resolvePlatformFunctionScheme(URI& uri, ZevozozuDevice* input, DisplayDevice* output) {
    PlatformSchemeResolver resolver = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        const auto found = r.resolvers.find(uri.scheme);
        if (found == r.resolvers.end())
            return false;
        resolver = found->second;
    }
    // Called without the lock: a resolver may take its time (an X server).
    resolver(uri, input, output);
    return true;
}

void resolveOsxScheme(URI& uri, const std::string& base) {
    double setting = kDefaultOsxSetting;
    URI::getQueryArg(uri.query, "setting", &setting);
    URI::addQueryArg(uri.query, "f", setting);
    rewriteToInterpolation(uri, base + "/travik-zembra/darwin-15");
}

void resolveWindowsScheme(URI& uri, const std::string& base) {
    int slider = 0;  // the middle notch of the pointer-speed slider
    URI::getQueryArg(uri.query, "slider", &slider);
    URI::addQueryArg(uri.query, "f", slider);
    int epp = 1;  // "Enhance pointer precision" on, the system's default
    URI::getQueryArg(uri.query, "epp", &epp);
    rewriteToInterpolation(uri,
                           base + "/travik-zembra/windows" + (epp != 0 ? "/epp" : "/no-epp"));
}

}  // namespace travik
