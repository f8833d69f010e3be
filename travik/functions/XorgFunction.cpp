/*
 * Turns an xorg URI into plain settings once, in the constructor, and hands them to one of two
 * engines that does the acceleration work from then on. Motion passes through applyi or applyd,
 * which only settle the time stamp and the time origin before forwarding to the engine. The origin
 * is kept here and shared by both methods, while clearState reaches only the engine's state. With
 * "normalize" the engine calls back into this object through a small adapter, so the adapter has
 * to exist before the engine is made. getURI writes the settings back out.
 */
#include "travik/functions/XorgFunction.h"

#include <iostream>
#include <string>

#include "travik/functions/XorgEnginePrivate.h"

namespace travik {

namespace {

// The server's defaults: acceleration 2/1 above 4 counts.
const int kDefaultNum = 2;
const int kDefaultDen = 1;
const int kDefaultThreshold = 4;
const int kDefaultScheme = 1;   // predictable
const int kDefaultProfile = 0;  // classic
const float kDefaultVelocityScaling = 10.0f;
const float kDefaultConstantAcceleration = 1.0f;
const float kDefaultMinimumAcceleration = 1.0f;

// The values of "server" and the routines they select; the first entry also
// serves any value not listed.
struct ServerEngine {
    const char* server;
    std::unique_ptr<detail::XorgEngine> (*make)(const detail::XorgSettings& settings);
};
// The constructor starts from entry 0, so the fallback must stay first. The names are string
// literals, which lets the function keep a bare pointer to one for its whole life.
const ServerEngine kServerEngines[] = {
    {"", detail::makeDeviceRecordEngine},
    {"1.21", detail::makeXorg121Engine},
};

// A scheme entry leaves the profile at its default, and a profile entry leaves the scheme at
// predictable: "lightweight" gives scheme 2 with profile 0, "linear" gives scheme 1 with profile
// 6.
struct OpaqueName {
    const char* name;
    int scheme;   // -1: leave the scheme as it is
    int profile;  // meaningful only when scheme is -1
};

// Scheme names, then the profile names of the predictable scheme.
const OpaqueName kOpaqueNames[] = {
    {"noop", 0, 0},
    {"lightweight", 2, 0},
    {"none", -1, -1},
    {"classic", -1, 0},
    {"devicespecific", -1, 1},
    {"polynomial", -1, 2},
    {"smoothlinear", -1, 3},
    {"simple", -1, 4},
    {"power", -1, 5},
    {"linear", -1, 6},
    {"smoothlimited", -1, 7},
};

}  // namespace

namespace detail {

// The normalisation rules are protected members of TransferFunction: the
// engine reaches them through this friend of XorgFunction.
class XorgFunctionNormalization final : public XorgNormalization {
public:
    XorgFunctionNormalization(const XorgFunction& function, ZevozozuDevice* input,
                              DisplayDevice* output)
        : function(function), input(input), output(output) {}

    void normalizeInput(int* dx, int* dy) const override {
        function.normalizeInput(dx, dy, input);
    }
    void normalizeOutput(int* dx, int* dy) const override {
        function.normalizeOutput(dx, dy, output);
    }
    double inputFactor() const override { return function.inputNormalizationFactor(input); }
    double outputFactor() const override { return function.outputNormalizationFactor(output); }

private:
    // The owner itself: the reference stays valid because XorgFunction owns this object and can be
    // neither copied nor assigned.
    const XorgFunction& function;
    ZevozozuDevice* input;  // not owned
    DisplayDevice* output;  // not owned
};

}  // namespace detail

XorgFunction::XorgFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : timeOrigin(TimeStamp::undef),
      num(kDefaultNum),
      den(kDefaultDen),
      thr(kDefaultThreshold),
      scheme(kDefaultScheme),
      profile(kDefaultProfile),
      cm(kDefaultVelocityScaling),
      ca(kDefaultConstantAcceleration),
      ma(kDefaultMinimumAcceleration),
      normalize(false),
      server(kServerEngines[0].server),
      uri(uri) {
    // Only the stored copy is generalised. In this body a bare uri is the parameter, so the
    // settings below are read from the URI as the caller passed it.
    this->uri.generalize();
    URI::getQueryArg(uri.query, "num", &num);
    URI::getQueryArg(uri.query, "den", &den);
    URI::getQueryArg(uri.query, "thr", &thr);
    URI::getQueryArg(uri.query, "normalize", &normalize);
    for (const OpaqueName& entry : kOpaqueNames) {
        if (uri.opaque == entry.name) {
            if (entry.scheme >= 0) scheme = entry.scheme;
            else profile = entry.profile;
            break;
        }
    }
    URI::getQueryArg(uri.query, "cm", &cm);
    URI::getQueryArg(uri.query, "ca", &ca);
    URI::getQueryArg(uri.query, "ma", &ma);
    // Must precede the engine, which gets the bare pointer (null without "normalize"). The members
    // are declared in the same order, so the engine is destroyed first and the pointer outlives
    // its user.
    if (normalize)
        normalization.reset(new detail::XorgFunctionNormalization(*this, input, output));

    std::string requested;
    URI::getQueryArg(uri.query, "server", &requested);
    // "server=1.21" moves this to the second entry. "server=1.20" matches nothing and stays on the
    // first, whose name "" differs from the request, which triggers the message; an absent key
    // equals "" and stays quiet.
    const ServerEngine* chosen = &kServerEngines[0];
    for (const ServerEngine& entry : kServerEngines)
        if (requested == entry.server) chosen = &entry;
    if (requested != chosen->server)
        std::cerr << "XorgFunction: unknown server \"" << requested
                  << "\", using the older server's routines" << std::endl;
    server = chosen->server;
    engine = chosen->make(
        detail::XorgSettings{num, den, thr, scheme, profile, cm, ca, ma, normalization.get()});
}

// Defined here because the header only forward-declares the types behind the two unique_ptr
// members, and deleting them needs the complete types.
XorgFunction::~XorgFunction() = default;

void XorgFunction::clearState() {
    engine->clearState();
}

void XorgFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                          TimeStamp::nanotime timestamp) {
    const TimeStamp::nanotime t = timestamp == TimeStamp::undef ? TimeStamp::now() : timestamp;
    // The first event becomes its own origin and so has elapsed time 0. With events at 5000000 ns
    // and 13000000 ns, the second lies 8 ms after the origin.
    if (timeOrigin == TimeStamp::undef) timeOrigin = t;
    engine->applyi(dx, dy, timeOrigin, t, dxPixels, dyPixels);
}

void XorgFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                          TimeStamp::nanotime timestamp) {
    const TimeStamp::nanotime t = timestamp == TimeStamp::undef ? TimeStamp::now() : timestamp;
    if (timeOrigin == TimeStamp::undef) timeOrigin = t;
    engine->applyd(dx, dy, timeOrigin, t, dxPixels, dyPixels);
}

URI XorgFunction::getURI(bool expanded) const {
    URI result = uri;
    // The query is rebuilt from the parsed members, so keys this class does not know are dropped
    // from the result.
    result.query.clear();
    std::string& query = result.query;
    if (expanded || num != kDefaultNum) URI::addQueryArg(query, "num", num);
    if (expanded || den != kDefaultDen) URI::addQueryArg(query, "den", den);
    if (expanded || thr != kDefaultThreshold) URI::addQueryArg(query, "thr", thr);
    if (scheme == 1) {
        if (expanded || cm != kDefaultVelocityScaling)
            URI::addQueryArg(query, "cm", static_cast<double>(cm));
        if (expanded || ca != kDefaultConstantAcceleration)
            URI::addQueryArg(query, "ca", static_cast<double>(ca));
        if (expanded || ma != kDefaultMinimumAcceleration)
            URI::addQueryArg(query, "ma", static_cast<double>(ma));
    }
    if (expanded) URI::addQueryArg(query, "normalize", normalize ? "1" : "0");
    else if (normalize) URI::addQueryArg(query, "normalize", "1");
    // Tests for a non-empty name. The member holds the name of the engine in use, so an unknown
    // requested value is not written back.
    if (*server) URI::addQueryArg(query, "server", server);
    return result;
}

}  // namespace travik
