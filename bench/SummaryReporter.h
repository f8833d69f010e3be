// The console output of Google Benchmark, followed by a summary that the
// benchmark program draws from the results: with --benchmark_repetitions=N
// each result is the median of the N runs, otherwise the one run.

#ifndef DARARUDUV_BENCH_SUMMARYREPORTER_H
#define DARARUDUV_BENCH_SUMMARYREPORTER_H

#include <benchmark/benchmark.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <string>

namespace bench {

struct Result {
    double realNs = 0;  // wall time per iteration
    double cpuNs = 0;   // CPU time of the benchmark thread per iteration
    std::map<std::string, double> counters;  // as reported (rates and averages applied)
    int runs = 0;       // repetitions the result summarises

    // The counter, or fallback when the benchmark did not report it.
    double counter(const std::string& name, double fallback = -1) const;
};

typedef std::map<std::string, Result> Results;  // by benchmark name

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    typedef std::function<void(const Results&, std::ostream&)> Summary;

    explicit SummaryReporter(Summary summary);

    void ReportRuns(const std::vector<Run>& reports) override;
    // Prints the summary after everything has run.
    void Finalize() override;

private:
    Summary summary;
    Results results;
};

// "12.3" with the given number of decimals, or "-" for a negative value.
std::string formatted(double value, int decimals);

}  // namespace bench

#endif
