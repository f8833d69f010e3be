/*
 * Collects one Result per benchmark while Google Benchmark prints its usual table, then hands them
 * all to the caller's summary function. ReportRuns fills the results map as runs complete, and
 * Finalize passes it on with the same output stream, so the summary follows the table.
 */
#include "SummaryReporter.h"

#include <cstdio>
#include <iostream>

namespace bench {

namespace {

double toNanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    // Times arrive in each benchmark's own unit; 2.5 ms becomes 2500000 ns, so results can be
    // compared.
    case benchmark::kNanosecond: return value;
    case benchmark::kMicrosecond: return value * 1e3;
    case benchmark::kMillisecond: return value * 1e6;
    case benchmark::kSecond: return value * 1e9;
    }
    return value;
}

}  // namespace

double Result::counter(const std::string& name, double fallback) const {
    const auto found = counters.find(name);
    return found == counters.end() ? fallback : found->second;
}

SummaryReporter::SummaryReporter(Summary summary)
    : ConsoleReporter(OO_Tabular), summary(std::move(summary)) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred) continue;
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // With several repetitions the single runs, the mean and the other aggregates are dropped,
        // leaving the median as the one result per name.
        if (!single && !median) continue;
        Result result;
        result.realNs = toNanoseconds(run.GetAdjustedRealTime(), run.time_unit);
        result.cpuNs = toNanoseconds(run.GetAdjustedCPUTime(), run.time_unit);
        for (const auto& counter : run.counters) result.counters[counter.first] = counter.second;
        result.runs = single ? 1 : static_cast<int>(run.repetitions);
        // Keyed by the registered name and arguments, without the run's
        // settings (min_time, iterations, ...).
        std::string name = run.run_name.function_name;
        // Function "delivery" with argument 4 is stored as "delivery/4", the key a summary must
        // look up.
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        results[name] = result;
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\n";
    summary(results, out);
    out.flush();
}

std::string formatted(double value, int decimals) {
    // Negative values stand for missing ones, such as the default fallback of Result::counter.
    if (value < 0) return "-";
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

}  // namespace bench
