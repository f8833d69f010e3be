// Composition chain files: the input is written to a file of the target's own and loaded
// through the factory as "composition:<file>", with dummy devices, and reports run through the
// chain. Chains that reach the machine (see FuzzHarness.h) are skipped. Properties: a chain
// that loads holds one function per non-empty line; only std::runtime_error reports a line
// that is no function.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzHarness.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;
using travik::fuzz::check;

namespace {

std::string chainFile;
DummyZevozozuDevice* mouse;
DummyDisplayDevice* screen;

std::size_t nonEmptyLines(const std::string& text) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    mouse = new DummyZevozozuDevice(URI("dummy:?cpi=800&hz=125"));
    screen = new DummyDisplayDevice(URI("dummy:?bw=1920&bh=1080&w=508&h=285.75"));
    char name[] = "/tmp/dararuduv-fuzz-chain-XXXXXX";
    const int fd = mkstemp(name);
    check(fd >= 0, "a chain file of the target's own can be made");
    close(fd);
    chainFile = name;
    std::atexit([] { unlink(chainFile.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::FILE* out = std::fopen(chainFile.c_str(), "wb");
        check(out != nullptr, "the chain file can be written");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    const std::string uri = "composition:" + chainFile;
    if (!travik::fuzz::isSafeFunctionURI(uri, chainFile)) return 0;

    std::unique_ptr<TransferFunction> chain;
    try {
        chain.reset(TransferFunction::create(uri, mouse, screen));
    } catch (const std::runtime_error&) {
        return 0;  // a line that is no function: the factory's error
    }
    check(chain != nullptr, "the factory returns a function or throws");

    const std::string path = chain->getURI(false).path;
    std::size_t stages = 0;
    for (char c : path) stages += c == '/';
    check(stages == nonEmptyLines(text), "one function per non-empty line", path);

    const int reports[][2] = {{0, 0}, {1, 0}, {-3, 4}, {127, -127}, {2147483647, 1}};
    TimeStamp::nanotime t = 1000000000;
    for (const auto& report : reports) {
        int px = 0, py = 0;
        double fx = 0, fy = 0;
        chain->applyi(report[0], report[1], &px, &py, t);
        chain->applyd(report[0], report[1], &fx, &fy, t);
        t += 8 * TimeStamp::one_millisecond;
    }
    chain->clearState();
    return 0;
}
