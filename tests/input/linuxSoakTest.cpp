// Hot-plug soak on the machine emulated by umockdev: devices are plugged and unplugged over and
// over, two at a time, with frames written into their nodes, while four application threads
// create and destroy "any" and specific system devices, change their callbacks, add and remove
// listeners and read the device list. It checks that
// - nothing deadlocks: a watchdog ends the process when the plugging or an application thread
//   makes no progress for a minute;
// - no callback runs after its device was destroyed, no listener after it was removed;
// - every arrival is followed by its removal, once per plug, in that order;
// - every frame written into a bound device reaches it exactly once, in order;
// - nothing leaks (LeakSanitizer, in the ASan run of scripts/test-sanitizers).
// It runs for DARARUDUV_SOAK_SECONDS seconds (default 20); set it higher for a longer soak by
// hand. The figures (cycles, frames, devices, listeners) are printed at the end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "linuxInputFixture.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

struct SoakDevice {
    const linuxFixture* fixture;
    std::string uri;
    std::string node;
    bool packets;  // PS/2 packets (3 bytes, 8-bit counts) instead of evdev records
};
// Every fixture: USB and PS/2 mice read as evdev records, touchpads and the merged node read
// as PS/2 packets.
const std::vector<SoakDevice>& soakDevices() {
    static const std::vector<SoakDevice> devices = [] {
        std::vector<SoakDevice> made;
        for (const linuxFixture* fixture : fixturesWhere(linuxFixtureQuery())) {
            made.push_back({fixture, fixture->uri(), fixture->node(),
                            fixture->has("format", "ps2")});
        }
        return made;
    }();
    return devices;
}
// "any" URIs the applications make: unfiltered, and filtered by the identities of the devices.
const std::vector<std::string>& anyForms() {
    static const std::vector<std::string> forms = [] {
        std::vector<std::string> made = {"any:"};
        for (const SoakDevice& device : soakDevices()) {
            char filter[96];
            std::snprintf(filter, sizeof(filter), "any:?vendor=0x%lx&product=0x%lx",
                          device.fixture->number("vendorID"), device.fixture->number("productID"));
            made.push_back(filter);
            made.push_back(std::string(filter).substr(0, std::string(filter).find('&')));
        }
        made.push_back(made.back() + "&debugLevel=0");
        return made;
    }();
    return forms;
}
// Frames written into a node each time it is plugged.
const int kFramesPerPlug = 6;
// Devices and listeners each application thread keeps at most.
const std::size_t kMaxDevicesPerThread = 6;
const std::size_t kMaxListenersPerThread = 3;
// No progress for this long is taken for a deadlock.
const std::chrono::seconds kStall{60};

std::chrono::seconds soakLength() {
    const char* text = std::getenv("DARARUDUV_SOAK_SECONDS");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 20);
}

// The context of an application device's callback. It outlives the device, so that a callback
// after the destruction is counted rather than reading freed memory.
struct CallbackContext {
    std::atomic<bool> destroyed{false};
    std::atomic<unsigned long> reports{0};
    std::atomic<unsigned long> late{0};
    static void callback(void* context, TimeStamp::nanotime, int, int, int) {
        CallbackContext* self = static_cast<CallbackContext*>(context);
        if (self->destroyed.load()) ++self->late;
        else ++self->reports;
    }
};

// The same for listeners: after removeDeviceUpdateCallback returns, no notice may arrive.
struct ListenerContext {
    std::atomic<bool> removed{false};
    std::atomic<unsigned long> notices{0};
    std::atomic<unsigned long> late{0};
    static void callback(void* context, const ZevozozuDeviceDescriptor&, bool) {
        ListenerContext* self = static_cast<ListenerContext*>(context);
        if (self->removed.load()) ++self->late;
        else ++self->notices;
    }
};

// Every arrival and removal, per device URI, in the order heard (a listener for the whole soak).
struct Ledger {
    std::mutex mutex;
    std::map<std::string, std::vector<bool>> events;  // true: arrival
    static void callback(void* context, const ZevozozuDeviceDescriptor& descriptor, bool added) {
        Ledger* self = static_cast<Ledger*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->events[descriptor.uri.asString()].push_back(added);
    }
};

// The frames one specific device received, for the whole soak: it exists from before the
// first plug to after the last unplug, so it is bound whenever its node is attached.
struct Witness {
    std::mutex mutex;
    std::vector<std::pair<int, int>> frames;
    static void callback(void* context, TimeStamp::nanotime, int dx, int dy, int) {
        Witness* self = static_cast<Witness*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->frames.emplace_back(dx, dy);
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

// Progress counters read by the watchdog, and what each thread is doing.
struct Progress {
    std::atomic<unsigned long> steps{0};
    std::atomic<const char*> doing{"starting"};
};

// One application thread: a random mix of what applications do, until stopped.
class ApplicationThread {
public:
    ApplicationThread(unsigned seed, const std::atomic<bool>& stop, Progress& progress)
        : random(seed), stop(stop), progress(progress) {}

    void run() {
        while (!stop.load()) {
            step();
            ++progress.steps;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
        }
        progress.doing = "cleaning up";
        while (!devices.empty()) destroyDevice(0);
        while (!listeners.empty()) removeListener(0);
        progress.doing = "done";
    }

    unsigned long created = 0, destroyed = 0, callbacksSet = 0, listenersAdded = 0,
                  listenersRemoved = 0;
    std::vector<std::unique_ptr<CallbackContext>> callbackContexts;  // every one ever used
    std::vector<std::unique_ptr<ListenerContext>> listenerContexts;

private:
    void step() {
        switch (random() % 10) {
        case 0: case 1: case 2: createDevice(); break;
        case 3: case 4: if (!devices.empty()) destroyDevice(random() % devices.size()); break;
        case 5: if (!devices.empty()) setCallback(devices[random() % devices.size()]); break;
        case 6: addListener(); break;
        case 7: if (!listeners.empty()) removeListener(random() % listeners.size()); break;
        default: look(); break;
        }
    }

    void createDevice() {
        if (devices.size() >= kMaxDevicesPerThread) return;
        const bool specific = random() % 2 == 0;
        const std::string uri = specific ? soakDevices()[random() % soakDevices().size()].uri
                                         : anyForms()[random() % anyForms().size()];
        progress.doing = "creating a device";
        Owned owned;
        owned.device.reset(ZevozozuDevice::create(uri));
        ++created;
        devices.push_back(std::move(owned));
        setCallback(devices.back());
    }

    struct Owned {
        std::unique_ptr<ZevozozuDevice> device;
        std::vector<CallbackContext*> contexts;  // every context this device was given
    };

    void setCallback(Owned& owned) {
        callbackContexts.emplace_back(new CallbackContext());
        CallbackContext* context = callbackContexts.back().get();
        progress.doing = "setting a callback";
        owned.device->setZevozozuCallback(CallbackContext::callback, context);
        owned.contexts.push_back(context);
        ++callbacksSet;
    }

    void destroyDevice(std::size_t index) {
        progress.doing = "destroying a device";
        Owned owned = std::move(devices[index]);
        devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(index));
        owned.device.reset();
        // From here on no callback of this device may run, with any context it ever had.
        for (CallbackContext* context : owned.contexts) context->destroyed = true;
        ++destroyed;
    }

    void addListener() {
        if (listeners.size() >= kMaxListenersPerThread) return;
        listenerContexts.emplace_back(new ListenerContext());
        ListenerContext* context = listenerContexts.back().get();
        progress.doing = "adding a listener";
        ZevozozuDeviceManager::get()->addDeviceUpdateCallback(ListenerContext::callback, context);
        listeners.push_back(context);
        ++listenersAdded;
    }

    void removeListener(std::size_t index) {
        ListenerContext* context = listeners[index];
        listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(index));
        progress.doing = "removing a listener";
        ZevozozuDeviceManager::get()->removeDeviceUpdateCallback(ListenerContext::callback, context);
        context->removed = true;
        ++listenersRemoved;
    }

    void look() {
        progress.doing = "reading the device list";
        ZevozozuDeviceManager* manager = ZevozozuDeviceManager::get();
        const std::size_t listed = manager->getDescriptors().size();
        (void)listed;
        manager->getDescriptorCount();
        for (Owned& owned : devices) {
            owned.device->isActive();
            owned.device->getURI(random() % 2 == 0, random() % 2 == 0);
            owned.device->getUpdateFrequency(nullptr);
            owned.device->getVendor();
        }
    }

    std::minstd_rand random;
    const std::atomic<bool>& stop;
    Progress& progress;
    std::vector<Owned> devices;
    std::vector<ListenerContext*> listeners;
};

// Ends the process when a thread stops making progress (a deadlock would otherwise hang the
// test until ctest's time-out, with nothing said).
class Watchdog {
public:
    explicit Watchdog(std::vector<Progress*> watched) : watched(std::move(watched)) {
        thread = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    void watch() {
        std::vector<unsigned long> last(watched.size(), ~0ul);
        std::vector<std::chrono::steady_clock::time_point> since(watched.size(),
                                                                std::chrono::steady_clock::now());
        std::unique_lock<std::mutex> lock(mutex);
        while (!wake.wait_for(lock, std::chrono::seconds(1), [this] { return finished; })) {
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < watched.size(); ++i) {
                const unsigned long steps = watched[i]->steps.load();
                if (steps != last[i]) {
                    last[i] = steps;
                    since[i] = now;
                } else if (now - since[i] > kStall) {
                    std::fprintf(stderr, "soak watchdog: thread %zu made no progress for %llds while %s\n",
                                 i, static_cast<long long>(kStall.count()), watched[i]->doing.load());
                    for (std::size_t j = 0; j < watched.size(); ++j) {
                        std::fprintf(stderr, "  thread %zu: %s\n", j, watched[j]->doing.load());
                    }
                    std::fflush(stderr);
                    std::abort();
                }
            }
        }
    }

    std::vector<Progress*> watched;
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::thread thread;
};

class linuxSoakTest : public LinuxInputTest {
protected:
    // The bytes of kFramesPerPlug frames for a device, and the frames it must receive.
    std::vector<unsigned char> frames(const SoakDevice& device, int& sequence,
                                      std::vector<std::pair<int, int>>& expected) {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < kFramesPerPlug; ++i, ++sequence) {
            if (device.packets) {
                // 8-bit counts: 1 ... 120, over and over; packets count upward as positive.
                const int dx = sequence % 120 + 1;
                const int dy = sequence % 7 - 3;
                const unsigned char packet[3] = {0x08, static_cast<unsigned char>(dx),
                                                 static_cast<unsigned char>(-dy)};
                bytes.insert(bytes.end(), packet, packet + 3);
                expected.emplace_back(dx, dy);
            } else {
                const int dx = sequence + 1;
                const int dy = -(sequence % 5) - 1;
                const std::vector<unsigned char> record = evdevBytes({relX(dx), relY(dy), kSyn});
                bytes.insert(bytes.end(), record.begin(), record.end());
                expected.emplace_back(dx, dy);
            }
        }
        return bytes;
    }
};

TEST_F(linuxSoakTest, HotPlugWhileApplicationsComeAndGo) {
    const auto length = soakLength();
    Ledger ledger;
    ZevozozuDeviceManager* manager = ZevozozuDeviceManager::get();
    manager->addDeviceUpdateCallback(Ledger::callback, &ledger);

    std::vector<std::unique_ptr<Witness>> witnesses;
    std::vector<DevicePtr> witnessDevices;
    const std::vector<SoakDevice>& kDevices = soakDevices();
    const std::size_t kDeviceCount = kDevices.size();
    for (const SoakDevice& device : kDevices) {
        witnesses.emplace_back(new Witness());
        witnessDevices.push_back(make(device.uri));
        witnessDevices.back()->setZevozozuCallback(Witness::callback, witnesses.back().get());
    }

    std::atomic<bool> stop{false};
    Progress plugging;
    std::vector<std::unique_ptr<Progress>> progress;
    std::vector<std::unique_ptr<ApplicationThread>> applications;
    std::vector<std::thread> threads;
    std::vector<Progress*> watched{&plugging};
    for (unsigned i = 0; i < 4; ++i) {
        progress.emplace_back(new Progress());
        watched.push_back(progress.back().get());
        applications.emplace_back(new ApplicationThread(1000 + i, stop, *progress.back()));
    }
    std::unique_ptr<Watchdog> watchdog(new Watchdog(watched));
    for (auto& application : applications) {
        threads.emplace_back([&application] { application->run(); });
    }

    // Two devices attached at a time: plug the next, feed it, unplug the older one.
    std::vector<std::vector<std::pair<int, int>>> expected(kDeviceCount);
    std::vector<int> sequences(kDeviceCount, 0);
    std::vector<unsigned long> plugs(kDeviceCount, 0);
    std::vector<std::size_t> attached;  // indices into kDevices, oldest first
    unsigned long cycles = 0;
    std::size_t next = 0;
    bool broken = false;
    const auto deadline = std::chrono::steady_clock::now() + length;
    while (!broken && std::chrono::steady_clock::now() < deadline) {
        const std::size_t index = next;
        next = (next + 1) % kDeviceCount;
        const SoakDevice& device = kDevices[index];
        plugging.doing = "plugging";
        testbed().plug(*device.fixture);
        ++plugs[index];
        if (!Attached::waitFor(device.uri) ||
            !waitUntil([&] { return witnessDevices[index]->isActive(); })) {
            ADD_FAILURE() << device.uri << " was not attached and bound after plug " << plugs[index];
            broken = true;
            break;
        }
        attached.push_back(index);
        plugging.doing = "writing frames";
        testbed().write(device.node, frames(device, sequences[index], expected[index]));
        const std::size_t want = expected[index].size();
        if (!waitUntil([&] { return witnesses[index]->count() >= want; })) {
            ADD_FAILURE() << device.uri << ": " << witnesses[index]->count() << " of " << want
                          << " frames arrived";
            broken = true;
        }
        if (attached.size() > 1) {
            const std::size_t older = attached.front();
            attached.erase(attached.begin());
            plugging.doing = "unplugging";
            testbed().unplug(*kDevices[older].fixture);
            if (!Attached::waitFor(kDevices[older].uri, false)) {
                ADD_FAILURE() << kDevices[older].uri << " did not leave";
                broken = true;
            }
            ++cycles;
        }
        ++plugging.steps;
    }
    plugging.doing = "unplugging the rest";
    for (std::size_t index : attached) {
        testbed().unplug(*kDevices[index].fixture);
        EXPECT_TRUE(Attached::waitFor(kDevices[index].uri, false));
        ++cycles;
    }
    ++plugging.steps;
    stop = true;
    for (std::thread& thread : threads) thread.join();
    watchdog.reset();
    witnessDevices.clear();
    manager->removeDeviceUpdateCallback(Ledger::callback, &ledger);

    // Every frame written reached its witness exactly once, in order.
    unsigned long framesWritten = 0;
    for (std::size_t i = 0; i < kDeviceCount; ++i) {
        std::lock_guard<std::mutex> lock(witnesses[i]->mutex);
        EXPECT_EQ(witnesses[i]->frames, expected[i]) << kDevices[i].uri;
        framesWritten += expected[i].size();
    }
    // Every plug was one arrival and one removal, in that order.
    {
        std::lock_guard<std::mutex> lock(ledger.mutex);
        for (std::size_t i = 0; i < kDeviceCount; ++i) {
            const std::vector<bool>& events = ledger.events[kDevices[i].uri];
            EXPECT_EQ(events.size(), 2 * plugs[i]) << kDevices[i].uri;
            for (std::size_t k = 0; k < events.size(); ++k) {
                EXPECT_EQ(events[k], k % 2 == 0) << kDevices[i].uri << ", notice " << k;
                if (events[k] != (k % 2 == 0)) break;
            }
        }
        EXPECT_EQ(ledger.events.size(), kDeviceCount) << "notices for devices never plugged";
    }
    // Nothing ran after its device was destroyed or its listener removed.
    unsigned long created = 0, callbacksSet = 0, listenersAdded = 0, reports = 0, notices = 0;
    for (const auto& application : applications) {
        created += application->created;
        callbacksSet += application->callbacksSet;
        listenersAdded += application->listenersAdded;
        EXPECT_EQ(application->created, application->destroyed);
        EXPECT_EQ(application->listenersAdded, application->listenersRemoved);
        for (const auto& context : application->callbackContexts) {
            EXPECT_EQ(context->late.load(), 0u) << "callbacks after the device was destroyed";
            reports += context->reports.load();
        }
        for (const auto& context : application->listenerContexts) {
            EXPECT_EQ(context->late.load(), 0u) << "notices after the listener was removed";
            notices += context->notices.load();
        }
    }
    EXPECT_TRUE(waitUntil([] { return Attached::uris().empty(); }));

    std::printf("soak: %llds, %lu plug/unplug cycles of %zu devices, %lu frames delivered once "
                "each; applications: %lu devices created and destroyed, %lu callbacks set "
                "(%lu reports), %lu listeners added and removed (%lu notices)\n",
                static_cast<long long>(length.count()), cycles, kDeviceCount, framesWritten,
                created, callbacksSet, reports, listenersAdded, notices);
    RecordProperty("cycles", static_cast<int>(cycles));
    RecordProperty("frames", static_cast<int>(framesWritten));
    EXPECT_GT(cycles, 0u);
}

}  // namespace
}  // namespace test
}  // namespace travik
