// The check vectors of our libinput acceleration note (shared/design/libinput-acceleration.md),
// each case a fresh "libinput:" function fed frames with the kernel times the note gives; every
// output must come within 1e-9 px of the note's value. The values were taken from the real
// library (adaptive, low-resolution, flat, pointing stick) and from its current filter code
// (custom).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/functions/LibinputFunction.h"

using travik::LibinputFunction;
using travik::TimeStamp;
using travik::TransferFunction;

namespace {

// An absolute bound in pixels, the same for an output of 0.05 and one of 312. It is tight enough
// to tell the speeds 0.3 and float32(0.3) apart, whose outputs differ by 5e-7 or more in the
// precision-trap cases.
const double kTolerancePixels = 1e-9;
// NaN equals nothing, itself included, so a test for this mark must use std::isnan and never ==.
const double unchecked = std::numeric_limits<double>::quiet_NaN();

// Filled by position in the braces below, so the order of the members matters. Times are
// microseconds and must not be confused with the TimeStamp units that applyd takes.
struct Frame {
    std::uint64_t timeUs;
    int dx, dy;
    double x, y;  // expected; NaN: not given by the note, fed but not compared
};

// The frames of a case form one stream: the function carries its state from frame to frame, so
// dropping or reordering one changes the expected values of those after it. The text in what
// serves only to name the case in a failure.
struct VectorCase {
    std::string what;
    std::string uri;
    std::vector<Frame> frames;
};

// The note's ramp: a frame every 8 ms from 2 s, along x, then a diagonal pair.
std::vector<Frame> ramp(const std::vector<double>& x, double x9, double y9, double x10 = unchecked,
                        double y10 = unchecked) {
    // One count per entry of x, which must hold at least these eight values because it is indexed
    // without a check.
    const int counts[] = {1, 1, 2, 4, 8, 8, 8, 20};
    std::vector<Frame> frames;
    // The unsigned literals keep the time unsigned; a signed int computed from i would be a
    // narrowing error inside the braces. The last pass, i = 7, gives 2056000, so the diagonal pair
    // below continues the 8 ms rhythm. An unchecked x makes y unchecked too; otherwise y must be
    // 0, as there is no motion along it.
    for (int i = 0; i < 8; ++i)
        frames.push_back(
            {2000000u + 8000u * i, counts[i], 0, x[i], std::isnan(x[i]) ? unchecked : 0.0});
    // Both axes are scaled by one factor, so the expected pair keeps the 40 : -10 ratio: 80, -20
    // is factor 2 and 20, -5 is factor 0.5.
    frames.push_back({2064000, 40, -10, x9, y9});
    frames.push_back({2072000, 40, -10, x10, y10});
    return frames;
}

// The note's history-and-timeouts stream; frames 6 and 7 depend on the history's length.
std::vector<Frame> timeouts(double frame6, double frame7) {
    // Frame 4 reverses direction, frame 6 follows a 500 ms gap and frame 7 one of 1.5 s. Frame 8
    // turns to the other axis, and frame 9 repeats its time stamp, so the filter has to cope with
    // no elapsed time.
    return {{4000000, 20, 0, 7.9999980000019999, 0},
            {4008000, 20, 0, 34.277707806423351, 0},
            {4016000, 20, 0, 40, 0},
            {4024000, -20, 0, -40, 0},
            {4032000, -20, 0, -40, 0},
            {4532000, -20, 0, frame6, 0},
            {6032000, -20, 0, frame7, 0},
            {6040000, 0, 20, 0, 34.277707806423351},
            {6040000, 0, 5, 0, 10}};
}

// The 1000 Hz, 1600 dpi stream: the second column holds both axes' values on diagonal frames.
std::vector<Frame> stream1600(double a, double b, double c, double d, double e) {
    // The gaps are uneven, 1022, 988, 1020 and 990 us, as given by the kernel times; rounding them
    // to 1 ms would change the velocities and with them the expected values.
    return {{151392746, -1, 0, a, 0},
            {151393768, -1, -1, b, b},
            {151394756, -1, 0, c, 0},
            {151395776, -1, -1, d, d},
            {151396766, -1, 0, e, 0}};
}

// A single frame is enough here, since the flat factor doesn't depend on velocity: speed 0.3 turns
// (10, -3) into (13, -3.9) at 400 dpi just as it would at 1000.
std::vector<Frame> flat(double x, double y) { return {{1000, 10, -3, x, y}}; }

// The custom curves' frames, with the outputs given pairwise.
std::vector<Frame> customFrames(const std::vector<std::pair<double, double>>& out) {
    // The zeros stand in for x and y, which come from out. Worked example with step 2 and points
    // 0,2,5,9,14: frame 3 moves (12, 16), 20 counts in 8 ms, or 2.5 per ms. The curve gives 2 at 2
    // and 5 at 4, hence 2.75 at 2.5, a factor of 1.1 and the output (13.2, 17.6). Frame 5 repeats
    // frame 4's time, and frame 7 comes after a pause of 1.47 s.
    const Frame in[] = {{5000000, 3, 4, 0, 0},  {5008000, 6, 8, 0, 0},  {5016000, 12, 16, 0, 0},
                        {5024000, 24, 0, 0, 0}, {5024000, 10, 0, 0, 0}, {5030000, -1, 0, 0, 0},
                        {6500000, 5, 0, 0, 0},  {6501000, 5, 0, 0, 0}};
    std::vector<Frame> frames;
    // The length of out decides how many frames are fed; it may be shorter than the eight inputs
    // but not longer.
    for (std::size_t i = 0; i < out.size(); ++i)
        frames.push_back({in[i].timeUs, in[i].dx, in[i].dy, out[i].first, out[i].second});
    return frames;
}

// Must stay above kCases: at125Hz reads it while kCases is being initialised, and namespace-scope
// variables of one file are initialised in the order of their definitions.
const std::vector<Frame> k125HzFrames = {{217924752, 4, 2, 0, 0},
                                         {217932785, 3, 3, 0, 0},
                                         {217940740, 4, 2, 0, 0},
                                         {217948696, 3, 2, 0, 0}};

// Works on a copy, so that several cases can pair the same motion with their own outputs.
std::vector<Frame> at125Hz(const std::vector<std::pair<double, double>>& out) {
    std::vector<Frame> frames = k125HzFrames;
    // Here the input sets the length, so out needs an entry for each of the four frames.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].x = out[i].first;
        frames[i].y = out[i].second;
    }
    return frames;
}

// The X server's float32 speed against the double it was meant to be (400 dpi).
std::vector<Frame> precisionTrap(double x2, double y2, double x3, double y3) {
    // The first frame comes out the same at both speeds; the second and third differ by at least
    // 500 times the tolerance, so a speed rounded to 0.3 on its way into the function fails the
    // float32 case.
    return {{321725994, -16, 44, -8.5455002259300539, 23.500125621307649},
            {321733991, -19, 48, x2, y2},
            {321741896, -19, 51, x3, y3}};
}

const std::vector<VectorCase> kCases = {
    {"adaptive ramp, s = 0", "libinput:",
     ramp({0.30499999500000496, 0.83828125150960808, 2, 4.0732875057284508, 11.079175103112112,
           13.278900137482815, 13.278900137482815, 38.866208390617842},
          80, -20)},
    {"adaptive ramp, s = -1 (the cap 0.5 everywhere)", "libinput:?speed=-1",
     ramp({0.30499999500000496, 0.4683333316666683, 1, 2, 4, 4, 4, 10}, 20, -5)},
    {"adaptive ramp, s = 0.3", "libinput:?speed=0.3",
     ramp({0.30499999500000496, 0.83828125150960808, 2, 4.3310291942673826, 12.504006374203223,
           15.1536751656043, 15.1536751656043, 47.147364652335135},
          98, -24.5)},
    {"adaptive ramp, s = 1 (threshold floor)", "libinput:?speed=1",
     ramp({0.30499999500000496, 0.83828125150960808, 2.0308140649085531, 5.2946531683539551,
           16.138612673415821, 19.8381502312211, 19.8381502312211, 66.599229263008795},
          140, -35)},
    {"adaptive ramp at 1600 dpi (normalised), frames 5 to 10", "libinput:?dpi=1600",
     ramp({unchecked, unchecked, unchecked, unchecked, 5.4580469108028176, 6.2370703662042253,
           6.2370703662042253, 21.456901220680749},
          50, -12.5, 50, -12.5)},
    {"low-resolution ramp, 400 dpi", "libinput:?dpi=400",
     ramp({0.30499999500000496, 0.83828125150960808, 2.0732875057284503, 4.9457937757780277,
           13.19117510311211, 15.390900137482811, 15.390900137482811, 54.975188101487305},
          190.49104195308922, -47.622760488272306, 200, -50)},
    {"low-resolution ramp, 800 dpi", "libinput:?dpi=800",
     ramp({0.30499999500000496, 0.83828125150960808, 2, 4.2931500229138022, 11.783175103112109,
           13.982900137482815, 13.982900137482815, 47.492875057284508},
          100, -25, 100, -25)},
    {"1000 Hz, 1600 dpi, s = 0", "libinput:?dpi=1600",
     stream1600(-0.18945312304687695, -0.62071479305088595, -0.8642371728264503,
                -0.86481896294661698, -0.86438055060255803)},
    {"1000 Hz, 1600 dpi, s = 1", "libinput:?dpi=1600&speed=1",
     stream1600(-0.18945312304687695, -0.85977341186280587, -1.2586034270263027,
                -1.2595818922284017, -1.2588445623770295)},
    {"1000 Hz, 1600 dpi, s = -0.5", "libinput:?dpi=1600&speed=-0.5",
     stream1600(-0.18945312304687695, -0.57833678407630396, -0.72603842072652403,
                -0.72642187330572483, -0.72613291971532223)},
    {"history and timeouts, 2 trackers",
     "libinput:", timeouts(-35.091038699762379, -11.999990000017998)},
    {"history and timeouts, 16 trackers", "libinput:?trackers=16",
     timeouts(-36.375135304611476, -15.582664832022672)},
    {"125 Hz, 400 dpi, low resolution",
     "libinput:?dpi=400",
     {{319638125, 0, 12, 0, 4.3199992800007196},
      {319645974, 0, 13, 0, 21.734630680677178},
      {319653954, -2, 13, -5.2824916707727922, 34.336195860023153},
      {319662011, -2, 13, -5.2563482881919743, 34.166263873247836},
      {319669976, -2, 12, -5.1234119360944161, 30.740471616566495}}},
    {"125 Hz, 800 dpi, low resolution", "libinput:?dpi=800",
     at125Hz({{1.289442629657362, 0.644721314828681},
              {2.7868078042796141, 2.7868078042796141},
              {4.9904274890446878, 2.4952137445223439},
              {3.619142818831353, 2.412761879220902}})},
    {"precision trap, s = 0.3", "libinput:?dpi=400&speed=0.3",
     precisionTrap(-86.870734293627677, 219.46290768916464, -116.375, 312.375)},
    {"precision trap, s = float32(0.3)", "libinput:?dpi=400&speed=0.30000001192092896",
     precisionTrap(-86.870734808610862, 219.46290899017481, -116.37500084936619,
                   312.37500227987766)},
    {"flat, s = -1 (factor floor 0.005)", "libinput:?profile=flat&speed=-1",
     flat(0.050000000000000003, -0.014999999999999999)},
    {"flat, s = -0.5", "libinput:?profile=flat&speed=-0.5", flat(5, -1.5)},
    {"flat, s = 0", "libinput:?profile=flat", flat(10, -3)},
    {"flat, s = 0.3, 400 dpi (no normalisation)", "libinput:?profile=flat&speed=0.3&dpi=400",
     flat(13, -3.9000000000000004)},
    {"flat, s = 1, 1600 dpi", "libinput:?profile=flat&speed=1&dpi=1600", flat(20, -6)},
    {"flat, s = 0.3, (7, 0)",
     "libinput:?profile=flat&speed=0.3",
     {{123456789, 7, 0, 9.0999999999999996, 0}}},
    {"custom, step 2, points 0,2,5,9,14", "libinput:?profile=custom&points=0,2,5,9,14&step=2",
     customFrames({{3, 4},
                   {6, 8},
                   {13.200000000000001, 17.600000000000001},
                   {28, 0},
                   {10, 0},
                   {-1, 0},
                   {5, 0},
                   {7, 0}})},
    {"custom, step 1, points 1,1 (constant output speed)",
     "libinput:?profile=custom&points=1,1&step=1&dpi=400&speed=0.7",
     customFrames({{4.1999999999999993, 5.5999999999999996},
                   {4.8000000000000007, 6.4000000000000004},
                   {4.8000000000000007, 6.4000000000000004},
                   {8, 0},
                   {8, 0},
                   {-6, 0},
                   {7, 0},
                   {1, 0}})},
    {"custom, 125 Hz, step 0.5, 12 points",
     "libinput:?profile=custom&step=0.5&points=0,0.3,0.8,1.4,2.1,2.9,3.8,4.8,5.9,7.1,8.4,9.8",
     at125Hz({{2.747801932600118, 1.373900966300059},
              {1.8639622453456925, 1.8639622453456925},
              {2.5769663391191342, 1.2884831695595671},
              {1.7999999999999998, 1.2}})},
    {"pointing stick, adaptive, m = 1, s = 0",
     "libinput:?device=pointingstick",
     {{7000000, 1, 0, 0.30398107592302731, 0},
      {7010000, 2, 1, 3.7951945650645658, 1.8975972825322829},
      {7020000, 3, -1, 7.5166817986207244, -2.5055605995402415}}},
};

// Adds nothing of its own; it gives the suite its name and brings in the fixture's make().
class LibinputVectorsTest : public travik::test::FunctionTestFixture<LibinputFunction> {};

// Failures don't stop the run: EXPECT_NEAR lets the loops go on, so one run shows all deviating
// values along with the totals.
TEST_F(LibinputVectorsTest, EveryVectorOfTheNote) {
    double worst = 0;
    int compared = 0, bitExact = 0;
    for (const VectorCase& c : kCases) {
        // A new function per case, because history left by the previous case would alter the first
        // outputs, and the time stamps jump backwards between cases.
        std::unique_ptr<TransferFunction> function = make(c.uri);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& f = c.frames[i];
            double x = 0, y = 0;
            // The time is passed explicitly, since without it applyd would use the clock. It is
            // converted to nanotime before the multiplication, whose result, around 3.2e11 for the
            // latest frames, does not fit in 32 bits.
            function->applyd(
                f.dx, f.dy, &x, &y,
                static_cast<TimeStamp::nanotime>(f.timeUs) * TimeStamp::one_microsecond);
            const double expected[] = {f.x, f.y}, got[] = {x, y};
            for (int axis = 0; axis < 2; ++axis) {
                // Skipped only after applyd has run, so the frame still shapes the filter's
                // history. A NaN reaching EXPECT_NEAR would fail whatever the output.
                if (std::isnan(expected[axis])) continue;
                EXPECT_NEAR(got[axis], expected[axis], kTolerancePixels)
                    << c.what << ", frame " << i + 1 << (axis ? ", y" : ", x");
                // The order of arguments matters if an output is NaN: std::max then returns its
                // first argument, so worst keeps its value and only EXPECT_NEAR reports the
                // failure.
                worst = std::max(worst, std::fabs(got[axis] - expected[axis]));
                ++compared;
                // Adds 1 for an exactly equal value. This count is reported but not required, as
                // the tolerance alone decides whether the test passes.
                bitExact += got[axis] == expected[axis];
            }
        }
    }
    // Recorded properties end up in GoogleTest's XML or JSON report; the worst difference appears
    // only in the printed line.
    RecordProperty("compared", compared);
    RecordProperty("bitExact", bitExact);
    std::cout << compared << " values compared, " << bitExact << " bit-exact, worst difference "
              << worst << " px\n";
}

}  // namespace
