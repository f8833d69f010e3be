#include "travik/functions/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "travik/foundation/FileUtils.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

Interpolation::Interpolation(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : input(input),
      output(output),
      normalize(false),
      lastX(0),
      lastY(0),
      remainderX(0),
      remainderY(0),
      table(1, 0.0f) {
    if (uri.scheme != "interp")
        std::cerr << "Interpolation warning: scheme is '" << uri.scheme
                  << "', should be 'interp'" << std::endl;

    URI::getQueryArg(uri.query, "f", &functionName);
    URI::getQueryArg(uri.query, "normalize", &normalize);
    directory = uri.opaque.empty() ? uri.path : uri.opaque;

    const std::string configPath = directory + "/config.dict";
    if (!configuration.loadFrom(configPath)) {
        std::cerr << "Unable to open the interpolation file " << configPath << std::endl;
        problem = "cannot read " + configPath;
        normalize = false;  // there are no recording devices
        clearState();
        return;
    }

    const std::string deviceURI = configuration.get<std::string>("dararuduv-input");
    const std::string displayURI = configuration.get<std::string>("dararuduv-output");
    if (!deviceURI.empty() && !displayURI.empty()) {
        // Held by unique_ptr, so a display that fails after the device was
        // made does not leak the device.
        recordingDevice.reset(ZevozozuDevice::create(deviceURI));
        recordingDisplay.reset(DisplayDevice::create(displayURI));
    } else {
        normalize = false;
    }

    systemLabel = configuration.get<std::string>("system");
    constructAccMap();
    if (functionName.empty())
        functionName = configuration.get<std::string>("default-function");
    loadFromDirectory();
    clearState();
}

Interpolation::~Interpolation() {}

void Interpolation::clearState() {
    lastX = 0;
    lastY = 0;
    remainderX = 0;
    remainderY = 0;
}

void Interpolation::constructAccMap() {
    const std::vector<std::string> functions =
        split(configuration.get<std::string>("functions"), ",");
    const std::vector<std::string> aliasList =
        split(configuration.get<std::string>("function-aliases"), ",");
    const std::size_t count = std::min(functions.size(), aliasList.size());
    for (std::size_t i = 0; i < count; ++i)
        aliases[aliasList[i]] = functions[i];
}

std::string Interpolation::replaceAlias(std::string& alias) {
    const auto found = aliases.find(alias);
    return found == aliases.end() ? alias : found->second;
}

void Interpolation::loadFromDirectory() {
    ConfigDict d;
    std::string file = directory + "/" + replaceAlias(functionName) + ".dat";
    std::string missing;
    if (!d.loadFrom(file)) {
        std::cerr << "Unable to open the interpolation data from " << file << std::endl;
        missing = "no table '" + functionName + "' (cannot read " + file + ")";
        // The fallback name is used as it stands, not as an alias.
        file = directory + "/" + configuration.get<std::string>("default-function") + ".dat";
        if (d.loadFrom(file))
            std::cerr << "Loaded the default function from" << file << std::endl;
    }
    // When both loads failed d is empty and the table becomes the single 0.
    buildTable(d, file);
    if (!missing.empty()) problem = missing;
}

void Interpolation::loadTableFromConfig(ConfigDict& d) { buildTable(d, "table dictionary"); }

void Interpolation::loadTableStr(std::string text) {
    ConfigDict d;
    d.load(text);
    buildTable(d, "table text");
}

// Table construction, for a file with max-counts M:
//   1. entries 0 ... M start at 0; entry M is preset from key M + 1;
//   2. every key i in 1 ... M with a positive value sets entry i (pixels for
//      a report of i counts); index 0 counts as known;
//   3. the unknown entries are filled linearly between their known
//      neighbours (Interpolate);
//   4. each entry i >= 1 is divided by i (TableToCoefficients).
// For M = 4 with "1" = 2, "3" = 9, "4" = 16: pixels 0, 2, 5.5, 9, 16 and
// gains 0, 2, 2.75, 3, 4.
void Interpolation::buildTable(ConfigDict& d, const std::string& source) {
    // Stream extraction: a value that does not begin with an integer reads
    // as 0, one beyond the int range as INT_MIN or INT_MAX (so rejected).
    const int maxCounts = d.get<int>("max-counts");
    problem.clear();
    if (maxCounts < 0 || maxCounts > maxTableCounts) {
        // M + 1 would overflow near the int limit, and large tables ask for
        // gigabytes; a negative size has no meaning.
        std::cerr << "Interpolation warning: max-counts " << d.get<std::string>("max-counts")
                  << " of " << source << " is outside 0 ... " << maxTableCounts
                  << ", using a gain of 0" << std::endl;
        problem = "max-counts " + d.get<std::string>("max-counts") + " of " + source +
                  " is outside 0 ... " + std::to_string(maxTableCounts);
        table.assign(1, 0.0f);
        return;
    }
    const int entries = maxCounts + 1;
    table.assign(entries, 0.0f);
    // The key one past the end presets the last anchor; key M, when it holds
    // a positive value, overwrites it below.
    table[maxCounts] = d.get<float>(iToStr(maxCounts + 1));

    std::vector<int> previous(entries, 0);
    std::vector<int> next(entries, maxCounts);
    for (int i = 1; i <= maxCounts; ++i) {
        const float pixels = d.get<float>(iToStr(i));
        if (pixels > 0) {
            table[i] = pixels;
            previous[i] = i;
        } else {
            previous[i] = previous[i - 1];
        }
    }
    for (int j = maxCounts - 1; j >= 1; --j)
        next[j] = previous[j] == j ? j : next[j + 1];

    Interpolate(previous, next);
    TableToCoefficients();
    if (std::none_of(table.begin(), table.end(), [](float gain) { return gain > 0; }))
        problem = source + " holds no positive gain";
}

void Interpolation::Interpolate(std::vector<int>& previous, std::vector<int>& next) {
    // Only indices that both vectors and the table hold are touched.
    const std::size_t count = std::min(table.size(), std::min(previous.size(), next.size()));
    for (std::size_t i = 0; i < count; ++i) {
        const int a = previous[i];
        const int b = next[i];
        if (a == b)
            continue;
        if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= table.size() ||
            static_cast<std::size_t>(b) >= table.size())
            continue;  // an index outside the table: leave the entry alone
        table[i] = (static_cast<float>(static_cast<int>(i) - a) / static_cast<float>(b - a)) *
                       (table[b] - table[a]) +
                   table[a];
    }
}

void Interpolation::TableToCoefficients() {
    for (std::size_t i = 1; i < table.size(); ++i)
        table[i] = table[i] / static_cast<float>(i);
}

float Interpolation::valueFromTable(unsigned int speed) const {
    return speed < table.size() ? table[speed] : table.back();
}

double Interpolation::valueFromTable(double speed) const {
    // Converting a negative, NaN or huge double to an unsigned index is
    // undefined, so the ends are settled here: the table size is at most
    // maxTableCounts + 1, far inside the unsigned range.
    if (!(speed >= 0))
        return valueFromTable(0u);
    const double last = static_cast<double>(table.size() - 1);
    if (speed >= last)
        return table.back();
    const double lo = std::floor(speed);
    const double hi = std::ceil(speed);
    const double v = valueFromTable(static_cast<unsigned int>(lo));
    if (lo >= hi)
        return v;
    return (valueFromTable(static_cast<unsigned int>(hi)) - v) * ((speed - lo) / (hi - lo)) + v;
}

void Interpolation::applyi(int dx, int dy, int* dxPixels, int* dyPixels, TimeStamp::nanotime) {
    // Direction memory: a value above 0 is positive, anything else negative,
    // so the first positive motion after clearState also "changes" direction.
    if (dx != 0) {
        if ((dx > 0) != (lastX > 0))
            remainderX = 0;
        lastX = dx;
    }
    if (dy != 0) {
        if ((dy > 0) != (lastY > 0))
            remainderY = 0;
        lastY = dy;
    }

    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    float speed = std::floor(std::sqrt(fx * fx + fy * fy));
    if (normalize) {
        const double ratio = travik::round(recordingDevice->getResolution()) /
                             travik::round(input->getResolution());
        speed = static_cast<float>(speed * ratio);
    }
    const float gain = static_cast<float>(valueFromTable(static_cast<double>(speed)));

    float outX = fx * gain;
    float outY = fy * gain;
    if (normalize) {
        const float ratio = static_cast<float>(output->getResolution(nullptr, nullptr, nullptr) /
                                               recordingDisplay->getResolution(nullptr, nullptr,
                                                                               nullptr));
        outX *= ratio;
        outY *= ratio;
    }

    const float x = outX + remainderX;
    const float y = outY + remainderY;
    const float wholeX = AbsFloor(x);
    const float wholeY = AbsFloor(y);
    *dxPixels = truncatePixels(wholeX);
    *dyPixels = truncatePixels(wholeY);
    // A saturated or NaN result keeps no remainder (it would not stay below 1).
    remainderX = static_cast<float>(*dxPixels) == wholeX ? x - wholeX : 0.0f;
    remainderY = static_cast<float>(*dyPixels) == wholeY ? y - wholeY : 0.0f;
}

void Interpolation::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                           TimeStamp::nanotime) {
    const double x = dx;
    const double y = dy;
    double speed = std::floor(std::sqrt(x * x + y * y));
    if (normalize)
        speed = speed * (travik::round(recordingDevice->getResolution()) /
                         travik::round(input->getResolution()));
    const double gain = valueFromTable(speed);
    double outX = x * gain;
    double outY = y * gain;
    if (normalize) {
        const double ratio = output->getResolution(nullptr, nullptr, nullptr) /
                             recordingDisplay->getResolution(nullptr, nullptr, nullptr);
        outX *= ratio;
        outY *= ratio;
    }
    *dxPixels = outX;
    *dyPixels = outY;
}

URI Interpolation::getURI(bool expanded) const {
    URI uri;
    uri.scheme = "interp";
    uri.path = directory;
    // Class 1 (letters, digits, ! $ ' ( ) * , - . _) passes unchanged, so
    // ordinary names are written as they are; "&", "=", "#" and the like are
    // escaped so that the text loads back with the same name.
    URI::addQueryArg(uri.query, "f", URI::encode(functionName, 1));
    if (expanded || normalize)
        URI::addQueryArg(uri.query, "normalize", normalize ? 1 : 0);
    return uri;
}

}  // namespace travik
