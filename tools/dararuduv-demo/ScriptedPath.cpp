/*
 * Compiles a motion script into a list of timed mouse reports. The parser walks the lines once,
 * carrying a clock, the report rate and the held buttons from command to command, so the order of
 * lines matters: a rate affects just the strokes after it. Pauses and strokes advance the clock,
 * while button changes add a report at the current time. Any bad line throws, so no partial path
 * is returned.
 */
#include "ScriptedPath.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace travik {

namespace {

const double kPi = 3.14159265358979323846;

// Returns 0 for an unknown or missing name, which parse() reports as an error.
int buttonBit(const std::string& name) {
    if (name == "L") return 1;
    if (name == "R") return 2;
    if (name == "M") return 4;
    return 0;
}

}  // namespace

ScriptedPath ScriptedPath::load(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read \"" + path + "\"");
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str(), path);
}

ScriptedPath ScriptedPath::parse(const std::string& text, const std::string& name) {
    ScriptedPath path;
    double rate = 125;
    int buttons = 0;
    TimeStamp::nanotime now = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string::size_type comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string command;
        // Blank and comment-only lines end here, already counted, so line numbers in messages
        // match the file.
        if (!(words >> command)) continue;
        auto fail = [&](const std::string& problem) {
            throw std::runtime_error(name + ":" + std::to_string(number) + ": " + problem);
        };
        std::string rest;
        if (command == "rate") {
            if (!(words >> rate) || rate <= 0 || rate > 10000) fail("rate needs HZ in (0, 10000]");
        } else if (command == "pause") {
            double ms;
            if (!(words >> ms) || ms < 0) fail("pause needs MS >= 0");
            now += static_cast<TimeStamp::nanotime>(ms * TimeStamp::one_millisecond);
        } else if (command == "press" || command == "release") {
            std::string button;
            words >> button;
            const int bit = buttonBit(button);
            if (!bit) fail(command + " needs L, R or M");
            // The bits combine: with L held (1), pressing R gives 3, and releasing L then leaves
            // 2.
            buttons = command == "press" ? (buttons | bit) : (buttons & ~bit);
            path.steps.push_back(Report{now, 0, 0, buttons});
        } else if (command == "stroke") {
            double ms;
            int dx, dy;
            if (!(words >> ms >> dx >> dy) || ms <= 0) fail("stroke needs MS > 0, DX and DY");
            const TimeStamp::nanotime interval =
                static_cast<TimeStamp::nanotime>(std::llround(TimeStamp::one_second / rate));
            // At least one report, so a very short stroke still moves. The stroke lasts count
            // whole intervals: at 125 Hz, 100 ms is 12.5 reports, rounded to 13, which take 104
            // ms.
            const int count = std::max(1, static_cast<int>(std::lround(ms / 1000.0 * rate)));
            int sentX = 0, sentY = 0;
            // Rounds the position reached and sends the difference from the last one, so rounding
            // errors do not add up. With DX 10 and four reports the positions are 1, 5, 9 and 10,
            // sent as 1, 4, 4 and 1.
            for (int k = 1; k <= count; ++k) {
                // Covered share after k reports: (1 - cos(pi t)) / 2, the integral of a
                // half-sine speed.
                const double share = (1 - std::cos(kPi * k / count)) / 2;
                const int x = static_cast<int>(std::lround(dx * share));
                const int y = static_cast<int>(std::lround(dy * share));
                now += interval;
                // A step without a whole count sends nothing, but its interval has still passed on
                // the clock.
                if (x != sentX || y != sentY) {
                    path.steps.push_back(Report{now, x - sentX, y - sentY, buttons});
                }
                sentX = x;
                sentY = y;
            }
        } else {
            fail("unknown command '" + command + "'");
        }
        if (words >> rest) fail("unexpected '" + rest + "'");
    }
    // Includes a pause at the end, so it can be later than the last report's offset.
    path.length = now;
    return path;
}

}  // namespace travik
