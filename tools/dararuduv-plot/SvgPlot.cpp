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
// The page of a recorded stroke: the path on the display above the pixels per report.
const double kPathTop = 70;
const double kPathBottom = 470;
const double kReportsTop = 520;
const double kReportsBottom = 690;
const double kStrokeLegendTop = 760;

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

std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// A label or a position on the page.
std::string number(double value) {
    // Snap values that are zero but for rounding (0.1 * 3 - 0.3).
    return formatted("%g", std::fabs(value) < 1e-12 ? 0.0 : value);
}

// A value range with nice limits, from 0 (or below, for negative data) up.
struct Range {
    double low = 0;
    double high = 1;
    double step = 0.2;
};

// The nice range around [low, high] (low <= 0 <= high).
Range niceRange(double low, double high) {
    if (high - low <= 0) high = low + 1;
    Range range;
    range.step = niceStep(high - low, 6);
    range.low = std::floor(low / range.step) * range.step;
    range.high = std::ceil(high / range.step) * range.step;
    return range;
}

// Each series' finite values, from 0 up (or down).
Range rangeOf(const std::vector<const std::vector<double>*>& series) {
    double low = 0, high = 0;
    for (const std::vector<double>* values : series) {
        for (double v : *values) {
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    return niceRange(low, high);
}

Range rangeOf(const std::vector<Curve>& curves, bool gains) {
    std::vector<const std::vector<double>*> series;
    for (const Curve& curve : curves) series.push_back(gains ? &curve.gains : &curve.pixels);
    return rangeOf(series);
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

const char* colourOf(std::size_t function) {
    return kColours[function % (sizeof(kColours) / sizeof(kColours[0]))];
}

void writeDocumentStart(std::ostream& out, double height, const std::string& title,
                        const std::string& subtitle) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << number(height) << "\" viewBox=\"0 0 " << kWidth << " " << number(height)
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    writeText(out, kWidth / 2, 26, title, "middle", " font-size=\"16\" font-weight=\"bold\"");
    writeText(out, kWidth / 2, 44, subtitle, "middle", " fill=\"#444\"");
}

// A vertical grid line across the panel, at x.
void writeGridLine(std::ostream& out, double x, double top, double bottom) {
    out << "<line x1=\"" << number(x) << "\" y1=\"" << top << "\" x2=\"" << number(x)
        << "\" y2=\"" << bottom << "\" stroke=\"#eee\" stroke-width=\"1\"/>\n";
}

// Enough digits for a coordinate to read back as the same double.
std::string precise(double value) { return formatted("%.17g", value); }

// The path data through the points (xs[k], ys[k]): a point that is not finite lifts the pen,
// so that the next finite one starts a new "M" segment. format writes a coordinate.
std::string pathData(const std::vector<double>& xs, const std::vector<double>& ys,
                     std::string (*format)(double)) {
    std::ostringstream d;
    bool pen = false;
    for (std::size_t k = 0; k < xs.size() && k < ys.size(); ++k) {
        if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) {
            pen = false;
            continue;
        }
        d << (pen ? " L" : (d.tellp() > 0 ? " M" : "M")) << format(xs[k]) << "," << format(ys[k]);
        pen = true;
    }
    return d.str();
}

void writePath(std::ostream& out, const char* cssClass, const std::string& d, const char* colour,
               const std::string& width, const std::string& label) {
    out << "<path class=\"" << cssClass << "\" d=\"" << d << "\" fill=\"none\" stroke=\""
        << colour << "\" stroke-width=\"" << width << "\" stroke-linejoin=\"round\"><title>"
        << SvgPlot::escape(label) << "</title></path>\n";
}

void writeLegendEntry(std::ostream& out, double legendTop, std::size_t function,
                      const std::string& label) {
    const double y = legendTop + kLegendLine * function;
    out << "<line x1=\"" << kLeft << "\" y1=\"" << y - 4 << "\" x2=\"" << kLeft + 30
        << "\" y2=\"" << y - 4 << "\" stroke=\"" << colourOf(function)
        << "\" stroke-width=\"3\"/>\n";
    writeText(out, kLeft + 40, y, label, "start");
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

    writeDocumentStart(out, height, "Transfer functions: output against input speed", subtitle);

    const Panel upper{kUpperTop, kUpperBottom, rangeOf(curves, false)};
    const Panel lower{kLowerTop, kLowerBottom, rangeOf(curves, true)};

    // Vertical grid and the counts axis (bottom), shared by both panels.
    const double countStep = niceStep(maxCounts, 10);
    for (double c = 0; c <= maxCounts + countStep / 1000; c += countStep) {
        for (const Panel* panel : {&upper, &lower}) writeGridLine(out, x(c), panel->top, panel->bottom);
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

    std::vector<double> xs;
    for (int s : speeds) xs.push_back(x(s));
    for (std::size_t i = 0; i < curves.size(); ++i) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool gains = pass == 1;
            const Panel& panel = gains ? lower : upper;
            std::vector<double> ys;
            for (double v : gains ? curves[i].gains : curves[i].pixels)
                ys.push_back(std::isfinite(v) ? panel.y(v) : v);
            writePath(out, gains ? "gain" : "curve", pathData(xs, ys, number), colourOf(i),
                      gains ? "1.5" : "2", curves[i].label);
        }
        writeLegendEntry(out, kLegendTop, i, curves[i].label);
    }
    out << "</svg>\n";
}

void SvgPlot::writeStrokes(std::ostream& out, const std::vector<Stroke>& strokes,
                           const std::string& subtitle) {
    writeDocumentStart(out, kStrokeLegendTop + kLegendLine * strokes.size() + 10,
                       "Recorded stroke: the pointer's path and pixels per report", subtitle);

    // The path panel, in display pixels with equal scales: the bounds of every path (and the
    // start), centred in the panel at the largest scale that shows them whole.
    double left = 0, right = 0, top = 0, bottom = 0;
    for (const Stroke& stroke : strokes) {
        for (double v : stroke.x) left = std::min(left, v), right = std::max(right, v);
        for (double v : stroke.y) top = std::min(top, v), bottom = std::max(bottom, v);
    }
    const double panelWidth = kRight - kLeft, panelHeight = kPathBottom - kPathTop;
    // A margin of 5 % keeps the ends of the paths off the frame.
    const double spanX = right - left, spanY = bottom - top;
    double scale = 1;  // SVG units per display pixel
    if (spanX > 0 && spanY > 0) scale = 0.95 * std::min(panelWidth / spanX, panelHeight / spanY);
    else if (spanX > 0) scale = 0.95 * panelWidth / spanX;
    else if (spanY > 0) scale = 0.95 * panelHeight / spanY;
    const double originX = (kLeft + kRight) / 2 - scale * (left + right) / 2;
    const double originY = (kPathTop + kPathBottom) / 2 - scale * (top + bottom) / 2;
    const double step = niceStep(std::max(panelWidth, panelHeight) / scale, 10);
    out << "<g class=\"panel\">\n";
    for (double v = std::ceil((kLeft - originX) / scale / step) * step;
         originX + v * scale <= kRight + 1e-9; v += step) {
        writeGridLine(out, originX + v * scale, kPathTop, kPathBottom);
        writeText(out, originX + v * scale, kPathBottom + 16, number(v), "middle");
    }
    for (double v = std::ceil((kPathTop - originY) / scale / step) * step;
         originY + v * scale <= kPathBottom + 1e-9; v += step) {
        const double y = originY + v * scale;
        out << "<line x1=\"" << kLeft << "\" y1=\"" << number(y) << "\" x2=\"" << kRight
            << "\" y2=\"" << number(y) << "\" stroke=\"#eee\" stroke-width=\"1\"/>\n";
        writeText(out, kLeft - 6, y + 4, number(v), "end");
    }
    out << "<rect x=\"" << kLeft << "\" y=\"" << kPathTop << "\" width=\"" << panelWidth
        << "\" height=\"" << panelHeight
        << "\" fill=\"none\" stroke=\"#444\" stroke-width=\"1\"/>\n";
    const double middle = (kPathTop + kPathBottom) / 2;
    writeText(out, 22, middle, "y on the display (pixels, downward)", "middle",
              (" transform=\"rotate(-90 22 " + number(middle) + ")\"").c_str());
    writeText(out, (kLeft + kRight) / 2, kPathBottom + 38, "x on the display (pixels)", "middle");
    out << "<circle class=\"start\" cx=\"" << number(originX) << "\" cy=\"" << number(originY)
        << "\" r=\"4\" fill=\"none\" stroke=\"#444\"/>\n";
    out << "</g>\n";

    // The paths keep display pixels as their coordinates, scaled by the group; their stroke
    // width is in those pixels too, so that it is drawn 2 units wide (not every renderer
    // knows vector-effect="non-scaling-stroke").
    out << "<g transform=\"translate(" << precise(originX) << " " << precise(originY)
        << ") scale(" << precise(scale) << ")\">\n";
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        writePath(out, "trajectory", pathData(strokes[i].x, strokes[i].y, precise), colourOf(i),
                  number(2 / scale), strokes[i].label);
    }
    out << "</g>\n";

    // The pixels of each report against its time.
    double lastMs = 0;
    std::vector<const std::vector<double>*> series;
    for (const Stroke& stroke : strokes) {
        if (!stroke.ms.empty()) lastMs = std::max(lastMs, stroke.ms.back());
        series.push_back(&stroke.pixels);
    }
    const Panel reports{kReportsTop, kReportsBottom, rangeOf(series)};
    const double msStep = niceStep(lastMs > 0 ? lastMs : 1, 10);
    const double maxMs = std::ceil((lastMs > 0 ? lastMs : 1) / msStep) * msStep;
    auto x = [&](double ms) { return kLeft + ms / maxMs * panelWidth; };
    for (double ms = 0; ms <= maxMs + msStep / 1000; ms += msStep) {
        writeGridLine(out, x(ms), kReportsTop, kReportsBottom);
        writeText(out, x(ms), kReportsBottom + 16, number(ms), "middle");
    }
    writeText(out, (kLeft + kRight) / 2, kReportsBottom + 38, "time since the first report (ms)",
              "middle");
    writePanel(out, reports, "pixels per report");
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        std::vector<double> xs, ys;
        for (double ms : strokes[i].ms) xs.push_back(x(ms));
        for (double v : strokes[i].pixels) ys.push_back(std::isfinite(v) ? reports.y(v) : v);
        writePath(out, "pixels", pathData(xs, ys, number), colourOf(i), "1.5", strokes[i].label);
        writeLegendEntry(out, kStrokeLegendTop, i, strokes[i].label);
    }
    out << "</svg>\n";
}

}  // namespace travik
