#include "SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace travik {

namespace {

// Page geometry, in SVG user units (pixels when rendered at 100%).
const double kWidth = 900;
const double kLeft = 80;           // room for the y tick labels and titles
const double kRight = 860;
const double kUpperTop = 90;       // below the title and the m/s axis
const double kUpperBottom = 430;
const double kLowerTop = 460;
const double kLowerBottom = 630;
const double kLegendTop = 700;     // below the counts axis and its title
const double kLegendLine = 20;

// Distinguishable colours, reused in turn beyond the eighth function.
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                "#9467bd", "#8c564b", "#e377c2", "#17becf"};

// A step of 1, 2 or 5 times a power of ten that cuts range into about count pieces.
double niceStep(double range, int count) {
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double raw = range / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    const double factor = normal < 1.5 ? 1 : normal < 3 ? 2 : normal < 7 ? 5 : 10;
    return factor * magnitude;
}

std::string number(double value) {
    char text[32];
    // Snap values that are zero but for rounding (0.1 * 3 - 0.3).
    std::snprintf(text, sizeof(text), "%g", std::fabs(value) < 1e-12 ? 0.0 : value);
    return text;
}

// A value range with nice limits, from 0 (or below, for negative data) up.
struct Range {
    double low = 0;
    double high = 1;
    double step = 0.2;
};

Range rangeOf(const std::vector<Curve>& curves, bool gains) {
    double low = 0, high = 0;
    for (const Curve& curve : curves) {
        for (double v : gains ? curve.gains : curve.pixels) {
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (high - low <= 0) high = low + 1;
    Range range;
    range.step = niceStep(high - low, 6);
    range.low = std::floor(low / range.step) * range.step;
    range.high = std::ceil(high / range.step) * range.step;
    return range;
}

// One panel: a value range mapped onto [top, bottom].
struct Panel {
    double top;
    double bottom;
    Range range;
    double y(double value) const {
        return bottom - (value - range.low) / (range.high - range.low) * (bottom - top);
    }
};

void writeText(std::ostream& out, double x, double y, const std::string& text,
               const char* anchor, const char* extra = "") {
    out << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" text-anchor=\"" << anchor
        << "\"" << extra << ">" << SvgPlot::escape(text) << "</text>\n";
}

void writePanel(std::ostream& out, const Panel& panel, const std::string& title) {
    out << "<g class=\"panel\">\n";
    out << "<rect x=\"" << kLeft << "\" y=\"" << panel.top << "\" width=\"" << kRight - kLeft
        << "\" height=\"" << panel.bottom - panel.top
        << "\" fill=\"none\" stroke=\"#444\" stroke-width=\"1\"/>\n";
    for (double v = panel.range.low; v <= panel.range.high + panel.range.step / 2;
         v += panel.range.step) {
        const double y = panel.y(v);
        out << "<line x1=\"" << kLeft << "\" y1=\"" << number(y) << "\" x2=\"" << kRight
            << "\" y2=\"" << number(y) << "\" stroke=\"#ddd\" stroke-width=\"1\"/>\n";
        writeText(out, kLeft - 6, y + 4, number(v), "end");
    }
    const double middle = (panel.top + panel.bottom) / 2;
    std::ostringstream rotate;
    rotate << " transform=\"rotate(-90 " << 22 << " " << number(middle) << ")\"";
    writeText(out, 22, middle, title, "middle", rotate.str().c_str());
    out << "</g>\n";
}

}  // namespace

SvgPlot::SvgPlot(std::vector<int> sweep, double metresPerSecondPerCount, std::string devices)
    : speeds(std::move(sweep)), metresPerCount(metresPerSecondPerCount),
      subtitle(std::move(devices)) {}

std::string SvgPlot::escape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') escaped += c;
        }
    }
    return escaped;
}

void SvgPlot::write(std::ostream& out) const {
    const double height = kLegendTop + kLegendLine * curves.size() + 10;
    const double maxCounts = speeds.empty() ? 1 : std::max(1, speeds.back());
    auto x = [&](double counts) { return kLeft + counts / maxCounts * (kRight - kLeft); };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << number(height) << "\" viewBox=\"0 0 " << kWidth << " " << number(height)
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    writeText(out, kWidth / 2, 26, "Transfer functions: output against input speed", "middle",
              " font-size=\"16\" font-weight=\"bold\"");
    writeText(out, kWidth / 2, 44, subtitle, "middle", " fill=\"#444\"");

    const Panel upper{kUpperTop, kUpperBottom, rangeOf(curves, false)};
    const Panel lower{kLowerTop, kLowerBottom, rangeOf(curves, true)};

    // Vertical grid and the counts axis (bottom), shared by both panels.
    const double countStep = niceStep(maxCounts, 10);
    for (double c = 0; c <= maxCounts + countStep / 1000; c += countStep) {
        for (const Panel* panel : {&upper, &lower}) {
            out << "<line x1=\"" << number(x(c)) << "\" y1=\"" << panel->top << "\" x2=\""
                << number(x(c)) << "\" y2=\"" << panel->bottom
                << "\" stroke=\"#eee\" stroke-width=\"1\"/>\n";
        }
        writeText(out, x(c), kLowerBottom + 16, number(c), "middle");
    }
    writeText(out, (kLeft + kRight) / 2, kLowerBottom + 38, "input speed (counts per report)",
              "middle");

    // The m/s axis (top), from the device's resolution and report rate.
    if (std::isfinite(metresPerCount) && metresPerCount > 0) {
        const double maxMetres = maxCounts * metresPerCount;
        const double metreStep = niceStep(maxMetres, 10);
        for (double m = 0; m <= maxMetres + metreStep / 1000; m += metreStep) {
            const double px = x(m / metresPerCount);
            out << "<line x1=\"" << number(px) << "\" y1=\"" << kUpperTop - 5 << "\" x2=\""
                << number(px) << "\" y2=\"" << kUpperTop << "\" stroke=\"#444\"/>\n";
            writeText(out, px, kUpperTop - 9, number(m), "middle");
        }
        writeText(out, (kLeft + kRight) / 2, kUpperTop - 26, "input speed (m/s)", "middle");
    }

    writePanel(out, upper, "output (pixels per report)");
    writePanel(out, lower, "gain (display / device distance)");

    for (std::size_t i = 0; i < curves.size(); ++i) {
        const char* colour = kColours[i % (sizeof(kColours) / sizeof(kColours[0]))];
        for (int pass = 0; pass < 2; ++pass) {
            const bool gains = pass == 1;
            const Panel& panel = gains ? lower : upper;
            const std::vector<double>& values = gains ? curves[i].gains : curves[i].pixels;
            std::ostringstream d;
            bool pen = false;
            for (std::size_t k = 0; k < values.size() && k < speeds.size(); ++k) {
                if (!std::isfinite(values[k])) {
                    pen = false;
                    continue;
                }
                d << (pen ? " L" : (d.tellp() > 0 ? " M" : "M")) << number(x(speeds[k])) << ","
                  << number(panel.y(values[k]));
                pen = true;
            }
            out << "<path class=\"" << (gains ? "gain" : "curve") << "\" d=\"" << d.str()
                << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\""
                << (gains ? "1.5" : "2") << "\" stroke-linejoin=\"round\"><title>"
                << escape(curves[i].label) << "</title></path>\n";
        }
        const double y = kLegendTop + kLegendLine * i;
        out << "<line x1=\"" << kLeft << "\" y1=\"" << y - 4 << "\" x2=\"" << kLeft + 30
            << "\" y2=\"" << y - 4 << "\" stroke=\"" << colour << "\" stroke-width=\"3\"/>\n";
        writeText(out, kLeft + 40, y, curves[i].label, "start");
    }
    out << "</svg>\n";
}

}  // namespace travik
