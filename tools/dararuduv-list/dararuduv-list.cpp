// dararuduv-list: lists the attached zevozozu devices, optionally following their arrival and
// removal, for people or (--json) for scripts.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ToolCommandLine.h"
#include "ToolOutput.h"
#include "travik/travik.h"

namespace {

using travik::ToolCommandLine;
using travik::ZevozozuDeviceDescriptor;

// The texts and options that ToolCommandLine works from. main asks for the options by the names
// given here, so a renamed option must change in both places.
ToolCommandLine::Manual manual() {
    ToolCommandLine::Manual m;
    m.name = "dararuduv-list";
    m.summary = "list the attached zevozozu devices";
    m.synopsis = "[OPTION]...";
    m.description =
        "Lists the mice and touchpads that the library finds attached, one per line: the URI\n"
        "that names the device (give it to --device of the other tools, or to\n"
        "ZevozozuDevice::create), the vendor and product identifiers in hexadecimal, the\n"
        "update frequency that a system device bound to it reports, and the vendor and\n"
        "product names. A rate marked \"assumed\" is the library's value for a device that\n"
        "does not tell its own (125 Hz): transfer functions then work with it until the rate\n"
        "is estimated from the reports.\n"
        "\n"
        "Devices are found in the background when the library starts; the list is written\n"
        "once no new device has turned up for a moment after --wait milliseconds.\n"
        "\n"
        "A device whose node the library found but cannot open (a user without access to\n"
        "/dev/input) follows the attached ones, marked \"!\", with its state in place of the\n"
        "rate and names: \"unreadable: Permission denied\". It cannot be used until it can be\n"
        "read: \"Permissions\" in the README tells how. The list exits with status 1 when it\n"
        "finds devices and can read none of them.";
    // Each entry gives the long name, the letter or 0 for none, the name of the value or "" for a
    // plain switch, and the help. The default of 500 in the help of --wait is only text: the value
    // in force is the one main passes when it reads the option.
    m.options = {
        {"json", 0, "",
         "Write a JSON array with one object per device: \"uri\", \"vendorID\" and\n"
         "\"productID\" (hexadecimal texts such as \"0x046d\"), \"vendor\", \"product\",\n"
         "\"updateFrequency\" (Hz) and \"updateFrequencyKnown\" (false when assumed); a\n"
         "device that cannot be read has a \"state\" (\"unreadable: Permission denied\") in\n"
         "place of the rate.\n"
         "With --follow, one such object per line instead, with an \"event\" of \"present\",\n"
         "\"added\" or \"removed\" (a device that left has no rate any more)."},
        {"follow", 'f', "",
         "After the list, write a line for every device that arrives (+) or leaves (-),\n"
         "until interrupted (Ctrl-C). Devices that cannot be read are listed only at the\n"
         "start."},
        {"wait", 0, "MS", "Time given to the discovery before listing (default 500)."},
        {"output", 'o', "FILE", "Write to FILE instead of the standard output."},
    };
    m.minOperands = 0;
    m.sections = {
        {"EXAMPLES", "dararuduv-list\n"
                     "dararuduv-list --json | python3 -m json.tool\n"
                     "dararuduv-list --follow"},
    };
    return m;
}

// Set by the signal handler, polled by discover and by the loop of main that follows devices. It
// is atomic because a signal may be handled on a thread other than the one that reads it.
std::atomic<bool> interrupted(false);

// Does no more than store the flag, since little else is allowed in a signal handler. The loops
// see it at their next pass, so the program still ends through main and flushes its output.
void onSignal(int) { interrupted = true; }

std::string hexID(int id) {
    char text[16];
    // The mask keeps the low 16 bits, so the text has exactly four digits and fits the buffer:
    // 1133 gives "0x046d", and -1 gives "0xffff" rather than eight digits.
    std::snprintf(text, sizeof(text), "0x%04x", static_cast<unsigned>(id) & 0xffffu);
    return text;
}

// A quoted JSON string: valid JSON whatever bytes a device name holds.
std::string jsonString(const std::string& text) {
    // The quotes are added here, so callers must not write their own around the result.
    return "\"" + travik::jsonEscape(text) + "\"";
}

// One device as the list shows it.
struct Entry {
    // An Entry with only the descriptor filled in is valid: devices that left and unreadable ones
    // are written that way, with the rate left out.
    ZevozozuDeviceDescriptor descriptor;
    // These two defaults stand when describe cannot open the device, which then shows as "125 Hz
    // assumed".
    double updateFrequency = 125;
    bool updateFrequencyKnown = false;
};

// The rate a system device bound to the descriptor reports (a device that left already reports
// the library's assumption).
Entry describe(const ZevozozuDeviceDescriptor& descriptor) {
    Entry entry;
    entry.descriptor = descriptor;
    // A device may leave between its discovery and this call, so a failure is not fatal: it is
    // told on the standard error stream and the entry keeps its default rate.
    try {
        // Made only to ask for the rate, and destroyed at the end of this block.
        std::unique_ptr<travik::ZevozozuDevice> device(
            travik::ZevozozuDevice::create(descriptor.uri.asString()));
        // -1 cannot be a real rate, so it serves as the answer for "not known": a positive result
        // of the first call means that the device told its rate. The second call, without a
        // substitute, gives the number to show in either case.
        double unknown = -1;
        const double reported = device->getUpdateFrequency(&unknown);
        entry.updateFrequencyKnown = reported > 0;
        entry.updateFrequency = device->getUpdateFrequency();
    } catch (const std::exception& error) {
        std::cerr << "dararuduv-list: " << descriptor.uri.asString() << ": " << error.what()
                  << std::endl;
    }
    return entry;
}

// The width of the URI column. setw sets a minimum, so a longer URI is not cut but pushes the rest
// of its line to the right.
const int kUriWidth = 30;

// The three leading spaces stand above the mark of each line. The widths 30, 8, 9 and 16 must stay
// the same here, in writeLine and in writeUnreadableLine, or the titles no longer stand above
// their columns.
void writeTitles(std::ostream& out) {
    out << "   " << std::left << std::setw(kUriWidth) << "URI" << std::setw(8) << "VENDOR"
        << std::setw(9) << "PRODUCT" << std::setw(16) << "RATE"
        << "NAMES (vendor / product)" << std::endl;
}

// The mark must be three characters wide, such as "+  ", to keep the columns aligned. Without a
// rate the column shows "-".
void writeLine(std::ostream& out, const char* mark, const Entry& entry, bool withRate) {
    // The rate is put together first because setw pads only the next item written: applied
    // directly, it would pad the number and not the whole text. "125 Hz assumed" takes 14 of the
    // 16 places.
    std::ostringstream rate;
    if (withRate) {
        rate << entry.updateFrequency << " Hz" << (entry.updateFrequencyKnown ? "" : " assumed");
    } else {
        rate << "-";
    }
    out << mark << std::left << std::setw(kUriWidth) << entry.descriptor.uri.asString()
        << std::setw(8) << hexID(entry.descriptor.vendorID) << std::setw(9)
        << hexID(entry.descriptor.productID) << std::setw(16) << rate.str()
        << entry.descriptor.vendor << " / " << entry.descriptor.product << std::endl;
}

// With a null event the key is left out, as in the plain array. The result ends with the closing
// brace, which jsonUnreadable relies on.
std::string jsonObject(const Entry& entry, const char* event, bool withRate) {
    std::ostringstream out;
    out << "{";
    if (event) out << "\"event\": \"" << event << "\", ";
    out << "\"uri\": " << jsonString(entry.descriptor.uri.asString())
        << ", \"vendorID\": \"" << hexID(entry.descriptor.vendorID) << "\""
        << ", \"productID\": \"" << hexID(entry.descriptor.productID) << "\""
        << ", \"vendor\": " << jsonString(entry.descriptor.vendor)
        << ", \"product\": " << jsonString(entry.descriptor.product);
    if (withRate) {
        out << ", \"updateFrequency\": " << entry.updateFrequency
            << ", \"updateFrequencyKnown\": " << (entry.updateFrequencyKnown ? "true" : "false");
    }
    out << "}";
    return out.str();
}

// A device found but not attached: "unreadable: <reason>".
std::string stateOf(const travik::UnreadableDevice& device) {
    return "unreadable: " + device.reason;
}

void writeUnreadableLine(std::ostream& out, const travik::UnreadableDevice& device) {
    const ZevozozuDeviceDescriptor& descriptor = device.descriptor;
    out << "!  " << std::left << std::setw(kUriWidth) << descriptor.uri.asString() << std::setw(8)
        << hexID(descriptor.vendorID) << std::setw(9) << hexID(descriptor.productID)
        << std::setw(16) << "-" << descriptor.vendor << " / " << descriptor.product << "  ("
        << stateOf(device) << ")" << std::endl;
}

// Builds the usual object without a rate, so the default of 125 in the temporary entry is not
// written, and then adds the state.
std::string jsonUnreadable(const travik::UnreadableDevice& device, const char* event) {
    Entry entry;
    entry.descriptor = device.descriptor;
    std::string object = jsonObject(entry, event, false);
    // Inserted just before the closing brace. The leading comma is right because jsonObject has
    // already written other members.
    object.insert(object.size() - 1, ", \"state\": " + jsonString(stateOf(device)));
    return object;
}

// Arrivals and removals, told on the library's threads and written by the main thread.
struct Notice {
    // A copy, so that the notice stays valid after the callback that queued it has returned.
    ZevozozuDeviceDescriptor descriptor;
    bool wasAdded;
};
// Guards notices, which the callback fills and main empties. Hold it for every access to the
// queue.
std::mutex noticeMutex;
std::condition_variable noticeArrived;
std::deque<Notice> notices;

// Only queues the notice: opening the device and writing the line are left to main, so the
// library's thread is not held up and the output has a single writer.
void onDeviceUpdate(void*, const ZevozozuDeviceDescriptor& descriptor, bool wasAdded) {
    {
        std::lock_guard<std::mutex> lock(noticeMutex);
        notices.push_back(Notice{descriptor, wasAdded});
    }
    // Notified after the lock is released, so that the woken main thread does not have to wait for
    // the mutex at once.
    noticeArrived.notify_one();
}

// Waits for the discovery: at least waitMs, then until the list has not changed for 100 ms
// (at most 2 s more).
std::vector<ZevozozuDeviceDescriptor> discover(travik::ZevozozuDeviceManager* manager,
                                               long waitMs) {
    using clock = std::chrono::steady_clock;
    // The steady clock, because a change of the system time must not shorten or lengthen the wait.
    const auto start = clock::now();
    const auto latest = start + std::chrono::milliseconds(waitMs + 2000);
    // Counting from the start means that even --wait 0 gives the discovery about 100 ms. With a
    // wait of 500 ms, a last arrival at 200 ms ends the loop at about 500 ms, and one at 450 ms at
    // about 550 ms.
    auto changed = start;
    std::vector<ZevozozuDeviceDescriptor> seen = manager->getDescriptors();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<ZevozozuDeviceDescriptor> now = manager->getDescriptors();
        const auto t = clock::now();
        if (now.size() != seen.size()) changed = t;
        // Taken over on every pass, so the list returned is the one of the latest poll.
        seen = now;
        // An interrupt ends the wait early but not the program: main still writes what was found
        // so far.
        if (interrupted) break;
        if (t - start >= std::chrono::milliseconds(waitMs) &&
            t - changed >= std::chrono::milliseconds(100)) {
            break;
        }
        // Keeps devices that come and go all the time from holding up the list for good.
        if (t > latest) break;
    }
    return seen;
}

}  // namespace

// The order matters: the output is opened and the signals are caught before the wait for the
// discovery, the callback is registered before the list is taken, and the queued notices are
// handled only after the list is written.
int main(int argc, char** argv) {
    ToolCommandLine commandLine(manual());
    commandLine.parse(argc, argv);
    const bool json = commandLine.isSet("json");
    const bool follow = commandLine.isSet("follow");
    // Default 500 ms, accepted from 0 to 600000 ms (ten minutes).
    const long waitMs = commandLine.integer("wait", 500, 0, 600000);

    std::unique_ptr<travik::ToolOutput> target;
    try {
        // Opened before the discovery, so that a FILE that cannot be written is reported at once
        // and not after the wait.
        target.reset(new travik::ToolOutput(commandLine.text("output", "-")));
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    std::ostream& out = target->stream();

    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);

    travik::ZevozozuDeviceManager* manager = nullptr;
    try {
        manager = travik::ZevozozuDeviceManager::get();
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    // Listening before the listing leaves no gap; what both report is written once.
    if (follow) manager->addDeviceUpdateCallback(onDeviceUpdate, nullptr);

    // The URIs last written as attached. The loop below compares each notice with it to drop what
    // the list already shows.
    std::set<std::string> present;
    std::vector<Entry> entries;
    for (const ZevozozuDeviceDescriptor& descriptor : discover(manager, waitMs)) {
        entries.push_back(describe(descriptor));
        present.insert(descriptor.uri.asString());
    }
    // Asked for after the discovery, when the nodes have been looked at. These devices are not put
    // into present, so a later arrival under the same URI is written as new.
    const std::vector<travik::UnreadableDevice> unreadable = manager->unreadableDevices();
    if (json && !follow) {
        // Readable and unreadable devices are gathered in one vector first, so that the commas
        // come out right whichever of the two lists is empty.
        std::vector<std::string> objects;
        for (const Entry& entry : entries) objects.push_back(jsonObject(entry, nullptr, true));
        for (const auto& device : unreadable) objects.push_back(jsonUnreadable(device, nullptr));
        out << "[";
        // The separator goes before each object, so none trails the last one. No devices at all
        // give "[]".
        for (std::size_t i = 0; i < objects.size(); ++i) out << (i ? ",\n " : "\n ") << objects[i];
        out << (objects.empty() ? "]" : "\n]") << std::endl;
    } else if (json) {
        for (const Entry& entry : entries) out << jsonObject(entry, "present", true) << std::endl;
        for (const auto& device : unreadable) out << jsonUnreadable(device, "present") << std::endl;
    } else {
        writeTitles(out);
        for (const Entry& entry : entries) writeLine(out, "   ", entry, true);
        if (entries.empty()) out << "   (no zevozozu device attached)" << std::endl;
        for (const auto& device : unreadable) writeUnreadableLine(out, device);
    }
    // Devices that exist, none of which can be read: the list cannot serve its purpose.
    const int status = entries.empty() && !unreadable.empty() ? 1 : 0;
    if (status != 0) {
        std::cerr << commandLine.program() << ": " << unreadable.size()
                  << (unreadable.size() == 1 ? " device was" : " devices were")
                  << " found, none of them can be read (\"Permissions\" in the README tells how "
                     "to get access)"
                  << std::endl;
    }

    if (follow) {
        std::cerr << commandLine.program() << ": following arrivals and removals (Ctrl-C ends)"
                  << std::endl;
    }
    while (follow && !interrupted) {
        std::unique_lock<std::mutex> lock(noticeMutex);
        // The handler sets a flag but does not notify, so the time limit is what lets the loop
        // notice an interrupt, within about 100 ms.
        noticeArrived.wait_for(lock, std::chrono::milliseconds(100),
                               [] { return !notices.empty(); });
        while (!notices.empty()) {
            // Copied, because pop_front destroys the element and the notice is used without the
            // lock.
            const Notice notice = notices.front();
            notices.pop_front();
            // Released while the device is opened and the line written, so that the callback can
            // queue more meanwhile. It is taken again before the queue is next looked at.
            lock.unlock();
            const std::string uri = notice.descriptor.uri.asString();
            // insert tells whether the URI is new. A device that arrived during the discovery is
            // both in the list and in the queue: its insert fails and nothing is written twice.
            // Likewise, erase returns 0 for a device that was not listed, and its removal is
            // passed over.
            if (notice.wasAdded && present.insert(uri).second) {
                const Entry entry = describe(notice.descriptor);
                if (json) out << jsonObject(entry, "added", true) << std::endl;
                else writeLine(out, "+  ", entry, true);
            } else if (!notice.wasAdded && present.erase(uri)) {
                // Not passed to describe, since the device has left and can no longer be asked for
                // its rate.
                Entry entry;
                entry.descriptor = notice.descriptor;
                if (json) out << jsonObject(entry, "removed", false) << std::endl;
                else writeLine(out, "-  ", entry, false);
            }
            lock.lock();
        }
    }
    if (follow) manager->removeDeviceUpdateCallback(onDeviceUpdate, nullptr);
    // Checked because a write error, such as a full disk, may show only when the buffered output
    // is flushed. It takes precedence over the status of the list.
    if (!target->flush()) {
        std::cerr << commandLine.program() << ": writing the output failed" << std::endl;
        return 1;
    }
    return status;
}
