// dararuduv-example: turns a scripted mouse stroke into pointer motion.
//
// A zevozozu device, a display and a transfer function are created from URIs. The stroke is a
// short burst of counts that rises and falls in speed, one report per millisecond, as a
// 1000 Hz mouse would send it. Each report is converted twice, through applyi (whole pixels,
// with the remainders the function carries) and through applyd (fractional pixels), by two
// instances made from the same URI so that neither path disturbs the other's state.
//
// Given a real device ('--device any:' or an input: URI), it prints the reports as they come
// instead, until Ctrl-C or the time limit of --seconds.

#include "travik/travik.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kUsage =
    "usage: dararuduv-example [--device URI] [--display URI] [--function URI] [--seconds N]\n"
    "\n"
    "Feeds a scripted stroke (1 ms between reports) through a transfer function and prints,\n"
    "per report, the time stamp, the counts and the pixels from applyi and applyd. With a real\n"
    "device it prints the device's reports as they come, until Ctrl-C or the time limit.\n"
    "\n"
    "  --device URI    zevozozu device   (default 'dummy:?cpi=800&hz=1000';\n"
    "                                     'any:' for the first attached mouse or touchpad)\n"
    "  --display URI   display           (default 'dummy:?ppi=110&bw=1920&bh=1080&hz=60';\n"
    "                                     'any:' for the X display of DISPLAY)\n"
    "  --function URI  transfer function (default 'sigmoid:')\n"
    "  --seconds N     with a real device, stop after N seconds (default: at Ctrl-C)\n"
    "  --help          this text\n";

struct Options {
    std::string device = "dummy:?cpi=800&hz=1000";
    std::string display = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";
    std::string function = "sigmoid:";
    double seconds = 0;  // 0: no time limit
};

// Exits with status 2 on a usage error, after naming it.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (arg == "--seconds") {
            char* end = nullptr;
            options.seconds = i + 1 < argc ? std::strtod(argv[i + 1], &end) : -1;
            if (i + 1 >= argc || *end != '\0' || !(options.seconds > 0)) {
                std::cerr << "dararuduv-example: --seconds needs a positive number\n";
                std::exit(2);
            }
            ++i;
            continue;
        }
        std::string* target = nullptr;
        if (arg == "--device") target = &options.device;
        else if (arg == "--display") target = &options.display;
        else if (arg == "--function") target = &options.function;
        if (!target) {
            std::cerr << "dararuduv-example: unknown option '" << arg << "'\n" << kUsage;
            std::exit(2);
        }
        if (i + 1 >= argc) {
            std::cerr << "dararuduv-example: option '" << arg << "' needs a URI\n";
            std::exit(2);
        }
        *target = argv[++i];
    }
    return options;
}

// The stroke: counts per report along a diagonal that leans to the right, speeding up from
// rest to 24 counts per report and slowing down again, then a short pull back to the left.
const double kPi = 3.14159265358979323846;

std::vector<std::pair<int, int>> scriptedStroke() {
    std::vector<std::pair<int, int>> stroke;
    const int peak = 24;
    for (int i = 0; i <= 12; ++i) {
        // Half a sine period: smooth acceleration and deceleration.
        const double speed = peak * std::sin(kPi * i / 12.0);
        const int dx = static_cast<int>(std::lround(speed));
        stroke.emplace_back(dx, static_cast<int>(std::lround(speed / 3.0)));
    }
    for (int dx : {-1, -2, -3, -2, -1}) stroke.emplace_back(dx, 0);
    return stroke;
}

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

// What the callback of a real device works with. The callback runs on the device's reader
// thread, the only thread that uses the two functions while the device reports.
struct LiveContext {
    travik::TransferFunction* integerPath;
    travik::TransferFunction* realPath;
    std::atomic<long> reports{0};
};

void printReport(void* context, travik::TimeStamp::nanotime t, int dx, int dy, int buttons) {
    LiveContext* live = static_cast<LiveContext*>(context);
    int px = 0, py = 0;
    double rx = 0, ry = 0;
    live->integerPath->applyi(dx, dy, &px, &py, t);
    live->realPath->applyd(dx, dy, &rx, &ry, t);
    std::printf("%-30s %5d %5d %3d   %7d %7d   %10.4f %10.4f\n",
                travik::TimeStamp::int2string(t).c_str(), dx, dy, buttons, px, py, rx, ry);
    std::fflush(stdout);
    ++live->reports;
}

// Prints the reports of a real device until Ctrl-C or the time limit. Says so while no
// attached device fits the URI.
void runLive(travik::ZevozozuDevice& input, travik::TransferFunction& integerPath,
             travik::TransferFunction& realPath, double seconds) {
    LiveContext live{&integerPath, &realPath};
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::printf("%-30s %5s %5s %3s   %7s %7s   %10s %10s\n", "time", "dx", "dy", "btn",
                "applyi x", "y", "applyd x", "y");
    std::fflush(stdout);
    input.setZevozozuCallback(printReport, &live);

    const auto start = std::chrono::steady_clock::now();
    bool wasActive = !input.isActive();  // so that the first pass says where we stand
    while (!interrupted) {
        const bool active = input.isActive();
        if (active != wasActive) {
            if (active)
                std::cerr << "reading " << input.getURI(false, false) << " (Ctrl-C to stop)"
                          << std::endl;
            else
                std::cerr << "waiting for a device that fits " << input.getURI(false, false)
                          << " to be attached..." << std::endl;
            wasActive = active;
        }
        if (seconds > 0 && std::chrono::steady_clock::now() - start >=
                               std::chrono::duration<double>(seconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The device must stop calling back before the functions go away.
    input.setZevozozuCallback(nullptr, nullptr);
    std::cerr << live.reports << " reports" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    try {
        std::unique_ptr<travik::ZevozozuDevice> input(
            travik::ZevozozuDevice::create(options.device));
        std::unique_ptr<travik::DisplayDevice> output(
            travik::DisplayDevice::create(options.display));
        std::unique_ptr<travik::TransferFunction> integerPath(
            travik::TransferFunction::create(options.function, input.get(), output.get()));
        std::unique_ptr<travik::TransferFunction> realPath(
            travik::TransferFunction::create(options.function, input.get(), output.get()));

        // What the display reports of itself (for 'any:', the X server's default screen).
        const travik::DisplayDevice::Bounds bounds = output->getBounds();
        const travik::DisplayDevice::Size size = output->getSize();
        double hppi = 0, vppi = 0;
        const double ppi = output->getResolution(&hppi, &vppi);
        std::printf("display bounds %g,%g %gx%g px, size %gx%g mm, resolution %.2f ppi "
                    "(%.2f x %.2f), refresh rate %g Hz\n",
                    bounds.x, bounds.y, bounds.width, bounds.height, size.width, size.height, ppi,
                    hppi, vppi, output->getRefreshRate());

        if (dynamic_cast<travik::SystemZevozozuDevice*>(input.get())) {
            runLive(*input, *integerPath, *realPath, options.seconds);
            return 0;
        }

        std::printf("%-30s %5s %5s   %7s %7s   %10s %10s\n", "time", "dx", "dy", "applyi x",
                    "y", "applyd x", "y");
        travik::TimeStamp::nanotime t = travik::TimeStamp::now();
        int sumX = 0, sumY = 0;
        double realX = 0, realY = 0;
        for (const auto& [dx, dy] : scriptedStroke()) {
            t += travik::TimeStamp::one_millisecond;
            int px = 0, py = 0;
            double rx = 0, ry = 0;
            integerPath->applyi(dx, dy, &px, &py, t);
            realPath->applyd(dx, dy, &rx, &ry, t);
            sumX += px;
            sumY += py;
            realX += rx;
            realY += ry;
            std::printf("%-30s %5d %5d   %7d %7d   %10.4f %10.4f\n",
                        travik::TimeStamp::int2string(t).c_str(), dx, dy, px, py, rx, ry);
        }
        std::printf("%-30s %5s %5s   %7d %7d   %10.4f %10.4f\n", "total", "", "", sumX, sumY,
                    realX, realY);
        std::cout << "device:   " << input->getURI(true, false) << "\n"
                  << "display:  " << output->getURI(true) << "\n"
                  << "function: " << integerPath->getURI(true) << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "dararuduv-example: " << error.what() << std::endl;
        return 2;
    }
    return 0;
}
