// Offline replay as a batch job: a recording of 10^6 frames (the recording format of
// dararuduv-record) played through "constant:" and "sigmoid:" by the replay: device at
// speed 0, side by side with a bare loop that calls the same two functions on the same counts
// and times. The recording is parsed before playback (the device reads it when it is made),
// and parsing is timed on its own. Run by scripts/bench; prints Google Benchmark's table and
// then a summary against the target: playback at most 1.5 times the bare loop.
//
// The recording is the benchmarks' stroke (Stroke.h) repeated: 800 counts per inch at
// 1000 Hz, on a 110 pixels-per-inch display; each frame is REL_X, REL_Y and SYN_REPORT.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "Stroke.h"
#include "SummaryReporter.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace {

using travik::TimeStamp;
using travik::TransferFunction;
using travik::ZevozozuDevice;

const std::size_t kFrames = 1000000;
const int kRateHz = 1000;
const char* const kDisplayURI = "dummy:?ppi=110";
const char* const kFunctions[] = {"constant:", "sigmoid:"};
const double kTargetRatio = 1.5;

struct Frame {
    TimeStamp::nanotime time;
    int dx, dy;
};

// The recording file, in a directory of its own that goes with the process.
class RecordingFile {
public:
    RecordingFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dararuduv-bench-replay-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("bench_replay: cannot make a directory " + pattern);
        directory = pattern;
        path = directory + "/stroke.yml";
        write();
    }
    ~RecordingFile() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::string path;
    std::uint64_t bytes = 0;

private:
    void write() {
        const bench::Stroke stroke = bench::makeStroke(8192, kRateHz);
        std::ofstream out(path);
        out << "# dararuduv-cpi: 800\nversion: 1\nndevices: 1\nlibinput:\n  version: \"1.22.1\"\n"
               "devices:\n- node: /dev/input/event7\n  evdev:\n    name: \"Bench Mouse\"\n"
               "    id: [3, 1133, 49271, 273]\n    codes:\n      0: [0]\n      2: [0, 1]\n"
               "    properties: []\n  events:\n";
        char line[128];
        std::int64_t passUs = 0;
        for (std::size_t i = 0; i < kFrames; ++i) {
            const bench::StrokeReport& report = stroke.reports[i % stroke.reports.size()];
            if (i > 0 && i % stroke.reports.size() == 0) passUs += stroke.durationNs / 1000;
            const std::int64_t us = passUs + report.ns / 1000;
            const long long sec = us / 1000000, usec = us % 1000000;
            out << "  - evdev:\n";
            std::snprintf(line, sizeof line, "    - [%3lld, %6lld,   2,   0, %5d]\n", sec, usec,
                          report.dx);
            out << line;
            std::snprintf(line, sizeof line, "    - [%3lld, %6lld,   2,   1, %5d]\n", sec, usec,
                          report.dy);
            out << line;
            std::snprintf(line, sizeof line, "    - [%3lld, %6lld,   0,   0,     0]\n", sec, usec);
            out << line;
        }
        out.close();
        if (!out) throw std::runtime_error("bench_replay: cannot write " + path);
        bytes = std::filesystem::file_size(path);
    }
    std::string directory;
};

const char* const kReplayOptions = "?speed=0&times=original";

struct Environment {
    RecordingFile recording;
    std::unique_ptr<travik::DisplayDevice> display{travik::DisplayDevice::create(kDisplayURI)};
    std::vector<Frame> frames;  // as the replay device delivers them

    static Environment& get() {
        static Environment* instance = new Environment;
        return *instance;
    }

private:
    Environment() {
        std::unique_ptr<ZevozozuDevice> device(
            ZevozozuDevice::create("replay:" + recording.path + kReplayOptions));
        frames.reserve(kFrames);
        struct Collector {
            std::vector<Frame>* frames;
            static void callback(void* self, TimeStamp::nanotime time, int dx, int dy, int) {
                static_cast<Collector*>(self)->frames->push_back({time, dx, dy});
            }
        } collector{&frames};
        device->setZevozozuCallback(&Collector::callback, &collector);
        while (device->isActive()) ZevozozuDevice::idle(1);
        device->setZevozozuCallback(nullptr, nullptr);
        if (frames.size() != kFrames)
            throw std::runtime_error("bench_replay: the recording played " +
                                     std::to_string(frames.size()) + " frames");
    }
};

// Both functions, applied to one report as dararuduv-replay applies them (applyi).
struct Pipeline {
    std::unique_ptr<TransferFunction> functions[2];
    int pixels = 0;  // a sum that the compiler must compute

    Pipeline(ZevozozuDevice* device, travik::DisplayDevice* display) {
        for (int i = 0; i < 2; ++i)
            functions[i].reset(TransferFunction::create(kFunctions[i], device, display));
    }
    void apply(TimeStamp::nanotime time, int dx, int dy) {
        for (auto& function : functions) {
            int x = 0, y = 0;
            function->applyi(dx, dy, &x, &y, time);
            pixels += x + y;
        }
    }
};

void parsing(benchmark::State& state) {
    Environment& env = Environment::get();
    for (auto _ : state) {
        std::unique_ptr<ZevozozuDevice> device(
            ZevozozuDevice::create("replay:" + env.recording.path + kReplayOptions));
        benchmark::DoNotOptimize(device.get());
    }
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(env.recording.bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void bareLoop(benchmark::State& state) {
    Environment& env = Environment::get();
    std::unique_ptr<ZevozozuDevice> device(
        ZevozozuDevice::create("replay:" + env.recording.path + kReplayOptions));
    for (auto _ : state) {
        state.PauseTiming();
        Pipeline pipeline(device.get(), env.display.get());
        state.ResumeTiming();
        for (const Frame& frame : env.frames) pipeline.apply(frame.time, frame.dx, frame.dy);
        benchmark::DoNotOptimize(pipeline.pixels);
    }
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                          benchmark::Counter::kInvert);
}

// The replay device's playback: the device is made (the file parsed) outside the timed part.
void playback(benchmark::State& state) {
    Environment& env = Environment::get();
    struct Run {
        explicit Run(Pipeline&& pipeline) : pipeline(std::move(pipeline)) {}
        Pipeline pipeline;
        std::size_t delivered = 0;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        static void callback(void* self, TimeStamp::nanotime time, int dx, int dy, int) {
            Run* run = static_cast<Run*>(self);
            run->pipeline.apply(time, dx, dy);
            if (++run->delivered == kFrames) {
                std::lock_guard<std::mutex> guard(run->lock);
                run->finished = true;
                run->done.notify_one();
            }
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZevozozuDevice> device(
            ZevozozuDevice::create("replay:" + env.recording.path + kReplayOptions));
        Run run(Pipeline(device.get(), env.display.get()));
        state.ResumeTiming();
        device->setZevozozuCallback(&Run::callback, &run);
        {
            std::unique_lock<std::mutex> guard(run.lock);
            run.done.wait(guard, [&run] { return run.finished; });
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(run.pipeline.pixels);
        device.reset();
        state.ResumeTiming();
    }
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                          benchmark::Counter::kInvert);
}

void printSummary(const bench::Results& results, std::ostream& out) {
    const auto parse = results.find("replay/parse");
    const auto bare = results.find("replay/bare-loop");
    const auto play = results.find("replay/playback");
    if (parse == results.end() || bare == results.end() || play == results.end()) return;
    const Environment& env = Environment::get();
    const double ratio = play->second.realNs / bare->second.realNs;
    out << "Replay of a recording of " << kFrames << " frames ("
        << bench::formatted(static_cast<double>(env.recording.bytes) / 1e6, 1)
        << " MB) through constant: and sigmoid: (applyi), median of " << play->second.runs
        << " run" << (play->second.runs == 1 ? "" : "s") << "\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-28s %12s %14s\n", "", "ns/frame", "frames/s");
    out << line;
    const auto row = [&](const char* name, double nsPerFrame) {
        std::snprintf(line, sizeof line, "%-28s %12s %14s\n", name,
                      bench::formatted(nsPerFrame, 1).c_str(),
                      bench::formatted(1e9 / nsPerFrame, 0).c_str());
        out << line;
    };
    row("parsing (file to frames)", parse->second.realNs / kFrames);
    row("bare loop (two functions)", bare->second.realNs / kFrames);
    row("replay: playback, speed 0", play->second.realNs / kFrames);
    out << "playback / bare loop: " << bench::formatted(ratio, 2) << " (target <= "
        << bench::formatted(kTargetRatio, 1) << ": " << (ratio <= kTargetRatio ? "met" : "MISSED")
        << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    Environment::get();  // writes and plays the recording once, before anything is timed
    // Wall-clock time: playback runs on the device's thread, not the benchmark's. One parse
    // per iteration (a few seconds), so few iterations; scripts/bench repeats the runs.
    benchmark::RegisterBenchmark("replay/parse", parsing)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("replay/bare-loop", bareLoop)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    benchmark::RegisterBenchmark("replay/playback", playback)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    benchmark::Initialize(&argc, argv);
    bench::SummaryReporter reporter(printSummary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
