// Delivery latency of the Linux input path: the time from writing one evdev
// frame (REL_X, REL_Y, SYN_REPORT) into an emulated event node to the
// zevozozu callback running, for 1, 4 and 16 mice reporting at 1000 Hz each,
// next to a bare reference loop (one thread per node: select, then read
// until the node is empty) on the same kind of node. Also the CPU time of
// the reading threads per report and the reads per wake-up. Runs under
// umockdev-wrapper (scripts/bench starts it so); asserts nothing.
//
// Each run measures the two side by side, one window after the other (in
// alternating order), on two sets of identical emulated mice: the library
// reads the first set, the bare loop the second, which the library has been
// told is unplugged (it reads every attached node until that node leaves).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "SummaryReporter.h"
#include "linuxEmulatedNode.h"
#include "linuxEvdevFrames.h"
#include "linuxFixtureCatalogue.h"
#include "linuxSyscallSpy.h"
#include "linuxTestbed.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace {

using travik::emulation::CallCounts;
using travik::emulation::EvdevEvent;
using travik::emulation::linuxEmulatedNode;
using travik::emulation::linuxEvdevFrames;
using travik::emulation::linuxFixture;
using travik::emulation::linuxFixtureCatalogue;
using travik::emulation::linuxFixtureQuery;
using travik::emulation::linuxSyscallSpy;
using travik::emulation::linuxTestbed;

const int kMaximumMice = 16;      // per set
const int kBareSet = kMaximumMice;  // mice 16 ... 31 are read by the bare loop
const int kRateHz = 1000;           // reports per second of every mouse
const int kWarmUpFrames = 200;      // per mouse, before the measured window
const int kMeasuredFrames = 2000;   // per mouse: a window of 2 s
const std::size_t kReadBytes = 64 * linuxEvdevFrames::kRecordBytes;  // as the library reads at once
const int kFirstNumber = 100;  // mouse i is input, event and mouse <100 + i>
const int kMiceCounts[] = {1, 4, 16};
// Reads per wake-up counted as "one": a frame that arrives while a batch is
// read makes one more read return data, in the bare loop as well.
const double kReadsTolerance = 1.01;

std::int64_t steadyNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::int64_t cpuNs(clockid_t clock) {
    timespec used;
    if (clock_gettime(clock, &used) != 0) return 0;
    return used.tv_sec * 1000000000LL + used.tv_nsec;
}

// Two sets of identical USB mice at high speed: copies of such a device fixture, mouse i
// numbered 100 + i (its event node /dev/input/event<100 + i>).
class EmulatedMice {
public:
    explicit EmulatedMice(int count) {
        const linuxFixture& model = linuxFixtureCatalogue::devices().first(
            linuxFixtureQuery().require("bus", "usb").require("format", "evdev").require(
                "usbSpeedMbps", "480"));
        for (int i = 0; i < count; ++i) {
            copies.push_back(model.renumbered(kFirstNumber + i));
            testbed.load(copies.back());  // announced to whoever listens to uevents then
            nodes.push_back(testbed.node(copies.back().node()));
        }
    }
    const std::string& node(int i) const { return nodes[i].path(); }
    // The device URI the library gives mouse i.
    std::string uri(int i) const { return copies[i].uri(); }
    const linuxEmulatedNode& hardware(int i) const { return nodes[i]; }
    std::string terminal(int i) const { return nodes[i].terminal(); }
    // Sends the uevents of a mouse leaving ("remove", children first) or arriving again
    // ("add"). Send one mouse's uevents at a time and let a listener handle them before the
    // next: the emulation queues only a few.
    void announce(int i, const char* action) {
        if (std::strcmp(action, "remove") == 0) testbed.unplug(copies[i]);
        else testbed.announce(copies[i], action);
    }

private:
    linuxTestbed testbed;  // lives as long as the process
    std::vector<linuxFixture> copies;
    std::vector<linuxEmulatedNode> nodes;
};

EmulatedMice& mice() {
    static EmulatedMice* instance = new EmulatedMice(2 * kMaximumMice);
    return *instance;
}

// One mouse of a run: when each frame was written and how long it took to
// arrive. Frame n (1 ... kMeasuredFrames) carries REL_X = n; warm-up frames
// carry negative numbers and are not timed.
struct Lane {
    std::unique_ptr<std::atomic<std::int64_t>[]> writtenNs{
        new std::atomic<std::int64_t>[kMeasuredFrames + 1]};
    std::unique_ptr<std::int64_t[]> latencyNs{new std::int64_t[kMeasuredFrames + 1]};
    std::atomic<bool> haveClock{false};
    clockid_t readerClock{};  // CPU clock of the thread that delivers this mouse's frames

    Lane() {
        for (int n = 0; n <= kMeasuredFrames; ++n) {
            writtenNs[n].store(0, std::memory_order_relaxed);
            latencyNs[n] = -1;
        }
    }
    // On the delivering thread.
    void delivered(int frame) {
        const std::int64_t now = steadyNs();
        if (!haveClock.load(std::memory_order_acquire)) {
            pthread_getcpuclockid(pthread_self(), &readerClock);
            haveClock.store(true, std::memory_order_release);
        }
        if (frame < 1 || frame > kMeasuredFrames) return;
        latencyNs[frame] = now - writtenNs[frame].load(std::memory_order_relaxed);
    }
};

// REL_X = frame, REL_Y = 1, SYN_REPORT, as one write (without an allocation: they are
// counted during the window).
void writeFrame(const linuxEmulatedNode& node, int frame) {
    const EvdevEvent events[3] = {linuxEvdevFrames::relX(frame), linuxEvdevFrames::relY(1),
                                  linuxEvdevFrames::syn()};
    node.writeEvents(events, 3);
}

void sleepUntil(std::int64_t ns) {
    timespec until{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Writes frames first to last into the nodes of mice firstMouse ... (one per
// lane), each mouse at kRateHz,
// the mice spread evenly over each period as unsynchronised mice would be.
void playFrames(std::vector<Lane>& lanes, int firstMouse, int first, int last) {
    const int count = static_cast<int>(lanes.size());
    const std::int64_t periodNs = 1000000000LL / kRateHz;
    const std::int64_t start = steadyNs() + 1000000;
    int step = 0;
    for (int frame = first;; frame += (last >= first ? 1 : -1), ++step) {
        for (int i = 0; i < count; ++i) {
            sleepUntil(start + step * periodNs + i * periodNs / count);
            if (frame >= 1) lanes[i].writtenNs[frame].store(steadyNs(), std::memory_order_relaxed);
            writeFrame(mice().hardware(firstMouse + i), frame);
        }
        if (frame == last) break;
    }
}

struct Outcome {
    std::vector<std::int64_t> latenciesNs;
    std::int64_t cpuNs = 0;
    CallCounts reads;
    std::uint64_t allocations = 0;  // operator new calls of the process during the window
};

// The figures of one window, into counters named prefix + "p50_us" and so on.
struct Figures {
    double p50Us = -1;
    double p99Us = -1;
    double cpuNsPerReport = -1;
    double dataReadsPerWakeUp = -1;
    double emptyReadsPerWakeUp = -1;
    double lost = 0;  // frames that did not arrive alone (merged into a later batch)
};

Figures figuresOf(Outcome& outcome, int mice) {
    Figures figures;
    std::vector<std::int64_t>& all = outcome.latenciesNs;
    figures.lost = static_cast<double>(static_cast<std::size_t>(mice) * kMeasuredFrames - all.size());
    if (all.empty()) return figures;
    std::sort(all.begin(), all.end());
    figures.p50Us = all[all.size() / 2] / 1e3;
    figures.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1e3;
    figures.cpuNsPerReport = static_cast<double>(outcome.cpuNs) / all.size();
    const double wakeUps = static_cast<double>(std::max<std::uint64_t>(1, outcome.reads.wakeUps));
    figures.dataReadsPerWakeUp = outcome.reads.dataReads / wakeUps;
    figures.emptyReadsPerWakeUp = outcome.reads.emptyReads / wakeUps;
    return figures;
}

void collect(std::vector<Lane>& lanes, Outcome& outcome) {
    for (Lane& lane : lanes)
        for (int n = 1; n <= kMeasuredFrames; ++n)
            if (lane.latencyNs[n] >= 0) outcome.latenciesNs.push_back(lane.latencyNs[n]);
}

// ---- The bare reference loop ----

// One reader thread per node of the bare set, started once and kept, as the
// library keeps its readers: the same thread placement for both.
struct BareReader {
    int fd = -1;
    std::atomic<Lane*> lane{nullptr};  // the current window's, or none
    clockid_t clock{};                 // CPU clock of the thread
    std::atomic<bool> started{false};
    // Written by the reader, read by the benchmark thread between windows.
    std::atomic<std::uint64_t> wakeUps{0};
    std::atomic<std::uint64_t> dataReads{0};
    std::atomic<std::uint64_t> emptyReads{0};

    void run() {
        pthread_getcpuclockid(pthread_self(), &clock);
        started.store(true);
        unsigned char buffer[kReadBytes];
        int x = 0;
        for (;;) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            if (select(fd + 1, &readable, nullptr, nullptr, nullptr) < 0) continue;
            ++wakeUps;
            for (;;) {
                const ssize_t count = read(fd, buffer, sizeof(buffer));
                if (count <= 0) {
                    if (count < 0 && errno == EINTR) continue;
                    ++emptyReads;
                    break;
                }
                ++dataReads;
                const ssize_t record = static_cast<ssize_t>(linuxEvdevFrames::kRecordBytes);
                for (ssize_t at = 0; at + record <= count; at += record) {
                    const EvdevEvent event = linuxEvdevFrames::decode(buffer + at);
                    if (event.type == EV_REL && event.code == REL_X) x = event.value;
                    if (event.type == EV_SYN && event.code == SYN_REPORT) {
                        if (Lane* current = lane.load(std::memory_order_acquire))
                            current->delivered(x);
                    }
                }
            }
        }
    }
};

// The bare set's readers, which run until the process ends.
BareReader* bareReaders() {
    static BareReader* readers = [] {
        BareReader* made = new BareReader[kMaximumMice];
        for (int i = 0; i < kMaximumMice; ++i) {
            const std::string& node = mice().node(kBareSet + i);
            made[i].fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (made[i].fd < 0) throw std::runtime_error("delivery bench: cannot open " + node);
            std::thread(&BareReader::run, &made[i]).detach();
            while (!made[i].started.load()) usleep(100);
        }
        return made;
    }();
    return readers;
}

// One window of the bare loop on mice kBareSet ... kBareSet + count - 1.
Outcome bareWindow(int count) {
    BareReader* readers = bareReaders();
    std::vector<Lane> lanes(count);
    for (int i = 0; i < count; ++i) readers[i].lane.store(&lanes[i]);
    playFrames(lanes, kBareSet, -kWarmUpFrames, -1);
    usleep(20000);
    // The readers wait in select between the last warm-up frame and the
    // first measured one.
    Outcome outcome;
    std::int64_t cpuBefore = 0;
    std::vector<std::uint64_t> before(3 * count);
    for (int i = 0; i < count; ++i) {
        before[3 * i] = readers[i].wakeUps;
        before[3 * i + 1] = readers[i].dataReads;
        before[3 * i + 2] = readers[i].emptyReads;
        cpuBefore += cpuNs(readers[i].clock);
    }
    playFrames(lanes, kBareSet, 1, kMeasuredFrames);
    usleep(50000);  // the last frames arrive
    for (int i = 0; i < count; ++i) {
        outcome.cpuNs += cpuNs(readers[i].clock);
        outcome.reads.wakeUps += readers[i].wakeUps - before[3 * i];
        outcome.reads.dataReads += readers[i].dataReads - before[3 * i + 1];
        outcome.reads.emptyReads += readers[i].emptyReads - before[3 * i + 2];
    }
    outcome.cpuNs -= cpuBefore;
    for (int i = 0; i < count; ++i) readers[i].lane.store(nullptr);
    collect(lanes, outcome);
    return outcome;
}

// ---- The library ----

// The system device of every mouse, made once: the first one starts the
// device manager. Its callback hands the frame to the lane of the current run.
struct Library {
    std::unique_ptr<travik::ZevozozuDevice> devices[kMaximumMice];
    std::atomic<Lane*> lanes[kMaximumMice];
    bool attached[kMaximumMice];

    static void callback(void* context, travik::TimeStamp::nanotime, int dx, int, int) {
        std::atomic<Lane*>* slot = static_cast<std::atomic<Lane*>*>(context);
        if (Lane* lane = slot->load(std::memory_order_acquire)) lane->delivered(dx);
    }

    Library() {
        for (int i = 0; i < kMaximumMice; ++i) {
            lanes[i].store(nullptr);
            devices[i].reset(travik::ZevozozuDevice::create(mice().uri(i)));
            devices[i]->setZevozozuCallback(callback, &lanes[i]);
        }
        for (int i = 0; i < kMaximumMice; ++i) {
            waitFor(i, true);
            attached[i] = true;
        }
        // Every mouse of both sets is attached now; the bare loop's set
        // leaves, one mouse at a time.
        std::size_t expected = 2 * kMaximumMice;
        waitForListed(expected);
        for (int i = kBareSet; i < kBareSet + kMaximumMice; ++i) {
            mice().announce(i, "remove");
            waitForListed(--expected);
        }
    }

    static void waitForListed(std::size_t count) {
        const std::int64_t deadline = steadyNs() + 10000000000LL;
        while (travik::ZevozozuDeviceManager::get()->getDescriptors().size() != count) {
            if (steadyNs() > deadline)
                throw std::runtime_error("delivery bench: the manager never listed " +
                                         std::to_string(count) + " mice");
            usleep(1000);
        }
    }

    void waitFor(int i, bool active) {
        const std::int64_t deadline = steadyNs() + 10000000000LL;
        while (devices[i]->isActive() != active) {
            if (steadyNs() > deadline)
                throw std::runtime_error("delivery bench: " + mice().uri(i) +
                                         (active ? " never attached" : " never left"));
            usleep(1000);
        }
    }

    // Exactly the first count mice attached, one mouse's uevents at a time.
    void attach(int count) {
        for (int i = 0; i < kMaximumMice; ++i) {
            const bool wanted = i < count;
            if (attached[i] == wanted) continue;
            mice().announce(i, wanted ? "add" : "remove");
            waitFor(i, wanted);
            attached[i] = wanted;
        }
    }
};

Library& library() {
    static Library* instance = new Library();  // the manager is never destroyed either
    return *instance;
}

// One window of the library on mice 0 ... count - 1 (attached).
Outcome libraryWindow(int count) {
    std::vector<std::string> terminals;
    for (int i = 0; i < count; ++i) terminals.push_back(mice().terminal(i));
    std::vector<Lane> lanes(count);
    for (int i = 0; i < count; ++i) library().lanes[i].store(&lanes[i]);
    playFrames(lanes, 0, -kWarmUpFrames, -1);
    usleep(20000);
    for (int i = 0; i < count; ++i)
        if (!lanes[i].haveClock.load())
            throw std::runtime_error("delivery bench: " + mice().uri(i) + " delivered nothing");
    Outcome outcome;
    std::int64_t cpuBefore = 0;
    for (int i = 0; i < count; ++i) cpuBefore += cpuNs(lanes[i].readerClock);
    linuxSyscallSpy::watch(terminals);
    const std::uint64_t allocationsBefore = bench::allocationCount();
    playFrames(lanes, 0, 1, kMeasuredFrames);
    usleep(50000);
    outcome.allocations = bench::allocationCount() - allocationsBefore;
    outcome.reads = linuxSyscallSpy::counts();
    linuxSyscallSpy::watch({});
    for (int i = 0; i < count; ++i) outcome.cpuNs += cpuNs(lanes[i].readerClock);
    outcome.cpuNs -= cpuBefore;
    for (int i = 0; i < count; ++i) library().lanes[i].store(nullptr);
    collect(lanes, outcome);
    return outcome;
}

void setCounters(benchmark::State& state, const std::string& prefix, const Figures& figures) {
    state.counters[prefix + "p50_us"] = figures.p50Us;
    state.counters[prefix + "p99_us"] = figures.p99Us;
    state.counters[prefix + "cpu_ns"] = figures.cpuNsPerReport;
    state.counters[prefix + "lost"] = figures.lost;
}

// One run: a window of each, in alternating order from run to run.
void delivery(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    static int runs = 0;
    try {
        library().attach(count);
        bareReaders();  // after the library let go of the bare set's nodes
        for (auto _ : state) {
            Outcome bare, lib;
            if (runs++ % 2 == 0) {
                bare = bareWindow(count);
                lib = libraryWindow(count);
            } else {
                lib = libraryWindow(count);
                bare = bareWindow(count);
            }
            const Figures b = figuresOf(bare, count);
            const Figures l = figuresOf(lib, count);
            if (b.p50Us <= 0 || l.p50Us <= 0) {
                state.SkipWithError("no frame arrived");
                return;
            }
            setCounters(state, "bare_", b);
            setCounters(state, "lib_", l);
            state.counters["ratio_p50"] = l.p50Us / b.p50Us;
            state.counters["ratio_p99"] = l.p99Us / b.p99Us;
            state.counters["lib_data_reads_per_wakeup"] = l.dataReadsPerWakeUp;
            state.counters["lib_empty_reads_per_wakeup"] = l.emptyReadsPerWakeUp;
            state.counters["bare_data_reads_per_wakeup"] = b.dataReadsPerWakeUp;
            state.counters["lib_allocs_per_report"] =
                static_cast<double>(lib.allocations) / (count * kMeasuredFrames);
            state.SetIterationTime(2.0 * kMeasuredFrames / kRateHz);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// ---- Summary ----

void printSummary(const bench::Results& results, std::ostream& out) {
    int runs = 0;
    for (const auto& entry : results) runs = entry.second.runs;
    out << "Delivery, one evdev frame written into an emulated node to the callback (median of "
        << runs << " run" << (runs == 1 ? "" : "s") << "; each run a window of "
        << kMeasuredFrames / kRateHz << " s of each, every mouse at " << kRateHz << " Hz)\n"
        << "latencies in us, CPU of the reading threads in ns per report; ratio = library / bare"
        << " (median of the runs' ratios);\nreads per wake-up and heap allocations per report"
        << " of the library\n";
    char line[320];
    std::snprintf(line, sizeof(line), "%-5s %9s %9s %6s %9s %9s %6s %9s %9s %10s %10s %7s\n",
                  "mice", "bare p50", "lib p50", "ratio", "bare p99", "lib p99", "ratio",
                  "bare cpu", "lib cpu", "reads/wake", "empty/wake", "allocs");
    out << line;
    int missed = 0;
    double firstCpu = -1;
    double lastCpu = -1;
    for (int count : kMiceCounts) {
        const auto found = results.find("delivery/" + std::to_string(count));
        if (found == results.end()) continue;
        const bench::Result& r = found->second;
        const double p50 = r.counter("ratio_p50");
        const double p99 = r.counter("ratio_p99");
        const double reads = r.counter("lib_data_reads_per_wakeup");
        const double empty = r.counter("lib_empty_reads_per_wakeup");
        if (p50 > 1.2 || p99 > 1.2 || reads > kReadsTolerance || empty > kReadsTolerance)
            ++missed;
        if (firstCpu < 0) firstCpu = r.counter("lib_cpu_ns");
        lastCpu = r.counter("lib_cpu_ns");
        std::snprintf(line, sizeof(line), "%-5d %9s %9s %6s %9s %9s %6s %9s %9s %10s %10s %7s\n",
                      count, bench::formatted(r.counter("bare_p50_us"), 1).c_str(),
                      bench::formatted(r.counter("lib_p50_us"), 1).c_str(),
                      bench::formatted(p50, 2).c_str(),
                      bench::formatted(r.counter("bare_p99_us"), 1).c_str(),
                      bench::formatted(r.counter("lib_p99_us"), 1).c_str(),
                      bench::formatted(p99, 2).c_str(),
                      bench::formatted(r.counter("bare_cpu_ns"), 0).c_str(),
                      bench::formatted(r.counter("lib_cpu_ns"), 0).c_str(),
                      bench::formatted(reads, 3).c_str(), bench::formatted(empty, 3).c_str(),
                      bench::formatted(r.counter("lib_allocs_per_report"), 2).c_str());
        out << line;
    }
    out << "targets: ratio <= 1.2 at p50 and p99; at most 1 data read per wake-up plus 1 empty "
           "read (up to 1 % more: frames that arrive during a batch); library CPU per report\n"
           "flat from 1 to 16 mice (at most 20 % more)\n";
    if (firstCpu > 0 && lastCpu >= 0) {
        const double growth = lastCpu / firstCpu;
        if (growth > 1.2) ++missed;
        out << "library CPU per report, 16 mice over 1 mouse: " << bench::formatted(growth, 2)
            << "\n";
    }
    out << "delivery targets missed: " << missed << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Sleeps of the frame writer end when asked, not up to 50 us later.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    try {
        if (!linuxSyscallSpy::installed())
            throw std::runtime_error("bench_delivery: the read counter is not interposed "
                                     "(the executable must export it)");
        mice();
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    for (int count : kMiceCounts)
        benchmark::RegisterBenchmark("delivery", delivery)
            ->Arg(count)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::SummaryReporter reporter(printSummary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
