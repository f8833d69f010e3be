/*
 * Holds one table that both describes every function scheme and says how to handle it, so
 * documentation and dispatch share their rows. A row either rewrites its URI in place into another
 * scheme's or builds the function. For example, an osx: URI is turned into an interp: one, and the
 * interp row then makes an Interpolation. The table is built on first use and is constant
 * afterwards; functionSchemes() exposes the descriptions alone, while the older list of names is
 * kept by hand beside it.
 */
#include "travik/functions/FunctionSchemes.h"

#include "travik/foundation/FileUtils.h"
#include "travik/foundation/SchemeTablePrivate.h"
#include "travik/functions/Composition.h"
#include "travik/functions/ConstantFunction.h"
#include "travik/functions/FunctionSchemeTablePrivate.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/LibinputFunction.h"
#include "travik/functions/NaiveConstantFunction.h"
#include "travik/functions/PlatformFunctionSchemesPrivate.h"
#include "travik/functions/SigmoidFunction.h"
#include "travik/functions/SubPixelFunction.h"
#include "travik/functions/XorgFunction.h"

namespace travik {

namespace detail {

namespace {

// Gives every constructor the one signature that FunctionMaker can point to, so a class fits the
// table once it derives from TransferFunction and has a constructor taking (URI&, ZevozozuDevice*,
// DisplayDevice*). The caller owns the raw pointer. If the constructor throws, as Composition's
// does for a file it cannot open, the new expression frees the memory and the exception passes
// through. Making one function may make others before it returns: Composition's constructor calls
// the factory for each line of its file.
template <typename Function>
TransferFunction* make(URI& uri, ZevozozuDevice* input, DisplayDevice* output) {
    return new Function(uri, input, output);
}

// The recorded curves are found in the data directory of the library's installation.
void resolveOsx(URI& uri, ZevozozuDevice*, DisplayDevice*) {
    // The path is asked for at each resolve, not when the table is built. The devices are dropped
    // because this rewriting needs only the URI and the path; they are in the signature because
    // all resolvers share it.
    resolveOsxScheme(uri, moduleHeadersPath());
}

void resolveWindows(URI& uri, ZevozozuDevice*, DisplayDevice*) {
    resolveWindowsScheme(uri, moduleHeadersPath());
}

// Rows are filled by position, so the order of the values must match the struct fields. A row
// holds its description, then resolve, then make: rewriting schemes leave make null and the others
// leave resolve null. Within a key come its name, its aliases, type, accepted values, default and
// meaning; "cdgain" of constant thus has the alias "gain" and the default "4". These defaults are
// only text: that "4" repeats kDefaultGain in ConstantFunction.cpp, and changing one does not
// change the other.
std::vector<FunctionScheme> buildTable() {
    const KeyType Bool = KeyType::Bool, Int = KeyType::Int, Float = KeyType::Float,
                  Double = KeyType::Double, Text = KeyType::Text, Uri = KeyType::Uri;
    // Shared by num, den and thr of the system row, the keys that are set on the server; the row's
    // "server" key goes without it because it is merely kept in the URI.
    const std::string appliedNote =
        "; given keys are first set on the server (on libinput stacks, where that setting moves nothing, only reported)";
    return {
        {{"system", "system:",
          "the acceleration of the user's own pointer; becomes `libinput:` (Wayland, or the X "
          "server's libinput driver) or `xorg:` (without X11: under Wayland only)",
          "xorg",
          {}, "X11",
          {{"num", {}, Int, "", "the server's", "numerator of the acceleration factor" + appliedNote},
           {"den", {}, Int, "", "the server's", "denominator of the acceleration factor" + appliedNote},
           {"thr", {}, Int, "", "the server's", "threshold, counts" + appliedNote},
           {"server", {}, Text, "", "absent", "kept in the `xorg:` URI (see `xorg:`)"}}},
         systemSchemeResolver(), nullptr},
        {{"osx", "osx:", "the recorded acceleration of OS X 10.11; becomes `interp:`", "interp",
          {}, "",
          {{"setting", {}, Double, "0, 0.125, 0.3125, 0.5, 0.6875, 0.875, 1, 1.5, 2, 2.5, 3",
            "0.6875", "the \"Tracking speed\""}}},
         &resolveOsx, nullptr},
        {{"windows", "windows:", "the recorded acceleration of Windows 8 to 11; becomes `interp:`",
          "interp", {}, "",
          {{"slider", {}, Int, "-5 ... 5", "0", "the pointer-speed notch"},
           {"epp", {}, Int, "0, 1", "1",
            "\"Enhance pointer precision\" on; 0 off (an int: \"true\" reads as 0)"}}},
         &resolveWindows, nullptr},
        {{"xorg", "xorg:NAME",
          "the X.org acceleration, emulated; NAME picks the scheme or the predictable scheme's "
          "profile (see below)",
          "",
          {"noop", "lightweight", "none", "classic", "devicespecific", "polynomial",
           "smoothlinear", "simple", "power", "linear", "smoothlimited"},
          "",
          {{"num", {}, Int, "", "2", "numerator of the acceleration factor num/den"},
           {"den", {}, Int, "", "1", "denominator of the acceleration factor num/den"},
           {"thr", {}, Int, "", "4", "threshold, counts"},
           {"cm", {}, Float, "", "10", "velocity scaling (predictable)"},
           {"ca", {}, Float, "", "1",
            "constant acceleration, 1 / the server's constant deceleration (predictable)"},
           {"ma", {}, Float, "", "1",
            "minimum acceleration, 1 / the server's adaptive deceleration (predictable)"},
           {"normalize", {}, Bool, "", "false",
            "counts as from a 400 cpi mouse, pixels scaled up to the display"},
           {"server", {}, Text, "1.21", "absent",
            "\"1.21\": the routines of the X server 1.21; absent or empty: those of an "
            "older server"}}},
         nullptr, &make<XorgFunction>},
        {{"interp", "interp:DIR", "the curves recorded in the data directory DIR", "", {}, "",
          {{"f", {}, Text, "", "the directory's default",
            "the recorded curve (or its alias) of the data directory DIR"},
           {"normalize", {}, Bool, "", "false",
            "rescale by the resolutions of the recording devices"}}},
         nullptr, &make<Interpolation>},
        {{"subpixel", "subpixel:", "sub-pixel control for dense widgets around an inner function",
          "", {}, "",
          {{"transFunc", {}, Uri, "", "(required)", "the inner function, percent-encoded"},
           {"cardinality", {}, Int, "", "0",
            "values of the dense widget; 0: sub-pixel control off"},
           {"widgetSize", {"widgetsize"}, Int, "", "0", "the widget's size in pixels"},
           {"resHuman", {}, Int, "200 ... the device's cpi", "400",
            "human resolution: the finest steps a hand controls, counts per inch"},
           {"isOn", {}, Bool, "", "true", "sub-pixel control on"},
           {"debugLevel", {}, Int, "", "0", "diagnostics on stderr"}}},
         nullptr, &make<SubPixelFunction>},
        {{"constant", "constant:", "a constant gain in physical units", "", {}, "",
          {{"cdgain", {"gain"}, Float, "", "4",
            "control-display gain: display distance over device distance"},
           {"nosubpix", {}, Bool, "", "false",
            "`applyi` gives the counts themselves, with no remainder, where the gain would "
            "give fewer pixels"}}},
         nullptr, &make<ConstantFunction>},
        {{"naive", "naive:", "counts times a gain, without units", "", {}, "",
          {{"cdgain", {"gain"}, Float, "", "1", "pixels per count, without units"}}},
         nullptr, &make<NaiveConstantFunction>},
        {{"sigmoid", "sigmoid:", "a gain that rises with the device's physical speed", "", {},
          "",
          {{"gmin", {}, Float, "", "1", "gain at low speed"},
           {"gmax", {}, Float, "", "6", "gain at high speed"},
           {"v1", {}, Float, "", "0.05", "speed (m/s) where the gain leaves gmin"},
           {"v2", {}, Float, "", "0.2", "speed (m/s) where the gain reaches gmax"},
           {"nosubpix", {}, Bool, "", "false", "`applyi` carries no sub-pixel remainder"}}},
         nullptr, &make<SigmoidFunction>},
        {{"libinput", "libinput:",
          "libinput's pointer acceleration (Wayland compositors, the X server's libinput driver)",
          "", {}, "",
          {{"profile", {}, Text, "adaptive, flat, custom", "adaptive", "the acceleration profile"},
           {"speed", {}, Double, "-1 ... 1", "0",
            "the speed setting; outside clamped, NaN taken as 0, with a warning (strict: refused)"},
           {"dpi", {}, Int, "", "1000",
            "the mouse's resolution (its MOUSE_DPI); 0 or less: 1000; below 1000 the "
            "low-resolution adaptive filter"},
           {"trackers", {}, Int, "2 ... 16", "2",
            "motion history entries; 16 for the velocity-averaging device quirk"},
           {"points", {}, Text, "", "0,1",
            "custom: comma-separated output speeds (2 to 64, 0 ... 10000, units/ms) at each "
            "step; a refused curve gives the identity"},
           {"step", {}, Double, "", "1",
            "custom: input speed between the points, units/ms, above 0 and at most 10000"},
           {"device", {}, Text, "mouse, pointingstick", "mouse", "the device's filter"},
           {"multiplier", {}, Double, "", "1", "pointing stick: counts scaled by it, above 0"}}},
         nullptr, &make<LibinputFunction>},
        {{"composition", "composition:FILE",
          "the functions of FILE, one URI per line, applied in order", "", {}, "",
          {{"debugLevel", {}, Int, "", "0", "diagnostics on stderr"}}},
         nullptr, &make<Composition>},
    };
}

}  // namespace

// The static local is initialised once, even when several threads make the first call, and the
// reference stays valid until static destruction at exit. Nothing that buildTable calls may come
// back here, since re-entering the initialisation is undefined behaviour; the makers are safe to
// list because only their addresses are taken while the table is built.
const std::vector<FunctionScheme>& functionSchemeTable() {
    static const std::vector<FunctionScheme> table = buildTable();
    return table;
}

// These names are not keys into the table: "interpolation" has no row under that name, and the
// table's "libinput" is absent here as well as "osx" and "windows". Code that needs the schemes
// the factory handles should use the table.
const std::list<std::string>& listedFunctionSchemes() {
    static const std::list<std::string> listed = {
        "system", "xorg", "subpixel", "constant", "interpolation", "naive", "sigmoid",
        "composition"};
    return listed;
}

}  // namespace detail

// The helper receives the accessor's address, not the table, because a template argument must be a
// compile-time constant and the table exists only at run time. A row added to buildTable needs no
// second entry here.
const std::vector<SchemeInfo>& functionSchemes() {
    return detail::schemeInfosOf<detail::FunctionScheme, &detail::functionSchemeTable>();
}

}  // namespace travik
