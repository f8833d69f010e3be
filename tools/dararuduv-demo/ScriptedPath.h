// ScriptedPath: the motion of dararuduv-demo's simulated mouse, read from a small text file
// (data/simulated-mouse.path), as the reports a mouse would send.
//
// One command per line; "#" starts a comment, blank lines are skipped:
//   rate HZ              reports per second while the mouse moves (default 125)
//   pause MS             no report for MS milliseconds
//   press L|R|M          a button goes down (one report, no motion)
//   release L|R|M        a button goes up
//   stroke MS DX DY      a straight stroke of MS milliseconds covering DX, DY counts in all;
//                        its speed rises from rest and falls back to rest as half a sine wave
//
//   speed
//     |      _--_
//     |    _'    '_
//     |  _'        '_
//     |_'____________'_ time
//     0               MS
//
// The counts of a stroke are rounded so that their sums are exactly DX and DY.

#ifndef TRAVIK_TOOLS_SCRIPTEDPATH_H
#define TRAVIK_TOOLS_SCRIPTEDPATH_H

#include <string>
#include <vector>

#include "travik/foundation/TimeStamp.h"

namespace travik {

class ScriptedPath {
public:
    // One report of the mouse.
    struct Report {
        TimeStamp::nanotime offset;  // since the start of the path, nanoseconds
        int dx;                      // counts
        int dy;
        int buttons;                 // held after this report: 1 left, 2 right, 4 middle
    };

    // Reads the file; throws std::runtime_error '<path>:<line>: <problem>' on a bad line and
    // 'cannot read "<path>"' when it cannot be read.
    static ScriptedPath load(const std::string& path);
    // Reads the commands of text (name is used in messages).
    static ScriptedPath parse(const std::string& text, const std::string& name);

    const std::vector<Report>& reports() const { return steps; }
    // The time the whole path takes, nanoseconds.
    TimeStamp::nanotime duration() const { return length; }

private:
    std::vector<Report> steps;
    TimeStamp::nanotime length = 0;
};

}  // namespace travik

#endif
