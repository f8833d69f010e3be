// Steps of the predictable scheme that the older server's routines
// (PredictableAcceleration.h, single precision) and the X server 1.21's
// (Xorg121Acceleration.h, double precision) have in common: the same rule in
// a different number format. Each step is a template over the number type,
// so that each caller keeps its own arithmetic to the last bit.
//
// Private to the library's implementation files (not installed); everything
// here is in travik::detail.

#ifndef TRAVIK_FUNCTIONS_PREDICTABLESCHEMEPRIVATE_H
#define TRAVIK_FUNCTIONS_PREDICTABLESCHEMEPRIVATE_H

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "travik/foundation/TimeDifferencePrivate.h"

namespace travik {
namespace detail {

// Defaults of the velocity record, the same for both servers.
const int kPredictableTrackerCount = 16;
const int kPredictableResetTimeMs = 300;          // trackers this old are ignored
const double kPredictableMaxRelativeDifference = 0.2;
const double kPredictableMaxDifference = 1.0;     // velocity units
const int kPredictableInitialRange = 2;

// The fixed direction masks of small motions (dx in -1 ... 1 and dy at most
// 1; the callers differ in the lower bound of dy). First matching row wins.
inline int smallMotionDirection(int dx, int dy) {
    if (dx > 0 && dy > 0) return 0x1c;
    if (dx > 0 && dy < 0) return 0x07;
    if (dx < 0 && dy < 0) return 0xc1;
    if (dx < 0 && dy > 0) return 0x70;
    if (dx == 1) return 0x0e;
    if (dx == -1) return 0xe0;
    if (dy == 1) return 0x38;
    if (dy == 0) return 0xff;
    return 0x83;
}

// Direction masks of Compute, through a cache for |dx|, |dy| <= 64; others
// are computed. One cache per Compute, shared by every thread: 0 marks an
// entry not yet computed (no mask is 0), and relaxed atomics suffice because
// every writer stores the same value.
template <int (*Compute)(int, int)>
int cachedDirection(int dx, int dy) {
    // Covers the reports of a mouse moved fast, so that a report rarely needs
    // an arc tangent. Masks are 8 bits: 129 x 129 bytes.
    const int reach = 64;
    const int side = 2 * reach + 1;
    static std::atomic<unsigned char> cache[side * side];
    if (dx < -reach || dx > reach || dy < -reach || dy > reach) return Compute(dx, dy);
    std::atomic<unsigned char>& entry = cache[(dx + reach) * side + (dy + reach)];
    int direction = entry.load(std::memory_order_relaxed);
    if (direction == 0) {
        direction = Compute(dx, dy);
        if (direction > 0 && direction <= 0xff)
            entry.store(static_cast<unsigned char>(direction), std::memory_order_relaxed);
    }
    return direction;
}

// Decides numerator / denominator >= bound exactly as the division in Real
// followed by the comparison would.
template <typename Real>
class QuotientTest {
public:
    static const bool cheap = false;  // divides
    explicit QuotientTest(Real bound) : bound(bound) {}
    bool atLeast(Real numerator, Real denominator) const {
        return numerator / denominator >= bound;
    }

private:
    Real bound;
};

// In single precision the same decision without a division. The rounded
// quotient reaches bound exactly when the true quotient lies above the
// midpoint between bound and the float just below it, or on it when that tie
// rounds up to bound (whose last significand bit is then 0). For a positive
// finite denominator that is numerator > denominator * midpoint, and in
// double precision the product of the two (24 and 25 significant bits) and
// so the comparison are exact. Other denominators, and a bound that is not
// positive and finite, divide.
template <>
class QuotientTest<float> {
public:
    static const bool cheap = true;
    explicit QuotientTest(float bound) : bound(bound), usable(bound > 0 && bound <= FLT_MAX) {
        if (!usable) return;
        uint32_t bits;
        std::memcpy(&bits, &bound, sizeof(bits));
        const uint32_t belowBits = bits - 1;  // the next float toward 0
        float below;
        std::memcpy(&below, &belowBits, sizeof(below));
        midpoint = (static_cast<double>(below) + static_cast<double>(bound)) * 0.5;
        tieRoundsUp = (bits & 1) == 0;
    }
    bool atLeast(float numerator, float denominator) const {
        if (usable && denominator > 0 && denominator <= FLT_MAX) {
            const double scaled = static_cast<double>(denominator) * midpoint;
            const double exact = numerator;
            return exact > scaled || (exact == scaled && tieRoundsUp);
        }
        return numerator / denominator >= bound;
    }

private:
    float bound;
    bool usable;
    double midpoint = 0;
    bool tieRoundsUp = false;
};

// The velocity estimate over a velocity record's tracker ring (fields
// trackers, trackerCount, currentTracker, resetTime, initialRange,
// maxDifference, maxRelativeDifference; trackers with time and direction).
// Walks from the tracker before the newest one backward while the trackers
// are younger than the reset time and keep one direction; a tracker's
// velocity is distance(tracker) / age * factor (0 at age 0). The first
// velocities (up to the initial range, or while none was found) set the
// initial velocity; a later one that differs from it by more than the
// maximum difference and by the maximum relative difference ends the walk.
// Returns the last velocity accepted, 0 when none. velocityOf(index, age)
// gives the velocity of trackers[index], whose age is in 0 ... resetTime - 1;
// it is asked only for the trackers the walk reaches.
template <typename Real, typename Record, typename VelocityOf>
Real walkTrackers(const Record& record, int ms, VelocityOf velocityOf) {
    const int count = record.trackerCount;
    const QuotientTest<Real> relativeDifference(record.maxRelativeDifference);
    Real result = 0;
    Real initial = 0;
    int mask = 0xff;
    // The ring walked backward from the newest tracker (currentTracker is in
    // 0 ... count - 1), wrapping without a division per step.
    int index = record.currentTracker;
    for (int offset = 1; offset < count; ++offset) {
        index = index == 0 ? count - 1 : index - 1;
        const auto& tracker = record.trackers[index];
        const int age = millisecondClockDifference(ms, tracker.time);
        if (age >= record.resetTime || age < 0) break;
        mask &= tracker.direction;
        if (mask == 0) break;  // the motion no longer keeps one direction
        const Real v = velocityOf(index, age);
        if (v == 0) continue;
        if (initial == 0 || offset <= record.initialRange) {
            result = initial = v;
        } else {
            const Real difference = std::fabs(initial - v);
            // With the division-free test, both tests at once (bitwise and):
            // one branch, rarely taken, instead of two.
            if (QuotientTest<Real>::cheap
                    ? (difference > record.maxDifference) &
                          relativeDifference.atLeast(difference, v + initial)
                    : difference > record.maxDifference &&
                          relativeDifference.atLeast(difference, v + initial))
                break;
            result = v;
        }
    }
    return result;
}

// The velocity estimate of walkTrackers with distance(tracker) / age * factor
// as each tracker's velocity (0 at age 0), computed as the walk goes.
template <typename Real, typename Record, typename Distance>
Real estimateVelocity(const Record& record, int ms, Real factor, Distance distance) {
    return walkTrackers<Real>(record, ms, [&](int index, int age) {
        return age == 0 ? Real(0) : Real(distance(record.trackers[index])) / age * factor;
    });
}

// The acceleration factor at velocity v after lastV: 1 without motion; with
// averaging (and a change of velocity) Simpson's rule over the change,
// (B(v) + B(lastV) + 4 B((lastV + v) / 2)) / 6; otherwise B(v). basic is the
// profile bounded below by the minimum acceleration.
template <typename Real, typename Basic>
Real averagedAcceleration(Real v, Real lastV, bool averaging, Basic basic) {
    if (v <= 0) return Real(1);
    if (averaging && v != lastV)
        return (basic(v) + basic(lastV) + Real(4) * basic((lastV + v) * Real(0.5))) / Real(6);
    return basic(v);
}

// Softening of an accelerated value d against the previous value of its axis:
// half a count less while the motion speeds up, half more while it slows
// down, nothing for |d| <= 1 or an equal value. Rounds the start and end of
// a stroke.
template <typename Real, typename Value>
Real softened(Value d, Value previous) {
    if (d < -1 || d > 1) {
        if (d > previous) return Real(d) - Real(0.5);
        if (d < previous) return Real(d) + Real(0.5);
    }
    return Real(d);
}

}  // namespace detail
}  // namespace travik

#endif
