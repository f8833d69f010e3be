// Heap allocations counted in a benchmark executable: it replaces the global
// operator new (all forms), so every allocation made through it by the
// executable and the libraries it loads, the library under test included,
// is counted. malloc called directly is not.

#ifndef DARARUDUV_BENCH_ALLOCATIONCOUNTER_H
#define DARARUDUV_BENCH_ALLOCATIONCOUNTER_H

#include <cstdint>

namespace bench {

// Allocations through operator new by every thread since the process
// started. Any thread.
std::uint64_t allocationCount();

}  // namespace bench

#endif
