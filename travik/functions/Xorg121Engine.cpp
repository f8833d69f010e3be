// The X server 1.21's routines as XorgFunction's engine (XorgEnginePrivate.h).

#include <climits>
#include <cmath>
#include <memory>

#include "travik/functions/Xorg121Acceleration.h"
#include "travik/functions/XorgEnginePrivate.h"

namespace travik {
namespace detail {

namespace {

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

// The URI's settings as the server holds them: cm, ca and ma are floats
// widened to double (ca of "constant deceleration D" is the float nearest
// 1/D).
Xorg121Acceleration::Settings serverSettings(const XorgSettings& settings) {
    Xorg121Acceleration::Settings server;
    server.scheme = settings.scheme;
    server.profile = settings.profile;
    server.num = settings.num;
    server.den = settings.den;
    server.threshold = settings.threshold;
    server.velocityScaling = settings.velocityScaling;
    server.constantAcceleration = settings.constantAcceleration;
    server.minimumAcceleration = settings.minimumAcceleration;
    return server;
}

class Xorg121Engine final : public XorgEngine {
public:
    explicit Xorg121Engine(const XorgSettings& settings)
        : normalization(settings.normalization), acceleration(serverSettings(settings)) {}

    void clearState() override {
        acceleration.clearState();
        xPosition = 0;
        yPosition = 0;
    }

    // The server's values of one event, normalised (without truncation) when
    // asked.
    void applyd(int dx, int dy, TimeStamp::nanotime origin, TimeStamp::nanotime t,
                double* dxPixels, double* dyPixels) override {
        const double in = normalization ? normalization->inputFactor() : 1.0;
        double values[2] = {dx * in, dy * in};

        acceleration.accelerate(&values[0], &values[1],
                                Xorg121Acceleration::serverMilliseconds(origin, t));

        const double out = normalization ? normalization->outputFactor() : 1.0;
        for (double& value : values) {
            value *= out;
            if (std::isnan(value)) value = 0;  // a position plus NaN is lost for good
        }
        *dxPixels = values[0];
        *dyPixels = values[1];
    }

    void applyi(int dx, int dy, TimeStamp::nanotime origin, TimeStamp::nanotime t,
                int* dxPixels, int* dyPixels) override {
        double x = 0;
        double y = 0;
        applyd(dx, dy, origin, t, &x, &y);
        *dxPixels = advancePosition(&xPosition, x);
        *dyPixels = advancePosition(&yPosition, y);
    }

private:
    const XorgNormalization* normalization;  // not owned; null: no normalisation
    Xorg121Acceleration acceleration;
    double xPosition = 0;  // pixels: running sums of applyd's values, for applyi
    double yPosition = 0;
};

}  // namespace

std::unique_ptr<XorgEngine> makeXorg121Engine(const XorgSettings& settings) {
    return std::unique_ptr<XorgEngine>(new Xorg121Engine(settings));
}

}  // namespace detail
}  // namespace travik
