// Xorg121Acceleration: the pointer acceleration of the X server 1.21, which
// XorgFunction runs for "server=1.21" in place of the older server's routines
// (PointerAcceleration.h, PredictableAcceleration.h).
//
// It keeps the older routines' velocity estimate (trackers, reset time,
// direction masks, initial range, tolerances), averaging, minimum
// acceleration, profile selection and defaults, and differs in this:
// - everything is real (double): trackers, last values, velocities, all
//   parameters; the schemes take real deltas and return real values, with no
//   rounding and no remainder carried from one event to the next;
// - softening compares with the previous event's value after softening and
//   constant acceleration (its raw value when that event was not processed);
// - the small-motion direction table applies to |dx| <= 1 and |dy| <= 1
//   only (so (0, -2) is straight up, 0x01), the angle is taken in double;
// - the profiles compute in double (Xorg121Profiles.h);
// - a motion of (0, 0) changes nothing (the server never sees one);
// - the lightweight scheme: above a threshold d * num / den as a real;
//   without one the factor (dx^2 + dy^2)^((a - 1) / 2) / 2; zero axes are
//   left alone;
// - event times are the server's whole-millisecond stamps
//   (serverMilliseconds).
//
// Velocities are counts per millisecond times velocity scaling times
// constant acceleration. Direction masks: one bit per principal direction,
// 45 degrees apart, y growing downward: bit 0 -y, 1 +x-y, 2 +x, 3 +x+y,
// 4 +y, 5 -x+y, 6 -x, 7 -x-y; 0xff no direction.
//
// Threads: an instance serves one caller at a time; the direction cache
// behind direction() is shared by all and safe from any thread.

#ifndef TRAVIK_FUNCTIONS_XORG121ACCELERATION_H
#define TRAVIK_FUNCTIONS_XORG121ACCELERATION_H

#include <cstdint>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/functions/Xorg121Profiles.h"

namespace travik {

// One motion tracker of the ring.
struct Xorg121TrackerRec {
    double dx;      // counts accumulated since the tracker started, x (real)
    double dy;      // the same, y
    int time;       // ms at its start
    int direction;  // direction mask of the motion that started it
};

// The state of the predictable scheme. After construction or clearState:
// trackerCount zeroed trackers (time 0, direction 0: the first event has
// velocity 0), tracker 0 current, velocities and last values 0, the rest
// from the settings.
struct Xorg121VelocityRec {
    std::vector<Xorg121TrackerRec> trackers;  // the ring
    int trackerCount;       // trackers.size()
    int currentTracker;     // index of the newest tracker
    double velocity;        // current estimate
    double lastVelocity;    // estimate of the previous event
    double lastDx;          // the previous event's x value after softening and
                            // constant acceleration (the input when unprocessed)
    double lastDy;          // the same, y
    double velocityScaling;       // multiplies every tracker velocity
    double constantAcceleration;  // multiplies every tracker velocity and output
    double minimumAcceleration;   // lower bound of the factor; a profile parameter
    int16_t resetTime;      // ms: trackers this old or older are ignored
    int16_t softening;      // non-zero: soften accelerated values
    double maxRelativeDifference;  // tolerance of the estimate
    double maxDifference;          // tolerance of the estimate, velocity units
    int initialRange;       // trackers up to this offset may replace the initial velocity
    bool averaging;         // average the factor over the velocity change
    Xorg121Profiles::Profile profile;  // never null
    int profileNumber;      // number of profile
};

class Xorg121Acceleration {
public:
    // What the server can be configured with. The constructor's defaults are
    // the server's: predictable scheme, classic profile, 2/1 above 4, cm 10,
    // ca 1, ma 1, 16 trackers, reset after 300 ms, softening and averaging
    // on, tolerances 0.2 (relative) and 1.0, initial range 2.
    struct Settings {
        Settings();
        int scheme;      // 0 no-op, 1 predictable, 2 lightweight; others: no-op
        int profile;     // predictable profile, -1 ... 7; 1 and unknown numbers: 0
        int num;         // acceleration num/den; num or den 0: acceleration off
        int den;
        int threshold;   // counts (lightweight: of |dx| + |dy|; 0: none)
        double velocityScaling;       // cm
        double constantAcceleration;  // ca
        double minimumAcceleration;   // ma
        int trackerCount;             // below 1 counts as 1 (no velocity then)
        int16_t resetTime;            // ms
        bool softening;
        bool averaging;
        double maxRelativeDifference;
        double maxDifference;
        int initialRange;
    };

    // Keeps a copy of settings and starts with the state that clearState
    // gives (a profile the server lacks, 1 included, leaves the classic one).
    explicit Xorg121Acceleration(const Settings& settings);

    // Accelerates one motion in place: *dx, *dy are real counts in and real
    // pixels out; ms is the event's time on the server's millisecond clock
    // (only differences matter, taken modulo 2^32). Any values are safe:
    // non-finite inputs or settings give non-finite or NaN outputs, never
    // undefined behaviour.
    void accelerate(double* dx, double* dy, int ms);

    // Forgets the velocity history and the last values, as after
    // construction.
    void clearState();

    // The acceleration factor of the predictable scheme for the record's
    // current velocity and last velocity (averaged as configured): 1 without
    // velocity or with acceleration off.
    double computeAcceleration() const;

    // The settings as given, and the predictable scheme's state (for
    // diagnostics and tests).
    const Settings& settings() const { return config; }
    const Xorg121VelocityRec& velocityRecord() const { return record; }

    // Direction mask of (dx, dy); small motions go through a cache shared by
    // every instance. Any thread.
    static int direction(int dx, int dy);

    // The server's time of an event at t (ns) for a clock started at origin
    // (ns): floor(t / 1 ms) - floor(origin / 1 ms), a difference of whole
    // milliseconds (origin 10.6 ms, t 11.2 ms: 1), modulo 2^32 as on the
    // server's 32-bit clock. Any pair of times is safe.
    static int serverMilliseconds(TimeStamp::nanotime origin, TimeStamp::nanotime t);

private:
    void acceleratePredictable(double* dx, double* dy, int ms);
    void accelerateLightweight(double* dx, double* dy) const;
    void processVelocity(double dx, double dy, int ms);
    static int computeDirection(int dx, int dy);

    Settings config;
    Xorg121VelocityRec record;
};

}  // namespace travik

#endif
