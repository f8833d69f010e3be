// Prints one digest per transfer function of everything it returns over the
// benchmark's stroke and over a stream of unusual reports (large counts,
// zero motion, uneven and repeated times), for several device settings. Two
// builds whose digests agree gave bit-identical results for all of it: run
// it before and after an optimisation of a function (scripts/bench
// --digest).

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BenchDirectory.h"
#include "Stroke.h"
#include "travik/foundation/URI.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace {

using travik::TimeStamp;
using travik::TransferFunction;

const TimeStamp::nanotime kStart = 1700000000LL * TimeStamp::one_second;

// FNV-1a over the bytes of every value.
class Digest {
public:
    template <typename T>
    void add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes) {
            hash ^= byte;
            hash *= 1099511628211ULL;
        }
    }
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ULL;
};

// Large counts (beyond any cache), zero motion, reversals, time stamps that
// repeat, jump or are missing.
std::vector<bench::StrokeReport> unusualReports() {
    std::vector<bench::StrokeReport> reports;
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    std::int64_t now = 0;
    for (int i = 0; i < 6000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int pick = static_cast<int>(state >> 33);
        const int range = (i / 500) % 3 == 0 ? 7 : ((i / 500) % 3 == 1 ? 130 : 2000);
        const int dx = pick % (2 * range + 1) - range;
        const int dy = (pick / 4099) % (2 * range + 1) - range;
        const int gap = (pick >> 7) % 10;
        now += gap == 0 ? 0 : (gap < 8 ? gap * 700000 : 350000000);
        reports.push_back(bench::StrokeReport{dx, dy, now});
    }
    return reports;
}

std::vector<std::string> functionURIs(const bench::BenchDirectory& data) {
    const std::string curves = "interp:" + data.interpolationDirectory();
    const std::string inner = travik::URI::encode("constant:?cdgain=4", 1);
    std::vector<std::string> uris = {
        "constant:", "constant:?cdgain=0.7&nosubpix=1", "naive:?cdgain=2", "naive:?cdgain=0.3",
        "sigmoid:", "sigmoid:?gmin=0.5&gmax=9&v1=0.01&v2=0.5&nosubpix",
        curves + "?f=t200", curves + "?f=t200&normalize=1", curves + "?f=t5000",
        curves + "?f=t5000&normalize=1",
        "subpixel:?cardinality=1000&widgetSize=200&transFunc=" + inner,
        "subpixel:?cardinality=5000&widgetSize=300&resHuman=900&transFunc=" +
            travik::URI::encode("sigmoid:", 1),
        "composition:" + data.chainFile(), "xorg:noop", "xorg:noop?normalize=1",
        "xorg:lightweight", "xorg:lightweight?thr=0&num=3&den=2", "xorg:noop?server=1.21",
        "xorg:lightweight?server=1.21",
    };
    for (const char* profile : {"none", "classic", "devicespecific", "polynomial",
                                "smoothlinear", "simple", "power", "linear", "smoothlimited"}) {
        const std::string base = std::string("xorg:") + profile;
        uris.push_back(base);
        uris.push_back(base + "?num=7&den=3&thr=2&cm=4.5&ca=0.8&ma=1.3");
        uris.push_back(base + "?thr=0&ca=0.5&normalize=1");
        // The X server 1.21's routines share steps with the older ones.
        uris.push_back(base + "?server=1.21");
        uris.push_back(base + "?num=7&den=3&thr=2&cm=4.5&ca=0.8&ma=1.3&server=1.21");
    }
    return uris;
}

}  // namespace

int main() {
    bench::BenchDirectory data({200, 5000}, {"constant:?cdgain=1", "sigmoid:"});
    const bench::Stroke stroke = bench::makeStroke(8192, 1000);
    const std::vector<bench::StrokeReport> unusual = unusualReports();
    const char* setups[][2] = {
        {"dummy:?cpi=800&hz=1000", "dummy:?ppi=110"},
        {"dummy:?cpi=400&hz=125", "dummy:?ppi=96"},
        {"dummy:?cpi=1600&hz=500", "dummy:?ppi=220"},
    };
    for (const std::string& uri : functionURIs(data)) {
        Digest digest;
        for (const auto& setup : setups) {
            std::unique_ptr<travik::ZevozozuDevice> device(travik::ZevozozuDevice::create(setup[0]));
            std::unique_ptr<travik::DisplayDevice> display(travik::DisplayDevice::create(setup[1]));
            for (int integer = 0; integer < 2; ++integer) {
                std::unique_ptr<TransferFunction> function(
                    TransferFunction::create(uri, device.get(), display.get()));
                // The stroke twice (the second time with later times), then
                // the unusual reports.
                TimeStamp::nanotime origin = kStart;
                for (int pass = 0; pass < 3; ++pass) {
                    const std::vector<bench::StrokeReport>& reports =
                        pass < 2 ? stroke.reports : unusual;
                    for (const bench::StrokeReport& report : reports) {
                        if (integer) {
                            int x = 0, y = 0;
                            function->applyi(report.dx, report.dy, &x, &y, origin + report.ns);
                            digest.add(x);
                            digest.add(y);
                        } else {
                            double x = 0, y = 0;
                            function->applyd(report.dx, report.dy, &x, &y, origin + report.ns);
                            digest.add(x);
                            digest.add(y);
                        }
                    }
                    origin += stroke.durationNs + TimeStamp::one_second;
                    if (pass == 1) function->clearState();
                }
            }
        }
        // The temporary directory differs from run to run: named by its role.
        std::string label = uri;
        const std::string& root = data.interpolationDirectory();
        for (std::size_t at; (at = label.find(root)) != std::string::npos;)
            label.replace(at, root.size(), "<curves>");
        const std::string& chain = data.chainFile();
        for (std::size_t at; (at = label.find(chain)) != std::string::npos;)
            label.replace(at, chain.size(), "<chain>");
        std::printf("%016" PRIx64 "  %s\n", digest.value(), label.c_str());
    }
    return 0;
}
