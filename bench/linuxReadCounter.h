// Counts, for the delivery benchmark, what the library's reader threads do
// with the emulated nodes: the executable interposes poll and read (ahead of
// the umockdev preload library and the C library, to which every call passes
// on unchanged) and counts the calls on descriptors of the watched
// terminals (linuxEmulatedMice::terminal).

#ifndef DARARUDUV_BENCH_LINUXREADCOUNTER_H
#define DARARUDUV_BENCH_LINUXREADCOUNTER_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ReadCounts {
    std::uint64_t wakeUps = 0;     // poll calls that returned a watched descriptor ready
    std::uint64_t dataReads = 0;   // reads that returned bytes
    std::uint64_t emptyReads = 0;  // reads that returned nothing (EAGAIN, an error or 0)
};

// Starts counting from 0 on descriptors of these terminals (an empty list
// stops counting).
void watchTerminals(const std::vector<std::string>& terminals);
ReadCounts readCounts();

}  // namespace bench

#endif
