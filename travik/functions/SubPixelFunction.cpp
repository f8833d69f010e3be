#include "travik/functions/SubPixelFunction.h"

#include <cmath>
#include <iostream>

#include "travik/foundation/TimeDifferencePrivate.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

namespace {

// The lowest human resolution accepted, in counts per inch (the default is
// SubPixelFunction::kDefaultHumanResolution).
const int kMinimumHumanResolution = 200;

// The probe looks for the first whole pixel among displacements below this
// many counts.
const int kProbeLimit = 128;

}  // namespace

SubPixelFunction::SubPixelFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output) {
    URI function = decodeURI(uri);
    initialize(uri, function, input, output);
}

SubPixelFunction::SubPixelFunction(URI settings, URI function, ZevozozuDevice* input,
                                   DisplayDevice* output) {
    initialize(settings, function, input, output);
}

SubPixelFunction::SubPixelFunction(std::string uri, ZevozozuDevice* input, DisplayDevice* output)
    : SubPixelFunction(URI(uri), URI(uri), input, output) {}

SubPixelFunction::SubPixelFunction(const char* uri, ZevozozuDevice* input, DisplayDevice* output)
    : SubPixelFunction(std::string(uri ? uri : ""), input, output) {}

SubPixelFunction::~SubPixelFunction() {}

URI SubPixelFunction::decodeURI(URI& uri) {
    // The query reader has already percent-decoded the value once.
    std::string text;
    URI::getQueryArg(uri.query, "transFunc", &text);
    return URI(URI::decode(text));
}

void SubPixelFunction::initialize(URI& settings, URI& function, ZevozozuDevice* input,
                                  DisplayDevice* output) {
    debugLevel = 0;
    URI::getQueryArg(settings.query, "debugLevel", &debugLevel);

    inner.reset(TransferFunction::create(function, input, output));

    isOn = true;
    lastTime = 0;
    cardinality = 0;
    widgetSize = 0;
    URI::getQueryArg(settings.query, "isOn", &isOn);
    URI::getQueryArg(settings.query, "cardinality", &cardinality);
    if (!URI::getQueryArg(settings.query, "widgetsize", &widgetSize))
        URI::getQueryArg(settings.query, "widgetSize", &widgetSize);

    this->input = input;
    this->output = output;
    minGainAndVelocity();

    int requested = kDefaultHumanResolution;
    URI::getQueryArg(settings.query, "resHuman", &requested);
    setHumanResolution(requested);

    computeParameters();
}

void SubPixelFunction::minGainAndVelocity() {
    double x = 0.0, y = 0.0;
    int i = 1;
    for (; i < kProbeLimit; ++i) {
        inner->applyd(i, 0, &x, &y, TimeStamp::undef);
        if (x >= 1.0) break;
    }
    if (debugLevel)
        std::cerr << "One pixel gain starts when input displacement is " << i << " or more"
                  << std::endl;

    // When no probe reached a pixel, i is 128 while x is the 127-count
    // output, so the gain is taken as 127/128 of that probe's.
    const double countsPerInch = input->getResolution();
    const double pixelsPerInch = output->getResolution(nullptr, nullptr, nullptr);
    Gpix = (x / i) * countsPerInch / pixelsPerInch;
    Vpix = input->getUpdateFrequency() / pixelsPerInch / Gpix;

    if (debugLevel) {
        std::cerr << "One pixel gain Gpix: " << Gpix << std::endl;
        std::cerr << "One pixel velocity Vpix: " << Vpix << std::endl;
    }
}

void SubPixelFunction::setHumanResolution(int countsPerInch) {
    const int requested =
        countsPerInch >= kMinimumHumanResolution ? countsPerInch : kMinimumHumanResolution;
    const double device = input->getResolution();
    humanResolution = device > requested ? float(requested) : float(device);
}

int SubPixelFunction::getHumanResolution() const {
    // Saturating: float(INT_MAX) is 2^31, which a plain conversion to int
    // could not hold (resHuman and cpi both 2147483647).
    return truncatePixels(humanResolution);
}

void SubPixelFunction::computeParameters() {
    if (cardinality <= 0 || widgetSize <= 0) {
        cardinality = 0;
        widgetSize = 0;
        return;
    }
    Vuse = input->getUpdateFrequency() / 1000 / humanResolution;
    // One human-resolution step of the device moves the pointer by one value.
    const float valuesPixels = widgetSize * humanResolution / cardinality;
    Gopt = valuesPixels / output->getResolution(nullptr, nullptr, nullptr);
    if (Gopt > Gpix) {
        std::cerr << "Warning: Gopt > Gpix. No subpixeling" << std::endl;
        cardinality = 0;
        widgetSize = 0;
    }
    if (debugLevel) {
        std::cerr << "Optimal gain Gopt: " << Gopt << std::endl;
        std::cerr << "Useful velocity Vuse: " << Vuse << std::endl;
    }
}

void SubPixelFunction::clearState() {
    lastTime = 0;
    inner->clearState();
}

void SubPixelFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                              TimeStamp::nanotime timestamp) {
    inner->applyi(dx, dy, dxPixels, dyPixels, timestamp);
}

void SubPixelFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                              TimeStamp::nanotime timestamp) {
    if (!isOn || cardinality <= 0) {
        inner->applyd(dx, dy, dxPixels, dyPixels, timestamp);
        return;
    }

    const TimeStamp::nanotime now = timestamp == TimeStamp::undef ? TimeStamp::now() : timestamp;
    const double dt = detail::elapsedSeconds(now, lastTime);  // seconds
    lastTime = now;

    // The squares are summed in double: exact wherever an int sum would be,
    // and without overflow for counts beyond 46340.
    const double counts = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double inches = counts / input->getResolution();
    const double speed = inches / dt;  // inches per second

    double x = 0.0, y = 0.0;
    inner->applyd(dx, dy, &x, &y, timestamp);
    if (dx == 0 && dy == 0) {
        *dxPixels = 0.0;
        *dyPixels = 0.0;
        return;
    }

    const double G0 = (std::sqrt(x * x + y * y) / inches) /
                      output->getResolution(nullptr, nullptr, nullptr);
    if (debugLevel > 1) std::cerr << "Original gain: " << G0 << std::endl;

    // a weighs the inner gain, b the optimal gain. The last branch of each
    // choice also takes a NaN weight (a speed that cannot be computed), which
    // then leaves the inner function's gain in force.
    double a, b;
    if (Vpix > Vuse) {
        const double w = (speed - Vuse) / (Vpix - Vuse);
        if (w <= 0) {
            a = 0;
            b = 1;
        } else if (w < 1) {
            a = w;
            b = 1 - w;
        } else {
            a = 1;
            b = 0;
        }
    } else {
        const double w = speed / Vpix;
        if (w < 1) {
            a = w;
            b = 1 - w;
        } else {
            a = 1;
            b = 0;
        }
    }

    const double G = a * G0 + b * Gopt;
    const double k = G * output->getResolution(nullptr, nullptr, nullptr) / input->getResolution();
    *dxPixels = dx * k;
    *dyPixels = dy * k;
    if (debugLevel > 1) std::cerr << "Computed gain: " << G << std::endl;
}

URI SubPixelFunction::getURI(bool expanded) const {
    URI uri;
    uri.scheme = "subpixel";
    URI::addQueryArg(uri.query, "cardinality", cardinality);
    URI::addQueryArg(uri.query, "widgetSize", widgetSize);
    URI::addQueryArg(uri.query, "transFunc", URI::encode(inner->getURI(expanded).asString(), 1));
    if (expanded || humanResolution != float(kDefaultHumanResolution))
        URI::addQueryArg(uri.query, "resHuman", double(humanResolution));
    return uri;
}

URI SubPixelFunction::getInnerURI(bool expanded) const { return inner->getURI(expanded); }

void SubPixelFunction::setSubPixeling(bool on) { isOn = on; }

bool SubPixelFunction::getSubPixeling() const { return isOn; }

void SubPixelFunction::setCardinalitySize(int cardinality, int widgetSizePixels) {
    this->cardinality = cardinality;
    widgetSize = widgetSizePixels;
    computeParameters();
}

void SubPixelFunction::getCardinalitySize(int* cardinality, int* widgetSizePixels) const {
    if (cardinality) *cardinality = this->cardinality;
    if (widgetSizePixels) *widgetSizePixels = widgetSize;
}

}  // namespace travik
