// Test support: what wayland-info (Debian's wayland-utils) reports about the outputs of a compositor: the
// expectations of the Wayland display tests come from this, never from values of our own.
//
// Its text has one block per global ("interface: 'wl_output', version: 3, name: 12", then
// indented lines); the xdg-output details sit under the zxdg_output_manager_v1 block, one
// "xdg_output_v1" group per output, tied to it by "output: <global name>". Header-only.
#ifndef TRAVIK_TESTS_SUPPORT_WAYLANDINFOREPORT_H
#define TRAVIK_TESTS_SUPPORT_WAYLANDINFOREPORT_H

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace travik::test {

struct WaylandInfoOutput {
    int global = -1;                          // the wl_output global's name
    int x = 0, y = 0, scale = 0;              // compositor pixels; integer factor
    int widthMm = 0, heightMm = 0;            // physical size
    int modeWidth = 0, modeHeight = 0;        // current mode, device pixels
    double refreshHz = 0;                     // current mode, as printed (3 decimals)
    bool hasLogical = false;                  // an xdg_output_v1 group named this output
    std::string name;                         // xdg-output's name
    int logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
};

// The outputs in the order wayland-info lists the wl_output globals.
inline std::vector<WaylandInfoOutput> parseWaylandInfo(const std::string& text) {
    std::vector<WaylandInfoOutput> outputs;
    struct Logical {
        int output = -1;
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Logical> logicals;
    std::istringstream lines(text);
    std::string line;
    enum { kOther, kOutput, kXdg } block = kOther;
    int modeWidth = 0, modeHeight = 0;
    double refresh = 0;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        const std::string body = start == std::string::npos ? "" : line.substr(start);
        int a = 0, b = 0, c = 0;
        double r = 0;
        char name[256] = {0};
        if (body.rfind("interface: ", 0) == 0) {
            block = kOther;
            if (body.find("'wl_output'") != std::string::npos) {
                block = kOutput;
                outputs.emplace_back();
                const size_t at = body.rfind("name:");
                std::sscanf(body.c_str() + at, "name: %d", &outputs.back().global);
            }
            continue;
        }
        if (body == "xdg_output_v1") {
            block = kXdg;
            logicals.emplace_back();
            continue;
        }
        if (block == kOutput) {
            WaylandInfoOutput& out = outputs.back();
            if (std::sscanf(body.c_str(), "x: %d, y: %d, scale: %d", &a, &b, &c) == 3) {
                out.x = a, out.y = b, out.scale = c;
            } else if (std::sscanf(body.c_str(), "physical_width: %d mm, physical_height: %d mm",
                                   &a, &b) == 2) {
                out.widthMm = a, out.heightMm = b;
            } else if (std::sscanf(body.c_str(), "width: %d px, height: %d px, refresh: %lf Hz",
                                   &a, &b, &r) == 3) {
                modeWidth = a, modeHeight = b, refresh = r;
            } else if (body.rfind("flags:", 0) == 0 && body.find("current") != std::string::npos) {
                out.modeWidth = modeWidth, out.modeHeight = modeHeight, out.refreshHz = refresh;
            }
        } else if (block == kXdg) {
            Logical& logical = logicals.back();
            if (std::sscanf(body.c_str(), "output: %d", &a) == 1) {
                logical.output = a;
            } else if (std::sscanf(body.c_str(), "name: '%255[^']'", name) == 1) {
                logical.name = name;
            } else if (std::sscanf(body.c_str(), "logical_x: %d, logical_y: %d", &a, &b) == 2) {
                logical.x = a, logical.y = b;
            } else if (std::sscanf(body.c_str(), "logical_width: %d, logical_height: %d", &a,
                                   &b) == 2) {
                logical.width = a, logical.height = b;
            }
        }
    }
    for (const Logical& logical : logicals) {
        for (WaylandInfoOutput& out : outputs) {
            if (out.global != logical.output) continue;
            out.hasLogical = true;
            out.name = logical.name;
            out.logicalX = logical.x, out.logicalY = logical.y;
            out.logicalWidth = logical.width, out.logicalHeight = logical.height;
        }
    }
    return outputs;
}

}  // namespace travik::test

#endif
