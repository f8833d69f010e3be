#include "travik/functions/LibinputTrackersPrivate.h"

#include <cmath>

namespace travik::detail {

namespace {

enum Compass : unsigned {
    north = 1u << 0,
    northEast = 1u << 1,
    east = 1u << 2,
    southEast = 1u << 3,
    south = 1u << 4,
    southWest = 1u << 5,
    west = 1u << 6,
    northWest = 1u << 7,
    everyDirection = 0xffu,
};

// 4 / pi as the reference writes it: the octant of an angle is angle * 4 / pi.
const double kOctantsPerRadian = 4 * 0.31830988618379067154;

}  // namespace

unsigned libinputDirection(double dx, double dy) {
    if (std::fabs(dx) < 2.0 && std::fabs(dy) < 2.0) {
        if (dx > 0 && dy > 0) return south | southEast | east;
        if (dx > 0 && dy < 0) return north | northEast | east;
        if (dx < 0 && dy > 0) return south | southWest | west;
        if (dx < 0 && dy < 0) return north | northWest | west;
        if (dx > 0) return northEast | east | southEast;
        if (dx < 0) return northWest | west | southWest;
        if (dy > 0) return southEast | south | southWest;
        if (dy < 0) return northEast | north | northWest;
        return everyDirection;
    }
    // The angle from north, clockwise, in octants in [0, 8); the two octants within 0.1 of it
    // (or the one it lies well inside).
    const double octant = std::fmod(std::atan2(dy, dx) + 2.5 * M_PI, 2 * M_PI) * kOctantsPerRadian;
    const int upper = static_cast<int>(octant + 0.9) % 8;
    const int lower = static_cast<int>(octant + 0.1) % 8;
    return (1u << upper) | (1u << lower);
}

LibinputTrackers::LibinputTrackers(int entries)
    : entryCount(entries < kMinimumEntries   ? kMinimumEntries
                 : entries > kMaximumEntries ? kMaximumEntries
                                             : entries),
      current(0) {
    reset();
}

void LibinputTrackers::reset() {
    for (Entry& entry : ring) entry = Entry{0, 0.0, 0.0, 0};
    current = 0;
}

void LibinputTrackers::feed(double dx, double dy, std::uint64_t timeUs) {
    for (int i = 0; i < entryCount; ++i) {
        ring[i].dx += dx;
        ring[i].dy += dy;
    }
    current = current + 1 == entryCount ? 0 : current + 1;
    // With two entries the estimate never looks past the newest one, where a turn and no turn
    // give the same velocity: the direction (an atan2 and an fmod) is left out.
    const unsigned direction = entryCount > 2 ? libinputDirection(dx, dy) : 0;
    ring[current] = Entry{timeUs, 0.0, 0.0, direction};
}

const LibinputTrackers::Entry& LibinputTrackers::stepsBack(int back) const {
    const int index = current - back;
    return ring[index < 0 ? index + entryCount : index];
}

double LibinputTrackers::velocity(std::uint64_t timeUs, std::uint64_t minimumDivisorUs) const {
    unsigned direction = ring[current].direction;
    double result = 0.0;
    double initial = 0.0;
    for (int back = 1; back < entryCount; ++back) {
        const Entry& entry = stepsBack(back);
        if (entry.timeUs > timeUs) break;  // the clock went backwards
        const std::uint64_t elapsedUs = timeUs - entry.timeUs;
        if (elapsedUs > kMotionTimeoutUs) {
            // Only the newest entry may stand for a motion that started after a pause.
            if (back == 1)
                result = std::hypot(entry.dx, entry.dy) / static_cast<double>(kMotionTimeoutUs + 1);
            break;
        }
        // +1 µs: two reports with the same time stamp give a large finite velocity.
        std::uint64_t divisorUs = elapsedUs + 1;
        if (divisorUs < minimumDivisorUs) divisorUs = minimumDivisorUs;
        const double speed = std::hypot(entry.dx, entry.dy) / static_cast<double>(divisorUs);

        direction &= entry.direction;
        if (direction == 0) {
            // The motion turned: the entries before the turn belong to another stroke.
            if (back == 1) result = speed;
            break;
        }
        if (initial == 0.0 || back <= 2) {
            result = initial = speed;
        } else {
            if (std::fabs(initial - speed) > kMaximumVelocityDifference) break;
            result = speed;
        }
    }
    return result;
}

}  // namespace travik::detail
