// Per-event cost of every transfer function, heap allocations per event, and
// the time to load interpolation tables. Run by scripts/bench; prints Google
// Benchmark's table and then a summary against the targets (per event:
// at most 50 ns, or 80 ns for the predictable scheme, and no allocation; the
// libinput filters against the bare constant gain of "naive" in the same run:
// adaptive at most 25 times its cost, flat at most twice).
//
// Every function sees the same recorded-looking stream of reports
// (Stroke.h), from an 800 counts-per-inch mouse at 1000 Hz on a 110
// pixels-per-inch display, with the report times of the stream, so that
// speed-dependent functions take all their branches as they would in use.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchDirectory.h"
#include "Stroke.h"
#include "SummaryReporter.h"
#include "travik/foundation/URI.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace {

using travik::TransferFunction;
using travik::TimeStamp;

const char* const kDeviceURI = "dummy:?cpi=800&hz=1000";
const char* const kDisplayURI = "dummy:?ppi=110";
const int kRateHz = 1000;
const std::size_t kStrokeReports = 8192;
// A wall-clock time of 2023, so that functions that difference time stamps
// see realistic magnitudes.
const TimeStamp::nanotime kStart = 1700000000LL * TimeStamp::one_second;

const double kTargetNs = 50;
const double kPredictableTargetNs = 80;

// libinput's own adaptive filter measured about 20 times a bare gain on this kind of machine.
const double kLibinputAdaptiveRatio = 25;
const double kLibinputFlatRatio = 2;
const char* const kBareGain = "naive";

struct FunctionCase {
    std::string name;
    std::string uri;
    double targetNs;      // per event; unused when baseline is set
    std::string baseline;  // the case whose cost in the same run the target is a ratio of
    double targetRatio = 0;
};

struct Environment {
    std::unique_ptr<travik::ZevozozuDevice> device;
    std::unique_ptr<travik::DisplayDevice> display;
    bench::Stroke stroke;
};

Environment& environment() {
    static Environment* instance = [] {
        Environment* made = new Environment;
        made->device.reset(travik::ZevozozuDevice::create(kDeviceURI));
        made->display.reset(travik::DisplayDevice::create(kDisplayURI));
        made->stroke = bench::makeStroke(kStrokeReports, kRateHz);
        return made;
    }();
    return *instance;
}

// One call per report of the stream, replayed with later and later times.
template <typename Pixel>
void perEvent(benchmark::State& state, std::string uri) {
    Environment& env = environment();
    std::unique_ptr<TransferFunction> function(
        TransferFunction::create(uri, env.device.get(), env.display.get()));
    const std::vector<bench::StrokeReport>& reports = env.stroke.reports;
    std::size_t next = 0;
    TimeStamp::nanotime origin = kStart;
    Pixel x = 0;
    Pixel y = 0;

    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        const bench::StrokeReport& report = reports[next];
        if constexpr (sizeof(Pixel) == sizeof(int))
            function->applyi(report.dx, report.dy, &x, &y, origin + report.ns);
        else
            function->applyd(report.dx, report.dy, &x, &y, origin + report.ns);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        if (++next == reports.size()) {
            next = 0;
            origin += env.stroke.durationNs;
        }
    }
    const std::uint64_t allocations = bench::allocationCount() - allocationsBefore;
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// Construction of an interpolation function: config.dict, the table file,
// the interpolation of its gaps, the division into gains.
void tableLoading(benchmark::State& state, std::string uri) {
    Environment& env = environment();
    std::size_t entries = 0;
    for (auto _ : state) {
        travik::URI parsed(uri);
        travik::Interpolation function(parsed, env.device.get(), env.display.get());
        entries = function.tableSize();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

std::vector<FunctionCase> functionCases(const bench::BenchDirectory& data) {
    const std::string curves = "interp:" + data.interpolationDirectory();
    const std::string inner = travik::URI::encode("constant:?cdgain=4", 1);
    std::vector<FunctionCase> cases = {
        {"constant", "constant:", kTargetNs},
        {"naive", "naive:?cdgain=2", kTargetNs},
        {"sigmoid", "sigmoid:", kTargetNs},
        {"interp-200", curves + "?f=t200", kTargetNs},
        {"interp-200-normalize", curves + "?f=t200&normalize=1", kTargetNs},
        {"interp-5000", curves + "?f=t5000", kTargetNs},
        {"interp-5000-normalize", curves + "?f=t5000&normalize=1", kTargetNs},
        {"subpixel-constant",
         "subpixel:?cardinality=1000&widgetSize=200&transFunc=" + inner, kTargetNs},
        {"composition-constant-sigmoid", "composition:" + data.chainFile(), kTargetNs},
        {"xorg-noop", "xorg:noop", kTargetNs},
        {"xorg-lightweight", "xorg:lightweight", kTargetNs},
        {"libinput-adaptive", "libinput:", 0, kBareGain, kLibinputAdaptiveRatio},
        {"libinput-adaptive-800dpi", "libinput:?dpi=800", 0, kBareGain, kLibinputAdaptiveRatio},
        {"libinput-flat", "libinput:?profile=flat", 0, kBareGain, kLibinputFlatRatio},
    };
    for (const char* profile :
         {"none", "classic", "polynomial", "smoothlinear", "simple", "power", "linear",
          "smoothlimited"}) {
        cases.push_back({std::string("xorg-") + profile, std::string("xorg:") + profile,
                         kPredictableTargetNs});
    }
    return cases;
}

void printSummary(const std::vector<FunctionCase>& cases, const std::vector<int>& loadSizes,
                  const bench::Results& results, std::ostream& out) {
    int runs = 0;
    for (const auto& entry : results) runs = entry.second.runs;
    const bench::Stroke& stroke = environment().stroke;
    out << "Per-event cost, ns (median of " << runs << " run" << (runs == 1 ? "" : "s")
        << "); stroke of " << stroke.reports.size() << " reports at " << kRateHz
        << " Hz, counts up to " << bench::largestCount(stroke) << " per axis, "
        << bench::formatted(100 * bench::stillShare(stroke), 2) << " % without motion\n";
    char line[256];
    std::snprintf(line, sizeof(line), "%-30s %10s %10s %13s %14s  %s\n", "function", "applyi",
                  "applyd", "allocs/event", "target", "verdict");
    out << line;
    int missed = 0;
    std::string ratios;
    for (const FunctionCase& c : cases) {
        const auto i = results.find("applyi/" + c.name);
        const auto d = results.find("applyd/" + c.name);
        if (i == results.end() || d == results.end()) continue;  // filtered out
        const double allocations =
            std::max(i->second.counter("allocs"), d->second.counter("allocs"));
        bool met = allocations == 0;
        std::string target = "<= " + bench::formatted(c.targetNs, 0);
        if (c.baseline.empty()) {
            met = met && i->second.realNs <= c.targetNs && d->second.realNs <= c.targetNs;
        } else {
            const auto bi = results.find("applyi/" + c.baseline);
            const auto bd = results.find("applyd/" + c.baseline);
            target = "<= " + bench::formatted(c.targetRatio, 0) + "x " + c.baseline;
            if (bi == results.end() || bd == results.end()) {
                met = false;  // the baseline was filtered out: no verdict possible
            } else {
                const double ratioI = i->second.realNs / bi->second.realNs;
                const double ratioD = d->second.realNs / bd->second.realNs;
                met = met && ratioI <= c.targetRatio && ratioD <= c.targetRatio;
                std::snprintf(line, sizeof(line), "%-30s %10s %10s %10s\n", c.name.c_str(),
                              bench::formatted(ratioI, 2).c_str(),
                              bench::formatted(ratioD, 2).c_str(), target.c_str());
                ratios += line;
            }
        }
        if (!met) ++missed;
        std::snprintf(line, sizeof(line), "%-30s %10s %10s %13s %14s  %s\n", c.name.c_str(),
                      bench::formatted(i->second.realNs, 1).c_str(),
                      bench::formatted(d->second.realNs, 1).c_str(),
                      bench::formatted(allocations, 3).c_str(), target.c_str(),
                      met ? "met" : "MISSED");
        out << line;
    }
    if (!ratios.empty()) {
        out << "\nCost over the bare constant gain (" << kBareGain << ") in this run\n";
        std::snprintf(line, sizeof(line), "%-30s %10s %10s %10s\n", "function", "applyi",
                      "applyd", "target");
        out << line << ratios;
    }
    out << "\nTable loading (Interpolation construction), median\n";
    std::snprintf(line, sizeof(line), "%-30s %10s %12s\n", "table", "entries", "ms");
    out << line;
    for (int size : loadSizes) {
        const auto found = results.find("load/interp-" + std::to_string(size));
        if (found == results.end()) continue;
        std::snprintf(line, sizeof(line), "%-30s %10s %12s\n",
                      ("interp-" + std::to_string(size)).c_str(),
                      bench::formatted(found->second.counter("entries"), 0).c_str(),
                      bench::formatted(found->second.realNs / 1e6, 3).c_str());
        out << line;
    }
    out << "\nper-event targets missed: " << missed << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> loadSizes = {200, 100000};
    bench::BenchDirectory data({200, 5000, 100000}, {"constant:?cdgain=1", "sigmoid:"});
    const std::vector<FunctionCase> cases = functionCases(data);

    for (const FunctionCase& c : cases) {
        benchmark::RegisterBenchmark(("applyi/" + c.name).c_str(), perEvent<int>, c.uri);
        benchmark::RegisterBenchmark(("applyd/" + c.name).c_str(), perEvent<double>, c.uri);
    }
    for (int size : loadSizes) {
        const std::string uri =
            "interp:" + data.interpolationDirectory() + "?f=t" + std::to_string(size);
        benchmark::RegisterBenchmark(("load/interp-" + std::to_string(size)).c_str(),
                                     tableLoading, uri)
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::SummaryReporter reporter([&](const bench::Results& results, std::ostream& out) {
        printSummary(cases, loadSizes, results, out);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
