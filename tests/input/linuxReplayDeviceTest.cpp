// The replay: device and the recording reader behind it: what a recording file delivers through
// the callback (counts, buttons, time stamps, pacing, looping) and how malformed files are
// refused. The fixtures are hand-written recordings in tests/fixtures/recordings/.

#include <gtest/gtest.h>
#include <linux/input.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/linuxRecordingPrivate.h"
#include "travik/input/linuxReplayZevozozuDevicePrivate.h"

namespace travik {
namespace {

const std::string kRecordings = std::string(TRAVIK_TEST_FIXTURES) + "/recordings/";
const std::string kMouse = kRecordings + "mouse-10-frames.yml";
const std::string kPlain = kRecordings + "plain-two-frames.yml";
const std::string kRated = kRecordings + "rated-two-frames.yml";

struct Report {
    TimeStamp::nanotime time;
    int dx, dy, buttons;
};

struct Reports {
    std::mutex lock;
    std::vector<Report> all;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    std::chrono::steady_clock::time_point registered;  // just before the callback was set

    static void callback(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons) {
        Reports* self = static_cast<Reports*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->all.push_back({time, dx, dy, buttons});
        self->arrivals.push_back(std::chrono::steady_clock::now());
    }
    std::size_t size() {
        std::lock_guard<std::mutex> guard(lock);
        return all.size();
    }
};

// Plays uri to its end (or until count reports arrived) and returns what the callback got.
std::vector<Report> play(const std::string& uri, std::size_t count = 0,
                         Reports* reports = nullptr) {
    Reports own;
    if (!reports) reports = &own;
    std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(uri));
    reports->registered = std::chrono::steady_clock::now();
    device->setZevozozuCallback(&Reports::callback, reports);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (count ? reports->size() >= count : !device->isActive()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    device.reset();
    std::lock_guard<std::mutex> guard(reports->lock);
    return reports->all;
}

// The fixture's frames: frame i moves (i + 1, -i); the left button is held in frames 3 to 6;
// 8 ms apart.
void expectMouseFrames(const std::vector<Report>& reports, std::size_t from = 0) {
    ASSERT_GE(reports.size(), from + 10);
    for (int i = 0; i < 10; ++i) {
        const Report& r = reports[from + i];
        EXPECT_EQ(r.dx, i + 1) << "frame " << i;
        EXPECT_EQ(r.dy, -i) << "frame " << i;
        EXPECT_EQ(r.buttons, i >= 3 && i <= 6 ? 1 : 0) << "frame " << i;
        if (i > 0) {
            EXPECT_EQ(r.time - reports[from + i - 1].time, 8 * TimeStamp::one_millisecond)
                << "frame " << i;
        }
    }
}

TEST(ReplayDevice, FastPlaybackDeliversTheRecordedFramesWithTheHeaderTime) {
    const std::vector<Report> reports = play("replay:" + kMouse + "?speed=0&times=original");
    ASSERT_EQ(reports.size(), 10u);
    expectMouseFrames(reports);
    EXPECT_EQ(reports[0].time, TimeStamp::string2int("2026-03-01T10:00:00.000000000Z"));
}

// A file that libinput record itself wrote (Debian's libinput-tools, of the emulated USB mouse;
// tests/fixtures/recordings/README.md): its frames, buttons and intervals come back as written.
TEST(ReplayDevice, PlaysARecordingMadeByLibinputRecord) {
    const std::vector<Report> reports =
        play("replay:" + kRecordings + "libinput-record-usb-mouse.yml?speed=0&times=original");
    struct Frame {
        int dx, dy, buttons;
        long long ms;  // after the first frame
    };
    const Frame frames[] = {{3, -1, 0, 0},  {5, 2, 1, 8},   {0, 4, 1, 16},
                            {-2, 0, 0, 24}, {7, -3, 0, 132}, {1, 1, 0, 901}};
    ASSERT_EQ(reports.size(), std::size(frames));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].dx, frames[i].dx) << "frame " << i;
        EXPECT_EQ(reports[i].dy, frames[i].dy) << "frame " << i;
        EXPECT_EQ(reports[i].buttons, frames[i].buttons) << "frame " << i;
        // Without the recorder's header comment, the file's own times from 0.
        EXPECT_EQ(reports[i].time, frames[i].ms * TimeStamp::one_millisecond) << "frame " << i;
    }
}

TEST(ReplayDevice, TimesNowStartAtPlaybackAndKeepTheIntervals) {
    const TimeStamp::nanotime before = TimeStamp::now();
    const std::vector<Report> reports = play("replay:" + kMouse + "?speed=0");
    const TimeStamp::nanotime after = TimeStamp::now();
    ASSERT_EQ(reports.size(), 10u);
    expectMouseFrames(reports);
    EXPECT_GE(reports[0].time, before);
    EXPECT_LE(reports[0].time, after);
}

TEST(ReplayDevice, RealTimePlaybackWaitsTheRecordedIntervals) {
    Reports reports;
    play("replay:" + kMouse, 0, &reports);
    ASSERT_EQ(reports.arrivals.size(), 10u);
    expectMouseFrames(reports.all);
    // Frame i is due 8 i ms after playback started, which is after the callback was set: never
    // early; a loaded machine may be late.
    for (std::size_t i = 1; i < reports.arrivals.size(); ++i)
        EXPECT_GE(reports.arrivals[i] - reports.registered, std::chrono::milliseconds(8 * i))
            << "frame " << i;
    EXPECT_LT(reports.arrivals.back() - reports.arrivals.front(), std::chrono::seconds(2));
}

TEST(ReplayDevice, DoubleSpeedHalvesTheWaitsButNotTheTimeStamps) {
    Reports reports;
    play("replay:" + kMouse + "?speed=2", 0, &reports);
    ASSERT_EQ(reports.arrivals.size(), 10u);
    expectMouseFrames(reports.all);
    EXPECT_GE(reports.arrivals.back() - reports.registered, std::chrono::milliseconds(36));
}

TEST(ReplayDevice, LoopStartsAgainOneMedianIntervalLater) {
    const std::vector<Report> reports = play("replay:" + kMouse + "?speed=0&loop=true", 25);
    ASSERT_GE(reports.size(), 25u);
    expectMouseFrames(reports, 0);
    expectMouseFrames(reports, 10);
    EXPECT_EQ(reports[10].time - reports[9].time, 8 * TimeStamp::one_millisecond);
}

std::string recordingWith(const std::string& events, const std::string& header);

TEST(ReplayDevice, ALoopOverTimesThatGoBackStillTakesTime) {
    // Frames at 5 s and then 0 s: a pass lasts until the latest frame and one interval more,
    // instead of nothing (which delivered frames as fast as the callback returned).
    const std::string file = ::testing::TempDir() + "replay-backwards-" + std::to_string(getpid());
    std::ofstream(file) << recordingWith("    - [5, 0, 2, 0, 1]\n    - [5, 0, 0, 0, 0]\n"
                                         "  - evdev:\n"
                                         "    - [0, 0, 2, 0, 2]\n    - [0, 0, 0, 0, 0]\n",
                                         "");
    Reports reports;
    std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create("replay:" + file + "?loop=1"));
    device->setZevozozuCallback(&Reports::callback, &reports);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device.reset();
    EXPECT_LE(reports.size(), 4u);
    unlink(file.c_str());
}

TEST(ReplayDevice, WithoutHeaderCommentTimesAreTheFilesAndOtherEntriesAreIgnored) {
    const std::vector<Report> reports = play("replay:" + kPlain + "?speed=0&times=original");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].time, 2500000 * TimeStamp::one_microsecond);
    EXPECT_EQ(reports[1].time, 2510000 * TimeStamp::one_microsecond);
    EXPECT_EQ(reports[0].dx, 5);
    EXPECT_EQ(reports[1].dy, -3);
}

// A callback that destroys its own device (a Java listener closing it): no report after it,
// nothing used after free (the sanitizer runs), no deadlock.
struct SelfDestroying {
    std::mutex lock;
    ZevozozuDevice* device = nullptr;
    int reports = 0;
    bool destroyed = false;
    static void callback(void* context, TimeStamp::nanotime, int, int, int) {
        SelfDestroying* self = static_cast<SelfDestroying*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        ++self->reports;
        if (self->reports == 3) {
            delete self->device;
            self->destroyed = true;
        }
    }
};

TEST(ReplayDevice, ACallbackMayDestroyItsOwnDevice) {
    SelfDestroying state;
    state.device = ZevozozuDevice::create("replay:" + kMouse + "?speed=0&loop=1");
    // Not under state.lock: the callback takes it under the device's lock.
    state.device->setZevozozuCallback(&SelfDestroying::callback, &state);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (state.destroyed || std::chrono::steady_clock::now() > deadline) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> guard(state.lock);
    EXPECT_TRUE(state.destroyed);
    EXPECT_EQ(state.reports, 3);
}

TEST(ReplayDevice, ResolutionAndRateComeFromTheKeysTheHeaderOrTheRecording) {
    struct Case {
        std::string uri;
        double cpi, hz;
    } cases[] = {
        {"replay:" + kMouse, 800, 125},            // header cpi, median 8 ms
        {"replay:" + kMouse + "?cpi=1600&hz=1000", 1600, 1000},
        {"replay:" + kPlain, 400, 100},            // no header: 400, median 10 ms
        {"replay:" + kRated, 400, 1000},           // the header's rate, not the median
        {"replay:" + kRated + "?hz=250", 400, 250},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(c.uri));
        EXPECT_EQ(device->getResolution(), c.cpi) << c.uri;
        EXPECT_EQ(device->getUpdateFrequency(), c.hz) << c.uri;
    }
    std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create("replay:" + kMouse));
    EXPECT_EQ(device->getProduct(), "Test Mouse");
    EXPECT_TRUE(device->isActive());  // no callback yet: nothing played
}

TEST(ReplayDevice, URIGivesBackTheFileAndKeys) {
    std::unique_ptr<ZevozozuDevice> device(
        ZevozozuDevice::create("replay:" + kMouse + "?speed=0&loop=1"));
    EXPECT_EQ(device->getURI().asString(), "replay:" + kMouse + "?speed=0&loop=1");
    const URI expanded = device->getURI(true);
    EXPECT_EQ(expanded.scheme, "replay");
    EXPECT_EQ(expanded.path, kMouse);
    // Read back as a device, the expanded URI describes the same one.
    std::unique_ptr<ZevozozuDevice> again(ZevozozuDevice::create(expanded.asString()));
    EXPECT_EQ(again->getURI(true).asString(), expanded.asString());
    EXPECT_EQ(again->getResolution(), 800);
    std::string times;
    EXPECT_TRUE(URI::getQueryArg(expanded.query, "times", &times));
    EXPECT_EQ(times, "now");
}

TEST(ReplayDevice, RefusesMissingFilesAndBadKeys) {
    const char* bad[] = {
        "replay:/nonexistent-dir/recording.yml", "replay:", "replay:FILE?speed=-1",
        "replay:FILE?times=later", "replay:FILE?cpi=0", "replay:FILE?hz=-5",
    };
    for (std::string uri : bad) {
        const std::size_t at = uri.find("FILE");
        if (at != std::string::npos) uri.replace(at, 4, kMouse);
        try {
            std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(uri));
            ADD_FAILURE() << uri << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("replay"), std::string::npos) << e.what();
        }
    }
    try {
        ZevozozuDevice::create("replay:/nonexistent-dir/recording.yml");
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/recording.yml"), std::string::npos);
    }
    EXPECT_THROW(ZevozozuDevice::create("replay:" + kRecordings), std::runtime_error);  // a dir
}

TEST(ReplayDevice, RefusesSpecialFilesWithoutReadingThem) {
    // A FIFO that no one writes to would block a reader for ever; a device never ends.
    const std::string fifo = ::testing::TempDir() + "replay-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        try {
            std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create("replay:" + path));
            ADD_FAILURE() << path << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "replay: " + path + ": not a regular file");
        }
    }
    unlink(fifo.c_str());
    try {
        ZevozozuDevice::create("replay:/nonexistent-dir/recording.yml");
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "replay: /nonexistent-dir/recording.yml: cannot open the file: No such file or "
                  "directory");
    }
}

// A recording around one evdev list, the events given as YAML lines.
std::string recordingWith(const std::string& events, const std::string& header = "") {
    return header + "version: 1\nndevices: 1\ndevices:\n- node: /dev/input/event1\n"
                    "  events:\n  - evdev:\n" + events;
}

TEST(RecordingReader, RefusesMalformedFilesNamingTheLine) {
    struct Case {
        std::string text;
        std::string message;  // expected in the error, after "replay: f.yml:"
    } cases[] = {
        {"version: 1\ndevices: [\n", "3: not YAML"},
        {"- a list\n", "1: the document is not a mapping"},
        {"version: 2\ndevices: []\n", "1: version 2 is not supported"},
        {"ndevices: 1\n", "1: no \"version\""},
        {"version: 1\n", "1: no \"devices\""},
        {"version: 1\ndevices: []\n", "2: \"devices\" holds 0 devices"},
        {"version: 1\ndevices:\n- node: a\n- node: b\n", "3: \"devices\" holds 2 devices"},
        {"version: 1\ndevices:\n- node: a\n", "3: the device has no \"events\""},
        {recordingWith("    - [0, 0, 2, 0]\n"), "7: an evdev event is not [sec, usec"},
        {recordingWith("    - [0, 0, 2, 0, 1]\n    - [0, 1000000, 2, 0, 1]\n"),
         "8: usec \"1000000\" is not an integer"},
        {recordingWith("    - [0, 0, 2, 0, 1x]\n"), "7: value \"1x\" is not an integer"},
        {recordingWith("    - [-1, 0, 2, 0, 1]\n"), "7: sec \"-1\""},
        // Beyond 2106: the time stamps would leave 64 bits of nanoseconds.
        {recordingWith("    - [4294967296, 0, 2, 0, 1]\n"), "7: sec \"4294967296\""},
        {recordingWith("    - [0, 0, 70000, 0, 1]\n"), "7: type \"70000\""},
        {recordingWith("    - 5\n"), "7: an evdev event is not a list"},
        {recordingWith("    - [0, 0, 0, 0, 0]\n", "# dararuduv-first-event: noon\n"),
         "1: first-event \"noon\" is not a time"},
        {recordingWith("    - [0, 0, 0, 0, 0]\n", "# dararuduv-first-event: 99999999999.000000\n"),
         "1: first-event \"99999999999.000000\" is not a time"},
        {recordingWith("    - [0, 0, 0, 0, 0]\n", "#\n# dararuduv-cpi: -4\n"),
         "2: cpi \"-4\" is not a count per inch"},
        {recordingWith("    - [0, 0, 0, 0, 0]\n", "# dararuduv-rate-hz: 0\n"),
         "1: rate-hz \"0\" is not a rate in hertz"},
    };
    for (const Case& c : cases) {
        try {
            detail::parseLinuxRecording(c.text, "f.yml");
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("replay: f.yml:" + c.message), std::string::npos)
                << "got: " << e.what() << "\nfor:\n" << c.text;
        }
    }
}

TEST(RecordingReader, ReadsEventsHeaderAndIgnoresUnknownKeys) {
    const detail::linuxRecording recording = detail::parseLinuxRecording(
        recordingWith("    - [1, 20, 2, 0, -7]\n    - [1, 20, 0, 0, 0]\n  - hid: {time: [1, 2]}\n",
                      "# dararuduv-first-event: 1700000000.000001 (2023-11-14 22:13:20.000001 UTC)\n"
                      "# dararuduv-cpi: 1200.5\n# dararuduv-uri: input:/dev/input/event1\n"
                      "# dararuduv-rate-hz: 125\n# dararuduv-rate-hz: 500\n") +
            "  quirks: [a]\nextra: {b: 1}\n",
        "f.yml");
    EXPECT_EQ(recording.node, "/dev/input/event1");
    EXPECT_EQ(recording.firstEventTime, 1700000000000001000LL);
    EXPECT_EQ(recording.cpi, 1200.5);
    EXPECT_EQ(recording.rateHz, 125);  // the first line of a key counts
    ASSERT_EQ(recording.events.size(), 2u);
    EXPECT_EQ(recording.events[0].timeUs, 1000020);
    EXPECT_EQ(recording.events[0].type, 2u);
    EXPECT_EQ(recording.events[0].value, -7);
}

TEST(RecordingReader, HeaderLinesCountWhereverTheyAreAndTheFirstOfAKeyWins) {
    // After the events, after a second document that is not read, with CRLF line ends: the file
    // is read as it streams past, all of it.
    const detail::linuxRecording recording = detail::parseLinuxRecording(
        recordingWith("    - [0, 5, 0, 0, 0]\r\n") + "# dararuduv-cpi: 900\r\n---\nother: [1\n"
                                                   "  # dararuduv-cpi: 1000\n"
                                                   "  # dararuduv-first-event: 12.000034\n",
        "f.yml");
    EXPECT_EQ(recording.cpi, 900);
    EXPECT_EQ(recording.firstEventTime, 12000034000LL);
    ASSERT_EQ(recording.events.size(), 1u);
    EXPECT_EQ(recording.events[0].timeUs, 5);
}

TEST(RecordingReader, AfterSynDroppedTheRecordedKeyEventsSetTheButtons) {
    // The press inside the dropped span is lost with its frame, yet holds the button afterwards:
    // there is no descriptor to ask, so the span's key events count.
    const std::vector<detail::linuxRecordedEvent> events = {
        {0, EV_REL, REL_X, 1},     {0, EV_SYN, SYN_REPORT, 0},   {10, EV_SYN, SYN_DROPPED, 0},
        {10, EV_KEY, BTN_LEFT, 1}, {10, EV_REL, REL_X, 9},       {10, EV_SYN, SYN_REPORT, 0},
        {20, EV_REL, REL_Y, 2},    {20, EV_SYN, SYN_REPORT, 0},
    };
    const std::vector<detail::linuxReplayFrame> frames = detail::decodeRecordedEvents(events);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].dx, 1);
    EXPECT_EQ(frames[0].buttons, 0);
    EXPECT_EQ(frames[1].timeUs, 20);
    EXPECT_EQ(frames[1].dy, 2);
    EXPECT_EQ(frames[1].buttons, 1);
}

}  // namespace
}  // namespace travik
