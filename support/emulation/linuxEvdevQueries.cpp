/*
 * Answers the evdev ioctls on a fixture's event nodes from the attributes recorded in the fixture.
 * attach gives each event node its own handler, with a description that describe reads from
 * sysfs-style attributes and bitmap turns into bytes. When a client issues an ioctl, onIoctl picks
 * the reply by request number and sends it through answer or answerBits, or passes the request on.
 * The description belongs to the signal connection and is not changed after attach, so queries
 * share no other state.
 */
#include "linuxEvdevQueries.h"

#include <errno.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "linuxFixture.h"

namespace travik {
namespace emulation {

namespace {

const char kEventNodePrefix[] = "/dev/input/event";

// The attribute of each event type's capabilities, and the number of its codes (the kernel's
// *_CNT): EVIOCGBIT answers with at most that many bits, rounded up to whole longs.
struct TypeBits {
    int type;
    const char* attribute;
    int codes;
};
// Type 0 stands for the query that asks which event types exist, since EVIOCGBIT(0) does not ask
// for the codes of EV_SYN. A type without a row here, such as EV_REP, gets EINVAL in onIoctl.
const TypeBits kTypes[] = {
    {0, "capabilities/ev", EV_CNT},      {EV_KEY, "capabilities/key", KEY_CNT},
    {EV_REL, "capabilities/rel", REL_CNT}, {EV_ABS, "capabilities/abs", ABS_CNT},
    {EV_MSC, "capabilities/msc", MSC_CNT}, {EV_SW, "capabilities/sw", SW_CNT},
    {EV_LED, "capabilities/led", LED_CNT}, {EV_SND, "capabilities/snd", SND_CNT},
    {EV_FF, "capabilities/ff", FF_CNT},
};

std::size_t bytesOfCodes(int codes) {
    const std::size_t longBits = 8 * sizeof(long);
    // With 8-byte longs, the 16 codes of EV_REL take (16 + 63) / 64 = 1 long, so 8 bytes.
    return (codes + longBits - 1) / longBits * sizeof(long);
}

// Whether the whole text is a hexadecimal number that fits an unsigned long.
bool readHex(const std::string& text, unsigned long& value) {
    std::size_t used = 0;
    try {
        // stoul throws when there are no digits or the number is too big, and stops quietly at the
        // first character that does not fit: "12g" leaves used at 2, which the length check then
        // rejects.
        value = std::stoul(text, &used, 16);
    } catch (const std::exception&) {
        return false;
    }
    return !text.empty() && used == text.size();
}

std::uint16_t hexWord(const std::string& text, const std::string& what) {
    unsigned long value = 0;
    if (!readHex(text, value) || value > 0xffff)
        throw std::invalid_argument(what + " is not a 16-bit hexadecimal number: \"" + text + "\"");
    return static_cast<std::uint16_t>(value);
}

// Writes the answer into the caller's buffer (size bytes, the rest zero) and completes the
// request with result.
void answer(UMockdevIoctlClient* client, const std::uint8_t* bytes, std::size_t count,
            std::size_t size, long result) {
    GError* error = nullptr;
    // Maps the caller's buffer, whose address is the ioctl's argument. If that fails the client
    // gets EFAULT, as the kernel answers for a bad pointer.
    UMockdevIoctlData* target =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error);
    if (!target) {
        if (error) g_error_free(error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    std::vector<std::uint8_t> buffer(size, 0);
    // A type without codes has no bytes (and bytes may be null): nothing to copy.
    if (count > 0 && size > 0) std::memcpy(buffer.data(), bytes, std::min(count, size));
    // The data must be in the caller's buffer before the request completes, because completing it
    // lets the client's ioctl return.
    umockdev_ioctl_data_update(target, 0, buffer.data(), static_cast<gint>(size));
    umockdev_ioctl_client_complete(client, result, 0);
}

// A bitmap query: as many bytes as the caller asked for and the type has.
void answerBits(UMockdevIoctlClient* client, const std::vector<std::uint8_t>& bits, int codes,
                std::size_t size) {
    // The result is the length of the bitmap, not of the recorded bits: a 64-byte buffer for
    // EV_REL gets 8 even if the fixture lists fewer bytes, and the remainder reads as zero.
    const std::size_t length = std::min(size, bytesOfCodes(codes));
    answer(client, bits.data(), std::min(bits.size(), length), size, static_cast<long>(length));
}

// Every branch completes the request exactly once and returns TRUE, which tells umockdev that the
// ioctl has been handled.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    const EvdevDescription& description = *static_cast<const EvdevDescription*>(data);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    // The size of the caller's buffer is encoded in the request itself. Queries of variable length
    // are therefore matched by number alone, while those of fixed size compare the whole request.
    const std::size_t size = _IOC_SIZE(request);
    const unsigned number = _IOC_NR(request);
    const bool query = _IOC_TYPE(request) == 'E' && _IOC_DIR(request) == _IOC_READ;
    if (query && request == EVIOCGVERSION) {
        const int version = EV_VERSION;
        answer(client, reinterpret_cast<const std::uint8_t*>(&version), sizeof(version), size, 0);
        return TRUE;
    }
    if (query && request == EVIOCGID) {
        // The order of id is that of input_id: bustype, vendor, product, version, as describe
        // fills it.
        input_id id{description.id[0], description.id[1], description.id[2], description.id[3]};
        answer(client, reinterpret_cast<const std::uint8_t*>(&id), sizeof(id), size, 0);
        return TRUE;
    }
    if (query && number == _IOC_NR(EVIOCGNAME(0))) {
        // The name with its terminating zero, cut to the buffer; the kernel returns the bytes
        // copied.
        const std::size_t length = std::min(size, description.name.size() + 1);
        // "Mouse" needs 6 bytes with its zero. A 4-byte buffer receives "Mous" without a
        // terminator, and the result is 4.
        answer(client, reinterpret_cast<const std::uint8_t*>(description.name.c_str()),
               length, size, static_cast<long>(length));
        return TRUE;
    }
    if (query && (number == _IOC_NR(EVIOCGPHYS(0)) || number == _IOC_NR(EVIOCGUNIQ(0)))) {
        // Emulated devices have no physical path or unique identifier: the kernel's answer for
        // a device without one.
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return TRUE;
    }
    if (query && (number == _IOC_NR(EVIOCGKEY(0)) || number == _IOC_NR(EVIOCGLED(0)) ||
                  number == _IOC_NR(EVIOCGSW(0)))) {
        // The state of a device at rest: no key held, no light on, no switch set.
        const int codes = number == _IOC_NR(EVIOCGKEY(0))   ? KEY_CNT
                          : number == _IOC_NR(EVIOCGLED(0)) ? LED_CNT
                                                            : SW_CNT;
        // An empty bitmap still yields the full length, with all bits clear.
        answerBits(client, std::vector<std::uint8_t>(), codes, size);
        return TRUE;
    }
    if (query && number == _IOC_NR(EVIOCGPROP(0))) {
        answerBits(client, description.properties, INPUT_PROP_CNT, size);
        return TRUE;
    }
    if (query && number >= _IOC_NR(EVIOCGBIT(0, 0)) && number <= _IOC_NR(EVIOCGBIT(EV_MAX, 0))) {
        // The event type is added to the base number of the request, so the offset from
        // EVIOCGBIT(0, 0) gives it back: 2 is EV_REL.
        const int type = static_cast<int>(number - _IOC_NR(EVIOCGBIT(0, 0)));
        const auto found = description.bits.find(type);
        int codes = 0;
        for (const TypeBits& known : kTypes)
            if (known.type == type) codes = known.codes;
        // This separates a type the table does not know, which is an error, from a known type the
        // fixture lacks, which is answered with zeros.
        if (codes == 0) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
        } else {
            static const std::vector<std::uint8_t> none;
            answerBits(client, found == description.bits.end() ? none : found->second, codes,
                       size);
        }
        return TRUE;
    }
    // Anything else reaches the node as before.
    int error = 0;
    GError* failure = nullptr;
    // The outcome and errno of the real call are handed to the client unchanged. EVIOCGABS, for
    // one, takes this path, as its numbers lie above the EVIOCGBIT range.
    const int result = umockdev_ioctl_client_execute(client, &error, &failure);
    if (failure) g_error_free(failure);
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

// GLib calls this when the signal connection goes away, which ties the life of the description to
// that of its handler.
void forget(gpointer data, GClosure*) { delete static_cast<EvdevDescription*>(data); }

}  // namespace

std::vector<std::uint8_t> linuxEvdevQueries::bitmap(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    std::vector<std::uint8_t> bytes;
    // The text puts the most significant word first, while the ioctl's bitmap starts with bit 0,
    // so the words are taken from the end. With 8-byte longs "1 3" gives 03 and seven zero bytes,
    // then 01 and seven zero bytes: bits 0, 1 and 64. Empty text gives an empty bitmap.
    for (auto each = words.rbegin(); each != words.rend(); ++each) {
        unsigned long value = 0;
        if (!readHex(*each, value))
            throw std::invalid_argument("bitmap \"" + text + "\": \"" + *each +
                                        "\" is not a hexadecimal word");
        // Lowest byte first, the way a little-endian machine holds a long in memory.
        for (std::size_t i = 0; i < sizeof(long); ++i) bytes.push_back((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

EvdevDescription linuxEvdevQueries::describe(const linuxFixture& fixture, const std::string& node) {
    const std::string nodePath = fixture.syspathOf(node);
    // Dropping the last path component leads from the event node's device to its parent, which
    // carries the name, the ids and the capabilities.
    const std::string inputPath = nodePath.substr(0, nodePath.rfind('/'));
    const std::map<std::string, std::string> attributes =
        fixture.entriesOf(inputPath, 'A');
    auto attribute = [&](const char* name) {
        const auto found = attributes.find(name);
        return found == attributes.end() ? std::string() : found->second;
    };
    EvdevDescription description;
    description.name = attribute("name");
    try {
        const char* ids[] = {"id/bustype", "id/vendor", "id/product", "id/version"};
        for (int i = 0; i < 4; ++i) {
            const std::string text = attribute(ids[i]);
            // A missing id becomes 0; one that is present but malformed throws.
            description.id[i] = text.empty() ? 0 : hexWord(text, ids[i]);
        }
        for (const TypeBits& type : kTypes) {
            const std::string text = attribute(type.attribute);
            // Types without an attribute get no entry, which onIoctl later reports as an empty
            // bitmap.
            if (!text.empty()) description.bits[type.type] = bitmap(text);
        }
        description.properties = bitmap(attribute("properties"));
    } catch (const std::invalid_argument& error) {
        // The parse error is rethrown with the fixture and node, which the helpers that found it
        // do not know.
        throw std::runtime_error("linuxEvdevQueries: fixture " + fixture.name() + ", " + node +
                                 ": " + error.what());
    }
    return description;
}

void linuxEvdevQueries::attach(UMockdevTestbed* testbed, const linuxFixture& fixture) {
    for (const std::string& node : fixture.nodes()) {
        // The - 1 leaves out the terminating zero of the prefix, so any event number matches.
        // Other nodes of the fixture get no handler.
        if (node.compare(0, sizeof(kEventNodePrefix) - 1, kEventNodePrefix) != 0) continue;
        UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
        // The description is a heap copy because onIoctl uses it long after this call returns;
        // forget deletes it. It is connected before the handler is attached, so no query can
        // arrive unanswered.
        g_signal_connect_data(handler, "handle-ioctl", G_CALLBACK(onIoctl),
                              new EvdevDescription(describe(fixture, node)), forget,
                              static_cast<GConnectFlags>(0));
        GError* error = nullptr;
        const gboolean attached = umockdev_testbed_attach_ioctl(testbed, node.c_str(), handler, &error);
        // The testbed holds the handler from now on.
        g_object_unref(handler);
        if (!attached) {
            // The message is copied before the GError that owns it is freed.
            const std::string message = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            throw std::runtime_error("linuxEvdevQueries: cannot answer the queries of " + node +
                                     " (fixture " + fixture.name() + "): " + message);
        }
    }
}

}  // namespace emulation
}  // namespace travik
