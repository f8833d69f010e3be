// generate-curves: writes the recorded-curve data directories that the "windows" and "osx"
// transfer functions read (windows/epp, windows/no-epp, darwin-15 under "travik-zembra").
//
// Each directory gets a config.dict, one NAME.dat table per slider position or setting, and a
// README. A table gives, for every report length n = 1 ... kMaxCounts (counts in one motion
// report), the pixels that the emulated system produces for that one report, before its own
// sub-pixel carry. The interpolation function turns these into gains (pixels per count).
//
// The output depends on nothing but this file: the same program writes the same bytes on every
// machine (integer arithmetic for OS X, plain IEEE double arithmetic without contraction for
// Windows, values printed in the C locale), so a test can regenerate the data and compare.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// What every table states about its recording.

// Largest report length covered. At 400 cpi and 125 Hz an extreme flick of about 4 m/s is
// ~504 counts per report, so 512 covers what a hand does; longer reports use the gain at 512.
const int kMaxCounts = 512;

// Both systems key their gain on counts per report only. The device and display below fix what
// physical speed a row means: a classic 400 cpi, 125 Hz mouse (the defaults both vendors assume)
// and a 96 ppi display (Windows' logical DPI at 100 % scaling, OS X's screen constant).
const char* const kRecordingDevice = "dummy:?cpi=400&hz=125";
const char* const kRecordingDisplay = "dummy:?ppi=96&hz=60";

struct Table {
    std::string name;    // function name: the file is name + ".dat"
    std::string alias;   // the "f" value the factory writes for this setting
    std::string title;   // one comment line naming the setting
    std::vector<double> pixels;  // pixels[n] for n = 1 ... kMaxCounts; pixels[0] unused
};

struct DataDirectory {
    std::string path;             // relative to the output directory, e.g. "windows/epp"
    std::string system;           // the "system" label (one word)
    std::string defaultFunction;  // a function name, so that it also works as the fallback
    std::vector<std::string> about;   // lines of the README and of config.dict's header
    std::vector<Table> tables;
};

// ---------------------------------------------------------------------------------------------
// Windows pointer ballistics (Microsoft, "Pointer Ballistics for Windows XP", 2002), in the form
// of Windows 8, 8.1, 10 and 11.

// The pointer-speed slider has 11 notches; each writes a MouseSensitivity value of 1 ... 20:
// notches 1 and 2 write 1 and 2, notch k >= 3 writes 2k - 2 (the middle notch 6 writes 10).
int mouseSensitivity(int notch) { return notch <= 2 ? notch : 2 * notch - 2; }

// Default SmoothMouseXCurve and SmoothMouseYCurve of Windows 8 to 11 (registry, 16.16 fixed
// point; the first point is the origin). X is a mouse speed, Y the pointer speed.
const int32_t kSmoothX[5] = {0, 0x6E15, 0x14000, 0x3DC29, 0x280000};
const int32_t kSmoothY[5] = {0, 0x111FD, 0x42400, 0x12FC00, 0x1BBC000};

// One unit of curve X is 3.5 counts per report, and a unit of Y is DPI / 120 pixels per report
// (Windows 8 to 11; DPI is the logical DPI, 96 at 100 % scaling). Both are the values found by
// reverse engineering (Mark Cranness's acceleration-fix builder, whose 1-to-1 curves rely on
// exactly these numbers).
const double kCountsPerCurveUnit = 3.5;
const double kPixelsPerCurveUnit = 96.0 / 120.0;

// Pixels for one report of n counts with "Enhance pointer precision" on: the curve is linear
// between its points and continues along its last segment beyond the last point (n > 140).
//
//   Y |                         /
//     |                    ___/      5 points: segments end at n = 1.5, 4.4, 13.5, 140
//     |            ___----
//     |   ___----
//     |_--______________________ X = n / 3.5
double windowsEppPixels(int n, int sensitivity) {
    double xs[5];
    double ys[5];
    for (int i = 0; i < 5; ++i) {
        xs[i] = kSmoothX[i] / 65536.0;
        ys[i] = kSmoothY[i] / 65536.0;
    }
    const double x = n / kCountsPerCurveUnit;
    int i = 1;
    while (i < 4 && x > xs[i])
        ++i;
    const double y = ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    // The slider scales the result by MouseSensitivity / 10 (the middle notch leaves it alone).
    return y * kPixelsPerCurveUnit * sensitivity / 10.0;
}

// With "Enhance pointer precision" off the counts are multiplied by a constant of the slider:
// MouseSensitivity 1-2: MS / 32, 3-10: (MS - 2) / 8, 11-20: (MS - 6) / 4. (Windows 10 1709 and
// later also scale by DPI / 96, which is 1 at the 96 DPI of these tables.)
double windowsNoEppFactor(int sensitivity) {
    if (sensitivity <= 2)
        return sensitivity / 32.0;
    if (sensitivity <= 10)
        return (sensitivity - 2) / 8.0;
    return (sensitivity - 6) / 4.0;
}

DataDirectory windowsDirectory(bool epp) {
    DataDirectory dir;
    dir.path = epp ? "windows/epp" : "windows/no-epp";
    dir.system = epp ? "windows-8-to-11-enhance-pointer-precision-on"
                     : "windows-enhance-pointer-precision-off";
    dir.defaultFunction = "notch6";
    if (epp) {
        dir.about = {
            "Windows pointer acceleration, \"Enhance pointer precision\" on (Windows 8, 8.1,",
            "10 and 11 at 100 % scaling, 96 DPI).",
            "",
            "Model: the pointer-ballistics algorithm of Microsoft's \"Pointer Ballistics for",
            "Windows XP\" (2002). The length n of one report in counts gives the curve abscissa",
            "x = n / 3.5; the default five-point SmoothMouseXCurve/SmoothMouseYCurve of Windows 8",
            "to 11 (16.16 registry values) is interpolated linearly, and beyond its last point",
            "extended along its last segment; the result times DPI / 120 (= 0.8) is the pointer",
            "motion, scaled by the slider factor MouseSensitivity / 10. The constants 3.5 and",
            "DPI / 120 are the values found by reverse engineering (Mark Cranness's mouse",
            "acceleration fix builder). Computed in double precision.",
        };
    } else {
        dir.about = {
            "Windows pointer motion, \"Enhance pointer precision\" off.",
            "",
            "Model: Microsoft's \"Pointer Ballistics for Windows XP\" (2002): with the option off",
            "the counts are multiplied by a scalar of the pointer-speed slider. The scalars, for",
            "the MouseSensitivity value MS of the slider, are MS / 32 (MS 1-2), (MS - 2) / 8",
            "(MS 3-10) and (MS - 6) / 4 (MS 11-20), as found by decompiling the system's mouse",
            "sensitivity update. Windows 10 1709 and later also scale by DPI / 96, which is 1",
            "at 96 DPI.",
        };
    }
    dir.about.push_back("");
    dir.about.push_back("Slider: 11 notches, Slow to Fast; notch k writes MouseSensitivity k for");
    dir.about.push_back("k <= 2, else 2k - 2. The \"f\" of a \"windows:?slider=S\" function is S,");
    dir.about.push_back("the notch minus 6 (-5 ... 5; 0 is the default middle notch); the aliases");
    dir.about.push_back("of config.dict map it to the table notchK.dat.");

    for (int notch = 1; notch <= 11; ++notch) {
        const int ms = mouseSensitivity(notch);
        Table table;
        table.name = "notch" + std::to_string(notch);
        table.alias = std::to_string(notch - 6);
        std::ostringstream title;
        title << "slider notch " << notch << " of 11 (\"f\" " << table.alias
              << ", MouseSensitivity " << ms << ")";
        table.title = title.str();
        table.pixels.assign(kMaxCounts + 1, 0.0);
        for (int n = 1; n <= kMaxCounts; ++n)
            table.pixels[n] = epp ? windowsEppPixels(n, ms) : n * windowsNoEppFactor(ms);
        dir.tables.push_back(table);
    }
    return dir;
}

// ---------------------------------------------------------------------------------------------
// OS X 10.11 (Darwin 15) pointer acceleration of a generic HID mouse: Apple's published HID
// driver (IOHIDFamily-701.60.2, IOHIPointing), reproduced in its 16.16 fixed-point arithmetic so
// that the tables match the driver bit for bit, integer square root included.

typedef int64_t Fixed;  // a real number times 65536
const Fixed kOne = 65536;

// Products and quotients truncate toward zero, as the driver's 64-bit fixed-point type does.
Fixed fmul(Fixed a, Fixed b) { return a * b / kOne; }
Fixed fdiv(Fixed a, Fixed b) { return a * kOne / b; }
Fixed fpow(Fixed a, int power) {
    Fixed result = a;
    for (int i = 1; i < power; ++i)
        result = fmul(result, a);
    return result;
}

// floor(sqrt(v)) for v >= 0, exact (the double estimate is corrected in integers).
int64_t isqrt(int64_t v) {
    if (v <= 0)
        return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// The parametric curves of the generic mouse driver (property HIDAccelCurves), raw 16.16:
// index (the setting the curve belongs to), gains linear, parabolic, cubic, quartic, and the
// speeds where the polynomial ends (T1) and where the square-root branch starts (T2).
struct AccelCurve {
    Fixed index, g1, g2, g3, g4, t1, t2;
};
const AccelCurve kCurves[] = {
    {0, 65536, 0, 0, 0, 524288, 0},
    {8192, 60293, 26214, 5243, 0, 537395, 1245184},
    {32768, 60948, 36045, 6554, 0, 543949, 1179648},
    {45056, 61604, 46531, 7864, 0, 550502, 1114112},
    {57344, 62259, 57672, 9830, 0, 557056, 1048576},
    {65536, 62915, 69468, 11796, 0, 563610, 983040},
    {98304, 63570, 81920, 14418, 0, 570163, 917504},
    {131072, 64225, 95027, 17695, 0, 576717, 851968},
    {163840, 64881, 108790, 21627, 0, 583270, 786432},
    {196608, 65536, 123208, 26214, 0, 589824, 786432},
};
const int kCurveCount = sizeof(kCurves) / sizeof(kCurves[0]);

// The driver treats every report as one frame of a 67 Hz stream and its output as points of a
// 96 dpi screen; a mouse whose descriptor declares no physical units is taken to be 400 cpi.
const Fixed kFrameRate = 67 * kOne;
const Fixed kScreenResolution = 96 * kOne;
const Fixed kDeviceResolution = 400 * kOne;

// One setting's curve, set up once, evaluated per report length.
//
//   v |                    ..---   integer sqrt(m_root * s + b_root)   (s > T2)
//     |              ..--''
//     |          ../               tangent of f at T1                   (T1 < s <= T2)
//     |      ..-'
//     |__--''                      f(s) = g1 s + (g2 s)^2 + (g3 s)^3 + (g4 s)^4   (s <= T1)
//     +---------------------- s = counts / (400 / 67), inch per second
class DarwinCurve {
public:
    // setting: the tracking speed in 16.16, 0 < setting <= 3.
    explicit DarwinCurve(Fixed setting) {
        devScale_ = fdiv(kDeviceResolution, kFrameRate);
        crsrScale_ = fdiv(kScreenResolution, kFrameRate);

        // Blend the two curves that bracket the setting (an exact index takes that curve).
        int hi = 0;
        while (hi < kCurveCount - 1 && setting > kCurves[hi].index)
            ++hi;
        const AccelCurve& h = kCurves[hi];
        const AccelCurve& l = kCurves[hi > 0 ? hi - 1 : 0];
        const Fixed ratio = h.index > l.index ? fdiv(setting - l.index, h.index - l.index) : kOne;
        auto blend = [ratio](Fixed lo, Fixed hi) {
            const Fixed p = lo + fmul(hi - lo, ratio);
            return p < 0 ? Fixed(0) : p;
        };
        g1_ = blend(l.g1, h.g1);
        g2_ = blend(l.g2, h.g2);
        g3_ = blend(l.g3, h.g3);
        g4_ = blend(l.g4, h.g4);
        t1_ = blend(l.t1, h.t1);
        t2_ = blend(l.t2, h.t2);

        first_ = (0 < t2_ && t2_ < t1_) ? 1 : 0;
        if (first_ == 0) {
            const Fixed y0 = f(t1_);
            m0_ = df(t1_);
            b0_ = y0 - fmul(m0_, t1_);
            y1_ = fmul(m0_, t2_) + b0_;
        } else {
            y1_ = f(t2_);
            m0_ = df(t2_);
            b0_ = 0;
        }
        mRoot_ = 2 * fmul(m0_, y1_);
        bRoot_ = fpow(y1_, 2) - fmul(mRoot_, t2_);
    }

    // Pixels (points) for one report of n counts, before the driver's sub-pixel carry.
    double pixels(int n) const {
        const Fixed d = n * kOne;
        const Fixed s = fdiv(d, devScale_);
        const Fixed tFirst = first_ ? t2_ : t1_;
        Fixed v;
        if (tFirst != 0 && s <= tFirst) {
            v = f(s);
        } else if (first_ == 0 && t2_ != 0 && s <= t2_) {
            v = fmul(m0_, s) + b0_;
        } else {
            // The driver drops the fraction before the root and returns a whole number.
            v = isqrt((fmul(mRoot_, s) + bRoot_) / kOne) * kOne;
        }
        const Fixed multiplier = fdiv(fmul(v, crsrScale_), d);
        return static_cast<double>(n * multiplier) / kOne;
    }

    // The linear table the driver falls back on at setting 0: one segment of slope
    // crsrScale / devScale (0.24 pixels per count at 400 cpi), no acceleration.
    static double linearPixels(int n) {
        const Fixed slope = fdiv(fdiv(kScreenResolution, kFrameRate),
                                 fdiv(kDeviceResolution, kFrameRate));
        return static_cast<double>(n * slope) / kOne;
    }

private:
    // The driver's polynomial and its derivative; each gain is raised to the power with s.
    Fixed f(Fixed x) const {
        Fixed y = fmul(x, g1_);
        if (g2_ != 0)
            y += fpow(fmul(x, g2_), 2);
        if (g3_ != 0)
            y += fpow(fmul(x, g3_), 3);
        if (g4_ != 0)
            y += fpow(fmul(x, g4_), 4);
        return y;
    }
    Fixed df(Fixed x) const {
        Fixed y = g1_;
        if (g2_ != 0)
            y += 2 * fmul(x, fpow(g2_, 2));
        if (g3_ != 0)
            y += 3 * fmul(fpow(x, 2), fpow(g3_, 3));
        if (g4_ != 0)
            y += 4 * fmul(fpow(x, 3), fpow(g4_, 4));
        return y;
    }

    Fixed devScale_, crsrScale_;
    Fixed g1_, g2_, g3_, g4_, t1_, t2_;
    int first_;
    Fixed m0_, b0_, y1_, mRoot_, bRoot_;
};

DataDirectory darwinDirectory() {
    DataDirectory dir;
    dir.path = "darwin-15";
    dir.system = "osx-10.11-generic-mouse";
    dir.defaultFunction = "setting-0.6875";
    dir.about = {
        "OS X 10.11 El Capitan (Darwin 15) pointer acceleration of a generic USB or Bluetooth",
        "mouse, for each \"Tracking speed\" setting (com.apple.mouse.scaling).",
        "",
        "Model: Apple's published HID driver, IOHIDFamily-701.60.2 (IOHIPointing, with the",
        "HIDAccelCurves of the generic mouse personality). The two parametric curves that",
        "bracket the setting are blended; the report length n in counts gives the speed",
        "s = n * 67 / 400 (67 Hz frames, 400 cpi assumed for a mouse without physical units);",
        "the output speed is the curve's polynomial up to T1, its tangent up to T2, and beyond",
        "T2 the integer square root of the truncated linear term; times 96 / 67 it gives points",
        "of a 96 dpi screen. Everything is computed in the driver's 16.16 fixed-point",
        "arithmetic, so the tables match it bit for bit. Setting 0 uses the driver's linear",
        "classic table instead: 96 / 400 = 0.24 points per count.",
        "",
        "The \"f\" of an \"osx:?setting=A\" function is A as written by the library (0, 0.125,",
        "0.3125, 0.5, 0.6875, 0.875, 1, 1.5, 2, 2.5, 3; 0.6875 is the default); the aliases of",
        "config.dict map it to the table setting-A.dat. Other values have no table.",
    };

    struct Setting {
        const char* text;
        Fixed value;  // round(setting * 65536)
    };
    const Setting settings[] = {
        {"0", 0},          {"0.125", 8192},   {"0.3125", 20480}, {"0.5", 32768},
        {"0.6875", 45056}, {"0.875", 57344},  {"1", 65536},      {"1.5", 98304},
        {"2", 131072},     {"2.5", 163840},   {"3", 196608},
    };
    for (const Setting& setting : settings) {
        Table table;
        table.name = std::string("setting-") + setting.text;
        table.alias = setting.text;
        table.title =
            std::string("tracking speed ") + setting.text + " (\"f\" " + setting.text + ")";
        table.pixels.assign(kMaxCounts + 1, 0.0);
        if (setting.value == 0) {
            for (int n = 1; n <= kMaxCounts; ++n)
                table.pixels[n] = DarwinCurve::linearPixels(n);
        } else {
            const DarwinCurve curve(setting.value);
            for (int n = 1; n <= kMaxCounts; ++n)
                table.pixels[n] = curve.pixels(n);
        }
        dir.tables.push_back(table);
    }
    return dir;
}

// ---------------------------------------------------------------------------------------------
// Output.

// mkdir -p; false (with a message) when a component cannot be created.
bool makeDirectories(const std::string& path) {
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            std::cerr << "generate-curves: can't create " << partial << ": "
                      << std::strerror(errno) << std::endl;
            return false;
        }
        start = slash + 1;
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
        std::cerr << "generate-curves: can't write " << path << std::endl;
        return false;
    }
    return true;
}

std::string joined(const std::vector<Table>& tables, std::string Table::*member) {
    std::string list;
    for (std::size_t i = 0; i < tables.size(); ++i)
        list += (i ? "," : "") + tables[i].*member;
    return list;
}

std::string readmeText(const DataDirectory& dir) {
    std::string text;
    for (const std::string& line : dir.about)
        text += line + "\n";
    text += "\n";
    text += "Recording: device " + std::string(kRecordingDevice) + ", display " +
            kRecordingDisplay + ".\n";
    text += "Each NAME.dat holds \"max-counts: " + std::to_string(kMaxCounts) +
            "\" and, for n = 1 ... " + std::to_string(kMaxCounts) +
            ", the pixels for one report of n\ncounts, before the system's sub-pixel carry.\n";
    text += "\nTables:\n";
    for (const Table& table : dir.tables)
        text += "  " + table.name + ".dat: " + table.title + "\n";
    text += "\nGenerated by tools/generate-curves; do not edit. To change the data, change the\n"
            "generator, build the target regenerate-curves (which rewrites data/travik-zembra)\n"
            "and commit the result: a test regenerates the files and fails when they differ.\n";
    return text;
}

std::string configText(const DataDirectory& dir) {
    std::string text;
    for (const std::string& line : dir.about)
        text += line.empty() ? "#\n" : "# " + line + "\n";
    text += "#\n# Generated by tools/generate-curves; do not edit (see README).\n";
    text += "system: " + dir.system + "\n";
    text += "dararuduv-input: " + std::string(kRecordingDevice) + "\n";
    text += "dararuduv-output: " + std::string(kRecordingDisplay) + "\n";
    text += "functions: " + joined(dir.tables, &Table::name) + "\n";
    text += "function-aliases: " + joined(dir.tables, &Table::alias) + "\n";
    text += "default-function: " + dir.defaultFunction + "\n";
    return text;
}

std::string tableText(const DataDirectory& dir, const Table& table) {
    std::string text = "# " + dir.system + ", " + table.title + ".\n";
    text += "# Pixels for one report of n counts. Generated by tools/generate-curves.\n";
    text += "max-counts: " + std::to_string(kMaxCounts) + "\n";
    char line[64];
    for (int n = 1; n <= kMaxCounts; ++n) {
        std::snprintf(line, sizeof line, "%d: %.6f\n", n, table.pixels[n]);
        text += line;
    }
    return text;
}

bool writeDirectory(const std::string& root, const DataDirectory& dir) {
    const std::string path = root + "/" + dir.path;
    if (!makeDirectories(path))
        return false;
    bool ok = writeFile(path + "/README", readmeText(dir));
    ok = writeFile(path + "/config.dict", configText(dir)) && ok;
    for (const Table& table : dir.tables)
        ok = writeFile(path + "/" + table.name + ".dat", tableText(dir, table)) && ok;
    return ok;
}

void usage(std::ostream& out) {
    out << "Usage: generate-curves OUTPUT_DIR\n"
           "Writes the recorded-curve data directories windows/epp, windows/no-epp and\n"
           "darwin-15 (config.dict, README and one .dat table per setting) under OUTPUT_DIR,\n"
           "normally data/travik-zembra of the source tree. Existing files are overwritten;\n"
           "files that the generator no longer writes are left for you to remove.\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(std::cout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        usage(std::cerr);
        return 2;
    }
    const std::string root = argv[1];
    bool ok = writeDirectory(root, windowsDirectory(true));
    ok = writeDirectory(root, windowsDirectory(false)) && ok;
    ok = writeDirectory(root, darwinDirectory()) && ok;
    return ok ? 0 : 1;
}
