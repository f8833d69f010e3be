#include "travik/functions/XorgFunction.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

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

// The value of "server" that selects the current server's routines.
const char* const kCurrentServer = "1.21";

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

// Milliseconds between origin and t, truncated toward zero, modulo 2^32.
int millisecondsSince(TimeStamp::nanotime origin, TimeStamp::nanotime t) {
    // Two's complement arithmetic in unsigned form: no overflow for any pair.
    const int64_t elapsed =
        static_cast<int64_t>(static_cast<uint64_t>(t) - static_cast<uint64_t>(origin));
    const int64_t ms = elapsed / TimeStamp::one_millisecond;
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// Adds delta to *position and returns the whole pixels crossed,
// floor(after) - floor(before). Beyond the int range the result saturates
// and the position restarts at 0, so one absurd event does not stall later
// ones; NaN moves nothing.
int advancePosition(double* position, double delta) {
    if (std::isnan(delta)) return 0;
    const double before = *position;
    const double after = before + delta;
    const double crossed = std::floor(after) - std::floor(before);
    if (crossed >= -2147483648.0 && crossed <= 2147483647.0) {  // false for NaN
        *position = after;
        return static_cast<int>(crossed);
    }
    *position = 0;
    return delta > 0 ? INT_MAX : INT_MIN;
}

}  // namespace

XorgFunction::XorgFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : input(input),
      output(output),
      timeOrigin(TimeStamp::undef),
      device(nullptr),
      num(kDefaultNum),
      den(kDefaultDen),
      thr(kDefaultThreshold),
      scheme(kDefaultScheme),
      profile(kDefaultProfile),
      cm(kDefaultVelocityScaling),
      ca(kDefaultConstantAcceleration),
      ma(kDefaultMinimumAcceleration),
      normalize(false),
      uri(uri),
      xPosition(0),
      yPosition(0) {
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

    std::string server;
    URI::getQueryArg(uri.query, "server", &server);
    if (server == kCurrentServer) {
        CurrentServerAcceleration::Settings settings;
        settings.scheme = scheme;
        settings.profile = profile;
        settings.num = num;
        settings.den = den;
        settings.threshold = thr;
        settings.velocityScaling = cm;
        settings.constantAcceleration = ca;
        settings.minimumAcceleration = ma;
        current.reset(new CurrentServerAcceleration(settings));
        return;
    }
    if (!server.empty())
        std::cerr << "XorgFunction: unknown server \"" << server
                  << "\", using the older server's routines" << std::endl;
    device = createDevice(num, den, thr, scheme, profile, cm, ca, ma);
}

XorgFunction::~XorgFunction() {
    destroyDevice(device);
}

void XorgFunction::clearState() {
    if (current) {
        current->clearState();
        xPosition = 0;
        yPosition = 0;
        return;
    }
    destroyDevice(device);
    device = createDevice(num, den, thr, scheme, profile, cm, ca, ma);
}

void XorgFunction::applyCurrent(int dx, int dy, TimeStamp::nanotime timestamp, double* x,
                                double* y) {
    const double in = normalize ? inputNormalizationFactor(input) : 1.0;
    double values[2] = {dx * in, dy * in};

    const TimeStamp::nanotime t = timestamp == TimeStamp::undef ? TimeStamp::now() : timestamp;
    int ms = 0;
    if (timeOrigin == TimeStamp::undef) timeOrigin = t;
    else ms = CurrentServerAcceleration::serverMilliseconds(timeOrigin, t);

    current->accelerate(&values[0], &values[1], ms);

    const double out = normalize ? outputNormalizationFactor(output) : 1.0;
    for (double& value : values) {
        value *= out;
        if (std::isnan(value)) value = 0;  // a position plus NaN is lost for good
    }
    *x = values[0];
    *y = values[1];
}

void XorgFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                          TimeStamp::nanotime timestamp) {
    if (current) {
        double x = 0;
        double y = 0;
        applyCurrent(dx, dy, timestamp, &x, &y);
        *dxPixels = advancePosition(&xPosition, x);
        *dyPixels = advancePosition(&yPosition, y);
        return;
    }
    int values[2] = {dx, dy};
    if (normalize) normalizeInput(&values[0], &values[1], input);

    const TimeStamp::nanotime t = timestamp == TimeStamp::undef ? TimeStamp::now() : timestamp;
    int ms = 0;
    if (timeOrigin == TimeStamp::undef) timeOrigin = t;
    else ms = millisecondsSince(timeOrigin, t);

    if (device->acceleration && device->acceleration->schemeRoutine)
        device->acceleration->schemeRoutine(device, 0, 2, values, ms);

    if (normalize) normalizeOutput(&values[0], &values[1], output);
    *dxPixels = values[0];
    *dyPixels = values[1];
}

void XorgFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                          TimeStamp::nanotime timestamp) {
    if (current) {
        applyCurrent(dx, dy, timestamp, dxPixels, dyPixels);
        return;
    }
    int x = 0;
    int y = 0;
    applyi(dx, dy, &x, &y, timestamp);
    *dxPixels = x;
    *dyPixels = y;
}

URI XorgFunction::getURI(bool expanded) const {
    URI result = uri;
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
    if (current) URI::addQueryArg(query, "server", kCurrentServer);
    return result;
}

}  // namespace travik
