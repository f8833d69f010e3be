// Interpolation::loadTableStr on arbitrary table text, then reports of every length through
// the resulting table. Properties: the table has max-counts + 1 entries (one when max-counts
// is refused); applyi and applyd accept every report. Table texts whose "max-counts" lies
// between kLargestFuzzedTable and the library's own limit are skipped: they are valid but take
// milliseconds each to build, which would slow the search down a hundredfold.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzHarness.h"
#include "travik/foundation/ConfigDict.h"
#include "travik/functions/Interpolation.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;
using travik::fuzz::check;

namespace {

const int kLargestFuzzedTable = 20000;

DummyZevozozuDevice* mouse;
DummyDisplayDevice* screen;
Interpolation* function;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    mouse = new DummyZevozozuDevice(URI("dummy:?cpi=400&hz=125"));
    screen = new DummyDisplayDevice(URI("dummy:?ppi=96"));
    // An empty directory of its own: no config.dict, so the table starts as the single 0 and
    // only loadTableStr fills it.
    char directory[] = "/tmp/dararuduv-fuzz-interp-XXXXXX";
    check(mkdtemp(directory) != nullptr, "a scratch directory can be made");
    URI uri(std::string("interp:") + directory);
    function = new Interpolation(uri, mouse, screen);
    rmdir(directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ConfigDict dict;
    dict.load(text);
    const int maxCounts = dict.get<int>("max-counts");
    if (maxCounts > kLargestFuzzedTable && maxCounts <= Interpolation::maxTableCounts) return 0;

    function->loadTableStr(text);
    const bool accepted = maxCounts >= 0 && maxCounts <= Interpolation::maxTableCounts;
    check(function->tableSize() == (accepted ? static_cast<std::size_t>(maxCounts) + 1 : 1u),
          "the table has max-counts + 1 entries, or one when refused", text);

    function->clearState();
    const int beyond = maxCounts < 2147483647 ? maxCounts + 1 : maxCounts;
    const int lengths[] = {0, 1, 2, 3, -1, -7, 100, maxCounts, beyond, 2147483647,
                           -2147483647 - 1};
    for (int dx : lengths) {
        for (int dy : {0, 1, -3, dx}) {
            int px = 0, py = 0;
            double fx = 0, fy = 0;
            function->applyi(dx, dy, &px, &py, TimeStamp::undef);
            function->applyd(dx, dy, &fx, &fy, TimeStamp::undef);
        }
    }
    function->valueFromTable(static_cast<unsigned int>(maxCounts) + 5u);
    function->valueFromTable(-1.5);
    function->valueFromTable(1e300);
    return 0;
}
