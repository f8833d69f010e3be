// The data files the function benchmarks read, written at run time into a
// fresh temporary directory that the destructor removes again: an
// interpolation data directory with recorded-looking tables of several
// sizes, and a composition chain file.

#ifndef DARARUDUV_BENCH_BENCHDIRECTORY_H
#define DARARUDUV_BENCH_BENCHDIRECTORY_H

#include <string>
#include <vector>

namespace bench {

class BenchDirectory {
public:
    // Creates the directory in the system's temporary directory with a table named
    // "t<M>" of max-counts M for each M of tableSizes, and a chain file
    // holding the function URIs of chain, one per line. Throws
    // std::runtime_error when the directory cannot be made or written.
    BenchDirectory(const std::vector<int>& tableSizes, const std::vector<std::string>& chain);
    ~BenchDirectory();

    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    // The interpolation data directory (config.dict and t<M>.dat files).
    const std::string& interpolationDirectory() const { return interpolation; }
    // The chain file of a "composition:" URI.
    const std::string& chainFile() const { return chain; }

    // The recording devices named in config.dict, so that normalisation
    // rescales against them.
    static const char* recordingDevice() { return "dummy:?cpi=400&hz=125"; }
    static const char* recordingDisplay() { return "dummy:?ppi=96&hz=60"; }

private:
    std::string root;
    std::string interpolation;
    std::string chain;
};

}  // namespace bench

#endif
