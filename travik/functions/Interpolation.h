// Interpolation ("interp:/path/to/dir?f=name&normalize=1"): replays a
// pointer-acceleration curve recorded on another system. A table gives, for
// every report length (speed) in counts, the gain in pixels per count; speeds
// between entries interpolate linearly, speeds beyond the table use its last
// entry.
//
// The curves live in a data directory D:
//   D/config.dict  'key: value' lines (ConfigDict), each value read as its
//                  first word, so lists must not contain blanks:
//     dararuduv-input   URI of the zevozozu device used for the recording
//     dararuduv-output  URI of the display used for the recording
//     system            a label of the recorded system (kept only)
//     functions         'f1,f2,f3': the function (table) names
//     function-aliases  'a1,a2,a3': the i-th alias names the i-th function
//     default-function  used when the URI names none, and as the fallback
//                       table (then taken as a plain name, not an alias)
//   D/NAME.dat     one table per function NAME: "max-counts: M" and keys
//                  "1" ... "M" holding the pixels recorded for a report of
//                  that many counts; key M + 1, when present, presets the
//                  entry of speed M. Missing, non-positive or non-numeric
//                  entries are interpolated.
//
// Problems with the data directory are never thrown: they are reported on
// the standard error stream and the function stays usable, with a gain of 0
// when no table could be loaded. A config.dict or table that is no regular
// file (a directory, a FIFO, a device) or holds more than 64 MiB is
// reported like a missing one (ConfigDict::loadFrom refuses it unread).
// One object serves one stream of events: applyi changes it, so callers
// serialise calls.

#ifndef TRAVIK_FUNCTIONS_INTERPOLATION_H
#define TRAVIK_FUNCTIONS_INTERPOLATION_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "travik/foundation/ConfigDict.h"
#include "travik/functions/TransferFunction.h"

namespace travik {

class Interpolation : public TransferFunction {
public:
    // Largest "max-counts" accepted. A larger or negative value is reported
    // (naming the file, or "table text" for loadTableStr, and the value) and
    // the table becomes the single entry 0: a gain of 0 at every speed.
    static const int maxTableCounts = 1000000;

    // The data directory is uri.opaque when not empty, else uri.path; "f"
    // (string) names the function or alias, "normalize" (bool) asks for
    // rescaling by the recording devices' resolutions, which takes effect
    // only when config.dict names both of them. A scheme other than "interp"
    // is reported on the standard error stream and otherwise ignored. The
    // recording device and display are created with ZevozozuDevice::create
    // and DisplayDevice::create; their errors propagate (nothing leaks).
    // input and output are kept, not owned.
    Interpolation(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // Deletes the recording device and display (if any), nothing else.
    ~Interpolation() override;

    // Forgets the last directions and the sub-pixel remainders.
    void clearState() override;

    // Counts to whole pixels, with a remainder carried per axis (single
    // precision). The gain is the table's at the report's length
    // floor(|(dx, dy)|) (rescaled by the resolution ratios when normalising);
    // the remainder is added and the sum truncated toward zero, keeping the
    // signed fraction. An axis whose direction changes drops its remainder
    // first; an axis with 0 counts keeps it. A result that is not a number
    // gives 0 and one beyond the int range saturates at INT_MIN or INT_MAX;
    // both leave a remainder of 0. timestamp is ignored.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;

    // The same in double precision with fractional pixels; no remainders, no
    // state read or changed. timestamp is ignored.
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;

    // 'interp:' + the data directory as the path, query "f" (the requested
    // name, before alias replacement, or the directory's default when the
    // URI named none; percent-encoded where it holds characters that would
    // break the query), then "normalize" (1 or 0) when expanded or set.
    URI getURI(bool expanded = false) const override;

    // Loads the table of the selected function from the data directory
    // (falling back on the directory's "default-function" table) and builds
    // the gain table from it.
    void loadFromDirectory();

    // Replaces the gain table by the one built from a table dictionary
    // ("max-counts" and the keys "1" ... "M", "M + 1"). A rejected
    // "max-counts" is reported as coming from "table dictionary".
    void loadTableFromConfig(ConfigDict& table);

    // Loads table text (ConfigDict format, default separators) and builds the
    // gain table from it; the data directory is not involved.
    void loadTableStr(std::string text);

    // The function name that alias stands for, or alias itself when it is
    // no alias of the directory.
    std::string replaceAlias(std::string& alias);

    // Fills the alias map from the "functions" and "function-aliases" lists
    // of the configuration (pairs up to the shorter list; a repeated alias
    // keeps its last function).
    void constructAccMap();

    // First pass of the table construction: fills every unknown entry i
    // linearly between the known entries previous[i] and next[i]. Both
    // vectors hold one index per table entry; entries beyond either vector,
    // and entries whose indices lie outside the table, are left alone.
    void Interpolate(std::vector<int>& previous, std::vector<int>& next);

    // Second pass: divides entry i (pixels for i counts) by i, for i >= 1,
    // turning the table into gains (pixels per count).
    void TableToCoefficients();

    // Gain at a whole speed in counts: entry speed, or the last entry for
    // speeds beyond the table.
    float valueFromTable(unsigned int speed) const;

    // Gain at any speed, interpolated linearly between the two whole speeds
    // around it. Speeds at or beyond the last entry use the last entry;
    // negative speeds and NaN use entry 0.
    double valueFromTable(double speed) const;

    // Number of entries of the gain table (M + 1; 1 when nothing is loaded).
    std::size_t tableSize() const { return table.size(); }

    // Why the table in use gives no motion, or differs from the one asked
    // for; empty when the table asked for was loaded and has a positive
    // gain. Names the file: "cannot read DIR/config.dict", "no table 'x'
    // (cannot read DIR/x.dat)", "DIR/x.dat holds no positive gain", or the
    // rejected max-counts. TransferFunction::create in strict mode refuses
    // a function for which it is not empty.
    const std::string& tableProblem() const { return problem; }

private:
    // Builds the gain table from d; source names it in messages.
    void buildTable(ConfigDict& d, const std::string& source);

    ZevozozuDevice* input;                     // not owned
    DisplayDevice* output;                     // not owned
    std::unique_ptr<ZevozozuDevice> recordingDevice;  // from "dararuduv-input"
    std::unique_ptr<DisplayDevice> recordingDisplay;  // from "dararuduv-output"
    bool normalize;                 // rescale by the resolution ratios
    std::string directory;          // the data directory, as given in the URI
    std::string functionName;       // requested function name or alias
    int lastX, lastY;               // last non-zero counts per axis (sign only)
    float remainderX, remainderY;   // pixels carried to the next applyi
    ConfigDict configuration;       // content of config.dict
    std::string systemLabel;        // the "system" value, not interpreted
    std::map<std::string, std::string> aliases;  // alias -> function name
    std::vector<float> table;       // entry i: gain at a speed of i counts
    std::string problem;            // tableProblem()
};

}  // namespace travik

#endif
