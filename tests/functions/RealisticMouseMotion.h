// RealisticMouseMotion: a stream of mouse reports as a hand makes them, drawn from a fixed seed
// so that a comparison of two accelerations can be repeated frame for frame: strokes that speed
// up and slow down (from sub-count creeping to flicks of 60 counts a report), pauses from a few
// reports to several seconds (past libinput's 1 s motion timeout), strokes that reverse at once,
// and clicks made at rest (reports without motion). The reports come at the rate asked for, with
// the small jitter of a USB mouse, and only when there is something to report, as a mouse sends
// them.
//
// A pure function of its arguments: the same seed gives the same stream on every machine.

#ifndef DARARUDUV_TESTS_FUNCTIONS_REALISTICMOUSEMOTION_H
#define DARARUDUV_TESTS_FUNCTIONS_REALISTICMOUSEMOTION_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "linuxLibinputPeer.h"

namespace travik {
namespace test {

// count reports at rateHz, the first at startUs (kernel time, microseconds since boot).
std::vector<MouseReport> realisticMouseMotion(std::uint32_t seed, int rateHz, std::size_t count,
                                              std::uint64_t startUs);

}  // namespace test
}  // namespace travik

#endif
