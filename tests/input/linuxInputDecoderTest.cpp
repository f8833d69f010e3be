// The decoders of the Linux readers (evdev records, PS/2 packets) and the
// rate given by a USB endpoint's polling interval: pure functions of bytes and
// attributes, tested without any device.

#include <gtest/gtest.h>
#include <linux/input.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "linuxEvdevFrames.h"
#include "travik/input/linuxEvdevDecoderPrivate.h"
#include "travik/input/linuxPS2DecoderPrivate.h"
#include "travik/input/linuxUdevPrivate.h"

namespace travik {
namespace detail {

// Found by argument-dependent lookup, so beside the type.
bool operator==(const linuxMotionFrame& a, const linuxMotionFrame& b) {
    // Leaves out kernelTime, so the expected frames below need no time stamp. Tests of the time
    // must read that field themselves.
    return a.dx == b.dx && a.dy == b.dy && a.buttons == b.buttons;
}

// Lets GoogleTest print the frames of a failed comparison. It shows the same three fields that the
// comparison looks at.
std::ostream& operator<<(std::ostream& out, const linuxMotionFrame& frame) {
    return out << "{" << frame.dx << ", " << frame.dy << ", " << frame.buttons << "}";
}

namespace {

using Event = emulation::EvdevEvent;
using emulation::linuxEvdevFrames;

const Event kSyn = linuxEvdevFrames::syn();
Event relX(int counts) { return linuxEvdevFrames::relX(counts); }
Event relY(int counts) { return linuxEvdevFrames::relY(counts); }

// Records with a time stamp (microseconds), which decides no frame's content.
std::vector<unsigned char> bytesOf(std::initializer_list<Event> events) {
    // One fixed stamp serves for all the events, since the frames are compared without their time.
    return linuxEvdevFrames::bytes(events, 12345);
}

// The kernel sends this when a reader was too slow and events were lost. What follows, up to the
// next SYN_REPORT, is an incomplete report.
const Event kDropped{EV_SYN, SYN_DROPPED, 0};

// The value is 1 for a press, 0 for a release and 2 for autorepeat, as the kernel defines them.
Event key(unsigned short code, int value) { return Event{EV_KEY, code, value}; }

// A device's answer to EVIOCGKEY in these tests.
struct KeyAnswer {
    // When false, the query fails and the decoder has to rely on the key events it saw itself.
    bool succeeds;
    int buttons;
    int calls = 0;
};

// The key query handed to decode(), with a KeyAnswer as its context. On failure it leaves *buttons
// unwritten, so the decoder must not use the value then.
bool answer(void* context, int* buttons) {
    KeyAnswer* keys = static_cast<KeyAnswer*>(context);
    ++keys->calls;
    if (keys->succeeds) *buttons = keys->buttons;
    return keys->succeeds;
}

struct EvdevCase {
    const char* what;
    std::vector<unsigned char> bytes;
    std::vector<linuxMotionFrame> frames;
};

TEST(linuxEvdevDecoderTest, OneFramePerSynReport) {
    // Button bits add up and are cleared one by one. In the side and extra case, 8 is held, extra
    // makes it 24, and the release of side in the same report leaves 16.
    const std::vector<EvdevCase> cases = {
        {"a later event of an axis replaces the earlier one", bytesOf({relX(3), relX(5), kSyn}),
         {{5, 0, 0}}},
        {"two frames of one read stay two frames",
         bytesOf({relX(3), relY(-2), kSyn, relX(1), kSyn}), {{3, -2, 0}, {1, 0, 0}}},
        {"a press alone is a frame without motion", bytesOf({key(BTN_LEFT, 1), kSyn}),
         {{0, 0, 1}}},
        {"the button state lasts until the release",
         bytesOf({key(BTN_RIGHT, 1), kSyn, relX(2), kSyn, key(BTN_RIGHT, 0), kSyn}),
         {{0, 0, 2}, {2, 0, 2}, {0, 0, 0}}},
        {"middle, and autorepeat keeps a button held",
         bytesOf({key(BTN_MIDDLE, 1), key(BTN_MIDDLE, 2), kSyn}), {{0, 0, 4}}},
        {"side and extra are 8 and 16 (a device takes them only with buttons=5)",
         bytesOf({key(BTN_SIDE, 1), kSyn, key(BTN_EXTRA, 1), key(BTN_SIDE, 0), kSyn}),
         {{0, 0, 8}, {0, 0, 16}}},
        {"other codes and types are ignored",
         bytesOf({Event{EV_REL, REL_WHEEL, 1}, key(KEY_A, 1), Event{EV_MSC, MSC_SCAN, 9}, kSyn}),
         {{0, 0, 0}}},
        {"a lone synchronisation is a frame", bytesOf({kSyn}), {{0, 0, 0}}},
        {"events without a synchronisation wait for it", bytesOf({relX(7)}), {}},
        {"motion after SYN_DROPPED up to the next SYN_REPORT is discarded",
         bytesOf({relX(1), kDropped, relX(50), relY(50), kSyn, relX(2), kSyn}), {{2, 0, 0}}},
    };
    // Each case gets a new decoder, because held buttons and unfinished reports carry over from
    // one call to the next.
    for (const EvdevCase& c : cases) {
        linuxEvdevDecoder decoder;
        std::vector<linuxMotionFrame> frames;
        // The null arguments stand for the key query and its context. One case contains
        // SYN_DROPPED, so the decoder must also manage without a query.
        decoder.decode(c.bytes.data(), c.bytes.size(), frames, nullptr, nullptr);
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

TEST(linuxEvdevDecoderTest, AFrameCarriesTheTimeOfItsSynReport) {
    // The kernel stamps a frame's events alike; where they differ, the SYN_REPORT's time is
    // the frame's. Seconds and microseconds both count.
    std::vector<unsigned char> bytes;
    // The first two pieces make one frame whose motion and SYN_REPORT have different stamps. The
    // stamps are given in microseconds, while kernelTime is in nanoseconds.
    for (const auto& piece : {linuxEvdevFrames::bytes({relX(3)}, 1000000),
                              linuxEvdevFrames::bytes({kSyn}, 2000001),
                              linuxEvdevFrames::bytes({relY(1), kSyn}, 1700000000999999),
                              linuxEvdevFrames::bytes({kDropped, relX(9), kSyn}, 3000000),
                              linuxEvdevFrames::bytes({relX(4), kSyn}, 3000250)}) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    linuxEvdevDecoder decoder;
    std::vector<linuxMotionFrame> frames;
    decoder.decode(bytes.data(), bytes.size(), frames, nullptr, nullptr);
    // Four SYN_REPORTs give three frames, because the one at 3000000 only ends the dropped span.
    ASSERT_EQ(frames.size(), 3u);
    // The frame takes the 2000001 microseconds of its SYN_REPORT, times 1000, and not the 1000000
    // of its motion.
    EXPECT_EQ(frames[0].kernelTime, 2000001000);
    EXPECT_EQ(frames[1].kernelTime, 1700000000999999000);
    EXPECT_EQ(frames[2].kernelTime, 3000250000) << "after a dropped span, the next frame's own";
    EXPECT_EQ(frames[2].dx, 4);

    // Stamps that no kernel writes (negative microseconds, seconds beyond a TimeStamp) give
    // no time rather than an overflowed one.
    const std::vector<unsigned char> forged = linuxEvdevFrames::bytes(
        {{-1, {relX(1), kSyn}}, {INT64_MAX, {relX(2), kSyn}}, {-1000000, {relX(3), kSyn}}});
    // decode() appends to the vector, so the earlier frames must go before the indices below can
    // start at 0 again.
    frames.clear();
    decoder.decode(forged.data(), forged.size(), frames, nullptr, nullptr);
    ASSERT_EQ(frames.size(), 3u);
    // A stamp of -1 is zero seconds and -1 microsecond, which is no valid time. The -1000000 of
    // the third frame is a whole second with no microseconds left, so it is kept.
    EXPECT_EQ(frames[0].kernelTime, TimeStamp::undef);
    // INT64_MAX microseconds are about 9.2e12 seconds, a thousand times more than 64 bits can hold
    // in nanoseconds.
    EXPECT_EQ(frames[1].kernelTime, TimeStamp::undef);
    EXPECT_EQ(frames[2].kernelTime, -TimeStamp::one_second) << "before the epoch, but valid";

    // PS/2 packets carry no time.
    linuxPS2Decoder packets;
    std::vector<linuxMotionFrame> packetFrames;
    // A plain packet: 0x08 is the bit set in the first byte of a PS/2 packet, with no button down,
    // followed by one count on each axis.
    const unsigned char packet[] = {0x08, 1, 1};
    packets.decode(packet, sizeof(packet), packetFrames);
    ASSERT_EQ(packetFrames.size(), 1u);
    EXPECT_EQ(packetFrames[0].kernelTime, TimeStamp::undef);
}

TEST(linuxEvdevDecoderTest, EventsSplitAcrossReadsAreCompletedNotGuessed) {
    const std::vector<unsigned char> bytes =
        bytesOf({relX(3), relY(4), kSyn, key(BTN_LEFT, 1), relX(-6), kSyn});
    const std::vector<linuxMotionFrame> expected = {{3, 4, 0}, {-6, 0, 1}};
    // Every cut, including inside an event and after a partial event's first
    // byte, gives the same frames as the whole.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        // The decoder must be the same for both halves, as it keeps the partial event between
        // them, but new for each cut.
        linuxEvdevDecoder decoder;
        std::vector<linuxMotionFrame> frames;
        decoder.decode(bytes.data(), cut, frames, nullptr, nullptr);
        decoder.decode(bytes.data() + cut, bytes.size() - cut, frames, nullptr, nullptr);
        EXPECT_EQ(frames, expected) << "cut at byte " << cut;
    }
    // One byte per read.
    linuxEvdevDecoder decoder;
    std::vector<linuxMotionFrame> frames;
    // Here an event is spread over as many reads as it has bytes, so the kept part has to grow
    // across many calls and not just two.
    for (unsigned char byte : bytes) decoder.decode(&byte, 1, frames, nullptr, nullptr);
    EXPECT_EQ(frames, expected);
}

// A left button is pressed before the span, so buttonsAfter tells whether that press survived it.
struct DroppedCase {
    const char* what;
    KeyAnswer device;
    std::vector<unsigned char> span;  // from SYN_DROPPED to the SYN_REPORT that ends it
    int buttonsAfter;
};

TEST(linuxEvdevDecoderTest, SynDroppedReadsTheButtonsBack) {
    // Without an answer, key events inside the span still count although its motion doesn't. In
    // the last case the held left button (1) and the right button pressed in the span (2) give 3.
    const std::vector<DroppedCase> cases = {
        {"the answer releases a button whose release was lost", {true, 0},
         bytesOf({kDropped, relX(9), kSyn}), 0},
        {"the answer wins over the span's key events", {true, 1},
         bytesOf({kDropped, key(BTN_LEFT, 0), kSyn}), 1},
        {"without an answer the span's release counts", {false, 0},
         bytesOf({kDropped, key(BTN_LEFT, 0), relX(9), kSyn}), 0},
        {"without an answer and without key events the state stays", {false, 0},
         bytesOf({kDropped, relX(9), kSyn}), 1},
        {"a second SYN_DROPPED inside the span keeps discarding", {false, 0},
         bytesOf({kDropped, key(BTN_RIGHT, 1), kDropped, kSyn}), 3},
    };
    // A copy is taken because answer() counts its calls in the case's own KeyAnswer.
    for (DroppedCase c : cases) {
        linuxEvdevDecoder decoder;
        std::vector<linuxMotionFrame> frames;
        const std::vector<unsigned char> pressed = bytesOf({key(BTN_LEFT, 1), kSyn});
        decoder.decode(pressed.data(), pressed.size(), frames, answer, &c.device);
        decoder.decode(c.span.data(), c.span.size(), frames, answer, &c.device);
        const std::vector<unsigned char> after = bytesOf({relX(2), kSyn});
        decoder.decode(after.data(), after.size(), frames, answer, &c.device);
        // The span adds no frame of its own, so the next report follows the first press directly.
        // Its dx is 2: the 9 counts moved inside the span are not added.
        const std::vector<linuxMotionFrame> expected = {{0, 0, 1}, {2, 0, c.buttonsAfter}};
        EXPECT_EQ(frames, expected) << c.what;
        // The query runs once for the span, even when a second SYN_DROPPED falls inside it, and
        // not for the ordinary reports around it.
        EXPECT_EQ(c.device.calls, 1) << c.what << ": one query per span";
    }
}

TEST(linuxPS2DecoderTest, OneFramePerPacketWithDyGrowingDownwards) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<linuxMotionFrame> frames;
    };
    // Each movement byte is read as a signed number and dy is then negated: 0xfb is -5, and 0xfe
    // is -2, which becomes 2. The sign comes from the byte itself, as 0x80 gives -128 even where
    // the first byte has no sign bits. Negating that gives 128, so dy needs more than a signed
    // byte.
    const std::vector<Case> cases = {
        {"upward motion in the packet is negative dy", {0x08, 5, 3}, {{5, -3, 0}}},
        {"signed 8-bit counts", {0x08 | 0x10 | 0x20, 0xfb, 0xfe}, {{-5, 2, 0}}},
        {"buttons are the low three bits", {0x08 | 0x07, 0, 0}, {{0, 0, 7}}},
        {"the extremes", {0x08, 0x80, 0x80, 0x08, 0x7f, 0x7f}, {{-128, 128, 0}, {127, -127, 0}}},
        {"eight packets of one read are eight frames",
         {9, 1, 0, 9, 1, 0, 9, 1, 0, 9, 1, 0, 9, 1, 0, 9, 1, 0, 9, 1, 0, 9, 1, 0},
         std::vector<linuxMotionFrame>(8, linuxMotionFrame{1, 0, 1})},
        {"a trailing partial packet waits", {0x08, 1, 1, 0x09}, {{1, -1, 0}}},
    };
    for (const Case& c : cases) {
        // A new decoder per case, or the partial packet of one case would be completed by the next
        // one's bytes.
        linuxPS2Decoder decoder;
        std::vector<linuxMotionFrame> frames;
        decoder.decode(c.bytes.data(), c.bytes.size(), frames);
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

TEST(linuxPS2DecoderTest, PacketsSplitAcrossReadsAreCompleted) {
    // Three packets with different buttons and signs, so a decoder that lost its place would give
    // visibly wrong frames. The first, 0x09 4 0xff, is button 1 with dx 4 and dy 1.
    const std::vector<unsigned char> bytes = {0x09, 4, 0xff, 0x0a, 0xfc, 2, 0x08, 0, 0};
    const std::vector<linuxMotionFrame> expected = {{4, 1, 1}, {-4, -2, 2}, {0, 0, 0}};
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        // Two cuts make three reads, so a single packet can arrive one byte at a time. Starting at
        // cut lets the middle read be empty.
        for (std::size_t second = cut; second <= bytes.size(); ++second) {
            linuxPS2Decoder decoder;
            std::vector<linuxMotionFrame> frames;
            decoder.decode(bytes.data(), cut, frames);
            decoder.decode(bytes.data() + cut, second - cut, frames);
            decoder.decode(bytes.data() + second, bytes.size() - second, frames);
            EXPECT_EQ(frames, expected) << "cuts at " << cut << " and " << second;
        }
    }
}

TEST(linuxEndpointFrequencyTest, IntervalsCountFramesOrMicroFramesBySpeed) {
    struct Case {
        const char* bInterval;  // as sysfs writes it: two hexadecimal digits
        const char* speed;      // nullptr: the device has no "speed"
        // The expected rate, or -1 where the attributes give none.
        double hz;
    };
    // Up to full speed the rate is 1000 / b: "0a" is 10 and gives 100 Hz. From high speed on it is
    // 8000 / 2^(b-1): "04" gives 8000 / 8 = 1000 Hz, and "10", which is 16, gives 8000 / 32768.
    // The same interval can therefore be valid on one bus and not on another: "11" is 17 frames at
    // speed 12, but beyond the exponent limit at 480.
    const Case cases[] = {
        {"0a", "12", 100},                        // full speed: milliseconds
        {"08", "12", 125},   {"01", "12", 1000},  // low speed likewise
        {"0a", "1.5", 100},  {"ff", "1.5", 1000.0 / 255},
        {"0a", nullptr, 100},                     // speed unknown: milliseconds
        {"01", "480", 8000},                      // high speed: 2^(b-1) micro-frames of 125 us
        {"04", "480", 1000}, {"08", "480", 62.5}, {"01", "5000", 8000},  // and faster buses
        {"04", "5000", 1000}, {"02", "10000", 4000}, {"01", "20000", 8000},
        {"0A", "12", 100},                        // upper-case digits read alike
        {"10", "12", 62.5},                       // hexadecimal, not decimal: 16 frames
        // The edges of the ranges: frames 1 to 255, micro-frame exponents 1 to 16.
        {"00", "12", -1},    {"11", "12", 1000.0 / 17},  {"ff", "12", 1000.0 / 255},
        {"100", "12", -1},   {"00", "480", -1},   {"10", "480", 8000.0 / 32768},
        {"11", "480", -1},   {"ff", "480", -1},   {"10", "20000", 8000.0 / 32768},
        {"11", "20000", -1}, {"00", nullptr, -1}, {"100", nullptr, -1},
        // Forged intervals: huge, signed, not hexadecimal, not a number at all.
        {"80000000", "480", -1}, {"80000000", "12", -1}, {"ffffffffffffffffffffffff", "12", -1},
        {"-1", "12", -1},    {"0x0a", "12", -1},  {" 0a", "12", -1},  {"0a ", "12", -1},
        {"1.5", "12", -1},   {"zz", "12", -1},    {"", "12", -1},     {nullptr, "12", -1},
        // Speeds USB does not define: no rate, whatever the interval.
        {"0a", "nan", -1},   {"0a", "", -1},      {"0a", "0", -1},    {"01", "480.0", -1},
        {"0a", "12abc", -1}, {"01", "480 ", -1},  {"01", "53.3-480", -1},
        {"0a", "unknown", -1}, {"0a", "inf", -1}, {"0a", "-12", -1},  {"0a", "1.5e0", -1},
        {"01", "99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        // Rates such as 1000 / 255 have no exact binary form, hence the comparison with a small
        // tolerance. Null attributes are printed as "(none)", since a null C string must not be
        // streamed.
        EXPECT_DOUBLE_EQ(endpointFrequencyHz(c.bInterval, c.speed), c.hz)
            << "bInterval \"" << (c.bInterval ? c.bInterval : "(none)") << "\" at speed \""
            << (c.speed ? c.speed : "(none)") << "\"";
    }
}

}  // namespace
}  // namespace detail
}  // namespace travik
