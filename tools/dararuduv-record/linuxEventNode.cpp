/*
 * Reads evdev nodes through their file descriptor and puts what it learns into the structures that
 * the recording is written from. A linuxEventNode keeps one descriptor for its whole life:
 * describe() queries the kernel by ioctl, and read() waits for events and converts them in batches
 * that need not end where a frame ends, so the caller joins the frames. Mouse nodes do not answer
 * those queries, so describeMouseNode() and reportFrame() build the same structures from what the
 * library reports. isEventNode() chooses between the two ways by the node's name.
 */
#include "linuxEventNode.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace travik {

namespace {

const char kEventNodePrefix[] = "event";

// The codes set in an EVIOCGBIT answer of bytes bytes.
std::vector<int> codesOf(const unsigned char* bits, std::size_t bytes, int limit) {
    std::vector<int> codes;
    // Code n is bit n % 8 of byte n / 8, so a first byte of 0x06 gives the codes 1 and 2. The scan
    // ends at the limit or at the last byte, whichever comes first.
    for (int code = 0; code < limit && static_cast<std::size_t>(code / 8) < bytes; ++code)
        if (bits[code / 8] & (1u << (code % 8))) codes.push_back(code);
    return codes;
}

// Takes the reason from errno, so it has to be called before another system call can change it.
std::string failure(const std::string& node, const char* what) {
    return "cannot read " + std::string(what) + " of " + node + ": " + std::strerror(errno);
}

std::int64_t microsecondsOf(const input_event& event) {
    // Widened before the multiplication, since seconds times a million does not fit in 32 bits.
    return static_cast<std::int64_t>(event.input_event_sec) * 1000000 + event.input_event_usec;
}

}  // namespace

linuxEventNode::linuxEventNode(const std::string& node) : node(node) {
    // O_NONBLOCK makes read() return instead of hanging when poll() woke it and nothing is left to
    // read. The event clock is not changed after opening, so the times follow evdev's default,
    // CLOCK_REALTIME.
    fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + node + ": " + std::strerror(errno));
}

linuxEventNode::~linuxEventNode() { close(fd); }

RecordedDevice linuxEventNode::describe() const {
    RecordedDevice device;
    device.node = node;
    char name[256] = {0};
    // Offering one byte less than the zeroed buffer keeps the last byte zero, so a name cut to fit
    // is still terminated.
    if (ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name) < 0)
        throw std::runtime_error(failure(node, "the name (EVIOCGNAME)"));
    device.name = name;
    input_id id{};
    if (ioctl(fd, EVIOCGID, &id) < 0) throw std::runtime_error(failure(node, "the id (EVIOCGID)"));
    device.id[0] = id.bustype;
    device.id[1] = id.vendor;
    device.id[2] = id.product;
    device.id[3] = id.version;

    unsigned char types[EV_MAX / 8 + 1] = {0};
    if (ioctl(fd, EVIOCGBIT(0, sizeof(types)), types) < 0)
        throw std::runtime_error(failure(node, "the event types (EVIOCGBIT)"));
    // Every evdev node delivers the synchronisation codes, which EVIOCGBIT(0) does not list
    // (its bits are the types).
    device.codes[EV_SYN] = {SYN_REPORT, SYN_CONFIG, SYN_MT_REPORT, SYN_DROPPED};
    for (const int type : codesOf(types, sizeof(types), EV_CNT)) {
        // Asking for type 0 would fetch the type bits again and replace the list set above with
        // them.
        if (type == EV_SYN) continue;
        // Sized for the keys, the type with the most codes, so that one buffer serves for every
        // type. The kernel returns how many bytes it filled, and only those are scanned.
        unsigned char bits[KEY_MAX / 8 + 1] = {0};
        const int length = ioctl(fd, EVIOCGBIT(type, sizeof(bits)), bits);
        if (length < 0) throw std::runtime_error(failure(node, "the event codes (EVIOCGBIT)"));
        device.codes[type] = codesOf(bits, static_cast<std::size_t>(length), KEY_CNT);
    }
    // Tested with count() first because operator[] would add an empty EV_ABS entry, and the
    // recording would then list a type the device lacks.
    for (const int axis : device.codes.count(EV_ABS) ? device.codes[EV_ABS] : std::vector<int>()) {
        input_absinfo info{};
        if (ioctl(fd, EVIOCGABS(axis), &info) < 0)
            throw std::runtime_error(failure(node, "an axis (EVIOCGABS)"));
        device.absinfo[axis] = {info.minimum, info.maximum, info.fuzz, info.flat, info.resolution};
    }
    unsigned char properties[INPUT_PROP_MAX / 8 + 1] = {0};
    const int length = ioctl(fd, EVIOCGPROP(sizeof(properties)), properties);
    // Kernels before 2.6.38 have no properties: none then.
    if (length > 0)
        device.properties = codesOf(properties, static_cast<std::size_t>(length), INPUT_PROP_CNT);
    return device;
}

// Appends to events and leaves what is there in place. A timeout or an interrupting signal adds
// nothing and returns normally, so the caller can check its stop flag; other failures throw.
void linuxEventNode::read(int timeoutMilliseconds, std::vector<RecordedEvent>& events) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, timeoutMilliseconds);
    if (ready < 0 && errno != EINTR)
        throw std::runtime_error("cannot wait for " + node + ": " + std::strerror(errno));
    if (ready <= 0) return;
    if (waiting.revents & (POLLERR | POLLHUP | POLLNVAL))
        throw std::runtime_error(node + " is gone (the device was removed)");
    input_event records[64];
    // Takes up to 64 events per call; more than that stay queued in the kernel for the next one.
    // evdev hands out whole records, so the division below leaves no remainder.
    const ssize_t got = ::read(fd, records, sizeof(records));
    if (got < 0) {
        if (errno == EAGAIN || errno == EINTR) return;
        throw std::runtime_error("cannot read " + node + ": " + std::strerror(errno));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i)
        events.push_back(RecordedEvent{microsecondsOf(records[i]), records[i].type,
                                       records[i].code, records[i].value});
}

bool isEventNode(const std::string& node) {
    // Only the last part of the path counts: /dev/input/event5 is an event node, /dev/input/mouse0
    // and /dev/input/mice are not.
    const std::size_t slash = node.rfind('/');
    const std::string base = slash == std::string::npos ? node : node.substr(slash + 1);
    return base.compare(0, sizeof(kEventNodePrefix) - 1, kEventNodePrefix) == 0;
}

namespace {

// The library's button bits and their key codes.
const struct {
    int bit;
    int code;
} kButtons[] = {{1, BTN_LEFT}, {2, BTN_RIGHT}, {4, BTN_MIDDLE}, {8, BTN_SIDE}, {16, BTN_EXTRA}};

}  // namespace

RecordedDevice describeMouseNode(const std::string& node, const std::string& name, int vendorID,
                                 int productID, int buttonCount) {
    RecordedDevice device;
    device.node = node;
    device.name = name;
    // The bus type and version keep their zeros, as the caller has only vendor and product to
    // give.
    device.id[1] = static_cast<std::uint16_t>(vendorID);
    device.id[2] = static_cast<std::uint16_t>(productID);
    device.codes[EV_SYN] = {SYN_REPORT, SYN_CONFIG, SYN_MT_REPORT, SYN_DROPPED};
    // Relies on the table's order: a count of 3 lists left, right and middle. The bound of 5 is
    // the table's length.
    for (int i = 0; i < buttonCount && i < 5; ++i) device.codes[EV_KEY].push_back(kButtons[i].code);
    device.codes[EV_REL] = {REL_X, REL_Y};
    return device;
}

std::vector<RecordedEvent> reportFrame(std::int64_t timeMicroseconds, int dx, int dy,
                                       int buttonsBefore, int buttonsAfter) {
    std::vector<RecordedEvent> frame;
    for (const auto& button : kButtons) {
        // The exclusive or leaves the bits that changed: from 1 to 3 only bit 2 differs, giving
        // BTN_RIGHT with value 1, and from 3 to 2 it gives BTN_LEFT with value 0.
        if ((buttonsBefore ^ buttonsAfter) & button.bit)
            frame.push_back(RecordedEvent{timeMicroseconds, EV_KEY,
                                          static_cast<std::uint16_t>(button.code),
                                          (buttonsAfter & button.bit) ? 1 : 0});
    }
    if (dx) frame.push_back(RecordedEvent{timeMicroseconds, EV_REL, REL_X, dx});
    if (dy) frame.push_back(RecordedEvent{timeMicroseconds, EV_REL, REL_Y, dy});
    // Added even when nothing moved or changed, so each report yields one complete frame, all of
    // it with the same time.
    frame.push_back(RecordedEvent{timeMicroseconds, EV_SYN, SYN_REPORT, 0});
    return frame;
}

}  // namespace travik
