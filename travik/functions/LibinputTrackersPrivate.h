// The motion history of the libinput-style filters (LibinputFunction.h): the last few deltas
// with their times and compass directions, and the velocity estimated from them. Pure
// arithmetic in IEEE double, compiled without FMA contraction and without fast-math so that
// every step rounds as the reference filter's does.
//
// Units: times in whole microseconds (unsigned, wrapping differences as the reference takes
// them), deltas in the filter's units (normalised 1000-dpi units or device counts, as the
// caller feeds them), velocities in those units per microsecond.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LIBINPUTTRACKERSPRIVATE_H
#define TRAVIK_FUNCTIONS_LIBINPUTTRACKERSPRIVATE_H

#include <array>
#include <cstdint>

namespace travik::detail {

// The eight compass bits of a delta, screen y growing downwards: bit 0 north (-y), then
// clockwise: 1 NE, 2 E (+x), 3 SE, 4 S (+y), 5 SW, 6 W, 7 NW. Deltas below 2 on both axes
// cover three octants (all eight for (0, 0)); larger ones one or two adjacent octants.
unsigned libinputDirection(double dx, double dy);

class LibinputTrackers {
public:
    static constexpr int kMinimumEntries = 2;
    static constexpr int kMaximumEntries = 16;
    // An entry older than this ends the velocity estimate.
    static constexpr std::uint64_t kMotionTimeoutUs = 1000000;
    // Velocities further than this from the first one end the estimate (units per µs).
    static constexpr double kMaximumVelocityDifference = 1 / 1000.0;

    // entries is clamped to kMinimumEntries ... kMaximumEntries.
    explicit LibinputTrackers(int entries);

    // All entries at time 0, delta (0, 0), direction 0; the current index 0.
    void reset();
    // Adds (dx, dy) to every entry, then starts a new current entry at timeUs.
    void feed(double dx, double dy, std::uint64_t timeUs);
    // The velocity at timeUs, after the delta of that time was fed, in units per µs. A time
    // difference (+1 µs) below minimumDivisorUs counts as minimumDivisorUs (1 for mice, 10000
    // for pointing sticks).
    double velocity(std::uint64_t timeUs, std::uint64_t minimumDivisorUs = 1) const;

    int entries() const { return entryCount; }

private:
    struct Entry {
        std::uint64_t timeUs;
        double dx;
        double dy;
        unsigned direction;
    };
    // The entry `back` steps before the current one.
    const Entry& stepsBack(int back) const;

    std::array<Entry, kMaximumEntries> ring;
    int entryCount;
    int current;
};

}  // namespace travik::detail

#endif
