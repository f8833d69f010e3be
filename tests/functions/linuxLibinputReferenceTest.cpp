// The libinput: function against the real libinput (Debian's libinput10 through its path
// backend, linuxLibinputPeer) on an emulated USB mouse: the same reports, with the same kernel
// times, through both, for each profile at several speeds, resolutions (MOUSE_DPI in the
// mouse's udev entry, as the hardware database puts it there) and report rates. libinput's
// output is a pure function of the reports' times and motion and of its settings, so the two
// agree to the last bit; the tolerance only keeps a report readable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RealisticMouseMotion.h"
#include "linuxFixtureCatalogue.h"
#include "linuxLibinputPeer.h"
#include "linuxTestbed.h"
#include "linuxUdevShim.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace travik {
namespace test {
namespace {

using emulation::linuxFixture;
using emulation::linuxFixtureCatalogue;
using emulation::linuxTestbed;
using emulation::linuxUdevShim;
using Profile = linuxLibinputPeer::Profile;

constexpr double kTolerancePixels = 1e-9;

class linuxLibinputReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!linuxTestbed::underUmockdev())
            GTEST_SKIP() << "needs umockdev-wrapper (run it through ctest)";
        ASSERT_TRUE(linuxUdevShim::installed()) << "the executable does not export the udev shim";
        static bool loaded = false;
        if (!loaded) {
            linuxTestbed::shared().load(mouse());
            linuxUdevShim::identify(linuxTestbed::shared(), mouse().node());
            loaded = true;
        }
    }

    static const linuxFixture& mouse() {
        return linuxFixtureCatalogue::devices().find("usb-mouse");
    }

    // The mouse's udev entry with MOUSE_DPI "<dpi>@<rate>", as the hardware database writes it,
    // or without one at 1000 dpi, which libinput assumes then. A pointing stick is tagged as
    // udev's input rules tag one (ID_INPUT_POINTINGSTICK instead of ID_INPUT_MOUSE).
    static void useResolution(int dpi, int rateHz, bool pointingStick = false) {
        const std::string value =
            dpi == 1000 ? std::string() : std::to_string(dpi) + "@" + std::to_string(rateHz);
        linuxTestbed::shared().enterInUdevDatabase(
            mouse(), mouse().node(),
            {{"MOUSE_DPI", value},
             {"ID_INPUT_MOUSE", pointingStick ? "" : "1"},
             {"ID_INPUT_POINTINGSTICK", pointingStick ? "1" : ""}});
    }
};

// What libinput asks of the machine before it takes a device: udev's entry of the node, with
// the resolution, and a descriptor of the node that tells the node's number.
TEST_F(linuxLibinputReferenceTest, TheMouseIsAnInitialisedDeviceWhoseDescriptorsTellItsNumber) {
    struct stat nodeStatus {};
    ASSERT_EQ(stat(mouse().node().c_str(), &nodeStatus), 0);
    ASSERT_TRUE(S_ISCHR(nodeStatus.st_mode));
    EXPECT_EQ(major(nodeStatus.st_rdev), 13u);
    EXPECT_EQ(minor(nodeStatus.st_rdev), 64u + 5u) << "event5";

    std::unique_ptr<udev, udev* (*)(udev*)> context(udev_new(), udev_unref);
    for (int dpi : {800, 1000}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        useResolution(dpi, 125);
        std::unique_ptr<udev_device, udev_device* (*)(udev_device*)> device(
            udev_device_new_from_devnum(context.get(), 'c', nodeStatus.st_rdev),
            udev_device_unref);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(udev_device_get_is_initialized(device.get()), 1);
        EXPECT_STREQ(udev_device_get_property_value(device.get(), "ID_INPUT_MOUSE"), "1");
        const char* resolution = udev_device_get_property_value(device.get(), "MOUSE_DPI");
        if (dpi == 1000) EXPECT_EQ(resolution, nullptr);
        else EXPECT_STREQ(resolution, "800@125");
    }

    const int fd = open(mouse().node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    struct stat openedStatus {};
    EXPECT_EQ(fstat(fd, &openedStatus), 0);
    EXPECT_TRUE(S_ISCHR(openedStatus.st_mode));
    EXPECT_EQ(openedStatus.st_rdev, nodeStatus.st_rdev);
    close(fd);
}

// The harness on its own: the real libinput gives the check vectors of the design note
// (../shared/design/libinput-acceleration.md, sections 5 to 7), which hold only when it reads
// the frames' kernel times, the resolution from the udev entry and the settings given.
struct CheckVector {
    const char* what;
    int dpi;
    Profile profile;
    double speed;
    std::vector<MouseReport> reports;
    std::vector<MotionOut> expected;
    bool pointingStick = false;
};

std::vector<MouseReport> ramp(std::size_t frames) {
    const int counts[][2] = {{1, 0}, {1, 0}, {2, 0}, {4, 0},  {8, 0},
                             {8, 0}, {8, 0}, {20, 0}, {40, -10}, {40, -10}};
    std::vector<MouseReport> reports;
    for (std::size_t i = 0; i < frames; ++i)
        reports.push_back({2000000 + 8000 * i, counts[i][0], counts[i][1], 0});
    return reports;
}

// The ramp's outputs: along x, then the diagonal frames at its end.
std::vector<MotionOut> alongX(std::vector<double> xs, std::vector<MotionOut> last) {
    std::vector<MotionOut> out;
    for (double x : xs) out.push_back({x, 0});
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

const std::vector<CheckVector>& checkVectors() {
    static const std::vector<CheckVector> vectors = {
        {"ramp, 1000 dpi, s = 0", 1000, Profile::adaptive, 0, ramp(9),
         alongX({0.30499999500000496, 0.83828125150960808, 2, 4.0732875057284508,
                 11.079175103112112, 13.278900137482815, 13.278900137482815, 38.866208390617842},
                {{80, -20}})},
        {"ramp, 1000 dpi, s = 1", 1000, Profile::adaptive, 1, ramp(9),
         alongX({0.30499999500000496, 0.83828125150960808, 2.0308140649085531,
                 5.2946531683539551, 16.138612673415821, 19.8381502312211, 19.8381502312211,
                 66.599229263008795},
                {{140, -35}})},
        {"ramp, 400 dpi, s = 0", 400, Profile::adaptive, 0, ramp(10),
         alongX({0.30499999500000496, 0.83828125150960808, 2.0732875057284503,
                 4.9457937757780277, 13.19117510311211, 15.390900137482811, 15.390900137482811,
                 54.975188101487305},
                {{190.49104195308922, -47.622760488272306}, {200, -50}})},
        {"ramp, 800 dpi, s = 0", 800, Profile::adaptive, 0, ramp(10),
         alongX({0.30499999500000496, 0.83828125150960808, 2, 4.2931500229138022,
                 11.783175103112109, 13.982900137482815, 13.982900137482815, 47.492875057284508,
                },
                {{100, -25}, {100, -25}})},
        {"pauses, a reversal and a repeated time stamp, 1000 dpi, s = 0", 1000,
         Profile::adaptive, 0,
         {{4000000, 20, 0, 0}, {4008000, 20, 0, 0}, {4016000, 20, 0, 0}, {4024000, -20, 0, 0},
          {4032000, -20, 0, 0}, {4532000, -20, 0, 0}, {6032000, -20, 0, 0},
          {6040000, 0, 20, 0}, {6040000, 0, 5, 0}},
         {{7.9999980000019999, 0}, {34.277707806423351, 0}, {40, 0}, {-40, 0}, {-40, 0},
          {-35.091038699762379, 0}, {-11.999990000017998, 0}, {0, 34.277707806423351}, {0, 10}}},
        {"pointing stick, s = 0", 1000, Profile::adaptive, 0,
         {{7000000, 1, 0, 0}, {7010000, 2, 1, 0}, {7020000, 3, -1, 0}},
         {{0.30398107592302731, 0},
          {3.7951945650645658, 1.8975972825322829},
          {7.5166817986207244, -2.5055605995402415}},
         true},
        {"flat, s = 0.3", 1600, Profile::flat, 0.3, {{5000000, 10, -3, 0}, {5000001, 7, 0, 0}},
         {{13, -3.9000000000000004}, {9.0999999999999996, 0}}},
        {"flat, s = -1", 800, Profile::flat, -1, {{5000000, 10, -3, 0}},
         {{0.050000000000000003, -0.014999999999999999}}},
    };
    return vectors;
}

TEST_F(linuxLibinputReferenceTest, TheRealLibinputGivesTheCheckVectors) {
    for (const CheckVector& vector : checkVectors()) {
        SCOPED_TRACE(vector.what);
        useResolution(vector.dpi, 125, vector.pointingStick);
        linuxLibinputPeer peer(mouse().node(), vector.profile, vector.speed);
        const std::vector<MotionOut> out = peer.feed(vector.reports);
        ASSERT_EQ(out.size(), vector.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Exact: these are the doubles libinput computes.
            EXPECT_EQ(out[i].dx, vector.expected[i].dx) << "frame " << i;
            EXPECT_EQ(out[i].dy, vector.expected[i].dy) << "frame " << i;
        }
    }
}

// The speeds the comparison runs at; 0.3 as the float32 that X's "libinput Accel Speed"
// property holds.
const double kSpeeds[] = {-0.7, 0, static_cast<double>(0.3f), 1};
const int kResolutionsDpi[] = {400, 800, 1000, 1600};
const int kRatesHz[] = {125, 1000};
constexpr std::size_t kReportsPerRun = 2500;

// A run's reports: about 20 s of use at 125 Hz, 5 s at 1000 Hz.
std::size_t reportsAt(int rateHz) { return rateHz >= 1000 ? 5000 : 2500; }
std::vector<MouseReport> stream(int rateHz) {
    return realisticMouseMotion(20261221u + rateHz, rateHz, reportsAt(rateHz), 317000000);
}

// The comparison's streams hold what it is meant to cover, at both rates.
TEST(RealisticMouseMotionTest, TheStreamsHoldPausesReversalsCreepingFlicksAndClicks) {
    for (int rateHz : kRatesHz) {
        SCOPED_TRACE(std::to_string(rateHz) + " Hz");
        const std::vector<MouseReport> reports = stream(rateHz);
        ASSERT_EQ(reports.size(), reportsAt(rateHz));
        int timeouts = 0, reversals = 0, creeping = 0, flicks = 0, clicks = 0;
        for (std::size_t i = 1; i < reports.size(); ++i) {
            const MouseReport& before = reports[i - 1];
            const MouseReport& now = reports[i];
            ASSERT_GT(now.timeUs, before.timeUs) << "report " << i;
            const std::uint64_t gapUs = now.timeUs - before.timeUs;
            timeouts += gapUs > 1000000;
            reversals += gapUs < 3 * 1000000u / rateHz &&
                         before.dx * now.dx + before.dy * now.dy < 0;
            const int counts = std::max(std::abs(now.dx), std::abs(now.dy));
            creeping += counts == 1;
            flicks += counts * rateHz >= 30 * 125;  // 30 counts per 8 ms and more
            clicks += now.dx == 0 && now.dy == 0 && now.buttons != before.buttons;
        }
        EXPECT_GE(timeouts, 5);
        EXPECT_GE(reversals, 5);
        EXPECT_GE(creeping, 100);
        EXPECT_GE(flicks, 50);
        EXPECT_GE(clicks, 5);
        std::printf("%d Hz: %d pauses over 1 s, %d reversals, %d one-count reports, %d flicks, "
                    "%d clicks\n",
                    rateHz, timeouts, reversals, creeping, flicks, clicks);
    }
}


// One comparison: a device, its settings and the rate of the stream it gets.
struct ComparisonRun {
    int rateHz;
    int dpi;
    Profile profile;
    double speed;
    bool pointingStick;

    std::string uri() const {
        char text[160];
        std::snprintf(text, sizeof(text), "libinput:?profile=%s&speed=%.17g%s",
                      profile == Profile::flat ? "flat" : "adaptive", speed,
                      pointingStick ? "&device=pointingstick"
                                    : ("&dpi=" + std::to_string(dpi)).c_str());
        return text;
    }
};

// Mice at every resolution, and pointing sticks (always 1000 dpi for libinput), for both
// profiles at every speed and both rates.
std::vector<ComparisonRun> runs() {
    std::vector<ComparisonRun> all;
    for (int rateHz : kRatesHz) {
        for (Profile profile : {Profile::adaptive, Profile::flat}) {
            for (double speed : kSpeeds) {
                for (int dpi : kResolutionsDpi) all.push_back({rateHz, dpi, profile, speed, false});
                all.push_back({rateHz, 1000, profile, speed, true});
            }
        }
    }
    return all;
}

TEST_F(linuxLibinputReferenceTest, ApplydGivesWhatLibinputGivesFrameForFrame) {
    DummyDisplayDevice display(URI("dummy:?ppi=96"));
    double largestDifference = 0;
    std::size_t framesCompared = 0;
    for (const ComparisonRun& run : runs()) {
        const std::string uri = run.uri();
        SCOPED_TRACE(uri + " at " + std::to_string(run.rateHz) + " Hz");
        const std::vector<MouseReport> reports = stream(run.rateHz);
        useResolution(run.dpi, run.rateHz, run.pointingStick);
        linuxLibinputPeer peer(mouse().node(), run.profile, run.speed);
        const std::vector<MotionOut> reference = peer.feed(reports);

        DummyZevozozuDevice device(URI("dummy:?cpi=" + std::to_string(run.dpi)));
        std::unique_ptr<TransferFunction> function(TransferFunction::create(uri, &device, &display));
        int failures = 0;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const MouseReport& report = reports[i];
            double x = -1, y = -1;
            function->applyd(report.dx, report.dy, &x, &y,
                             static_cast<TimeStamp::nanotime>(report.timeUs) *
                                 TimeStamp::one_microsecond);
            const double difference =
                std::max(std::fabs(x - reference[i].dx), std::fabs(y - reference[i].dy));
            largestDifference = std::max(largestDifference, difference);
            ++framesCompared;
            if (difference > kTolerancePixels && failures++ < 5)
                ADD_FAILURE() << "report " << i << " at " << report.timeUs << " us, ("
                              << report.dx << ", " << report.dy << "): libinput "
                              << reference[i].dx << ", " << reference[i].dy << ", applyd " << x
                              << ", " << y;
        }
    }
    std::printf("compared %zu frames in %zu runs; largest difference %.3g px\n", framesCompared,
                runs().size(), largestDifference);
    RecordProperty("largestDifferencePixels", std::to_string(largestDifference));
    EXPECT_LE(largestDifference, kTolerancePixels);
}

}  // namespace
}  // namespace test
}  // namespace travik
