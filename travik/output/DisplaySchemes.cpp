/*
 * Pairs each display scheme's description with the function that makes its display, in the order
 * in which schemes are dispatched. The public list of descriptions is taken from this same table,
 * so a row added here serves both the factory and the documentation. The platform rows are present
 * in every build, because their makers decide at the call what a missing part means.
 */
#include "travik/output/DisplaySchemes.h"

#include "travik/foundation/SchemeTablePrivate.h"
#include "travik/output/DisplaySchemeTablePrivate.h"
#include "travik/output/DummyDisplayDevice.h"
#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {

namespace detail {

namespace {

// The unnamed text parameter is there only so that the signature fits DisplayScheme::make. The
// caller owns the new object.
DisplayDevice* makeDummyDisplay(const URI& uri, const std::string&) {
    return new DummyDisplayDevice(uri);
}

// The keys listed in a row must be kept in step by hand with what the display's constructor reads:
// "dpi", for instance, stands as an alias of "ppi" because DummyDisplayDevice falls back to it.
// The "any" row lists no keys, yet its maker hands the query on unchanged, so "output" and "ppi"
// still reach a Wayland display.
std::vector<DisplayScheme> buildTable() {
    const KeyType Int = KeyType::Int, Float = KeyType::Float, Double = KeyType::Double,
                  Text = KeyType::Text;
    return {
        // "any" tries X, then Wayland (PlatformDisplayDevice.cpp); "xorgdisplay" and "wayland"
        // throw 'Unsupported display device' in a build without their part.
        {{"any", "any:",
          "the default X display (`DISPLAY`); when it does not open, the Wayland display of "
          "`WAYLAND_DISPLAY` if that is set (without X11: always the Wayland display); "
          "`DISPLAY_DEVICE=wayland:` or `DISPLAY_DEVICE=xorgdisplay:` forces either",
          "", {}, "X11 or Wayland", {}},
         &createAnyDisplayDevice},
        {{"xorgdisplay", "xorgdisplay:NAME",
          "the X display NAME (`xorgdisplay::0`); without NAME the default one", "", {}, "X11",
          {}},
         &createXorgDisplayOrRefuse},
        {{"wayland", "wayland:NAME",
          "one output of the Wayland compositor at socket NAME (`wayland:wayland-1`, in "
          "`XDG_RUNTIME_DIR`, or a path: `wayland:/run/user/1000/wayland-1`); without NAME the "
          "one of `WAYLAND_DISPLAY`; read when made (a compositor silent for 5 s is refused)",
          "", {}, "Wayland",
          {{"output", {}, Text, "", "first announced",
            "the output's name (xdg-output's or `wl_output`'s) or its index (`0`, `1`, ...)"},
           {"ppi", {}, Double, "", "computed",
            "pixels per inch; 0 or less: from bounds and size"}}},
         &createWaylandDisplayOrRefuse},
        {{"dummy", "dummy:", "a display described by its keys", "", {}, "",
          {{"ppi", {"dpi"}, Double, "", "computed",
            "pixels per inch; 0 or less: from bounds and size"},
           {"bx", {}, Float, "", "0", "left edge of the bounds, pixels"},
           {"by", {}, Float, "", "0", "top edge of the bounds, pixels"},
           {"bw", {}, Float, "", "0", "width of the bounds, pixels"},
           {"bh", {}, Float, "", "0", "height of the bounds, pixels"},
           {"w", {}, Float, "", "0", "width in millimetres"},
           {"h", {}, Float, "", "0", "height in millimetres"},
           {"hz", {}, Int, "", "0", "refresh rate, hertz"}}},
         &makeDummyDisplay},
    };
}

}  // namespace

const std::vector<DisplayScheme>& displaySchemeTable() {
    // A local static is initialised once even when several threads arrive together, and the
    // reference stays valid until the program's statics are destroyed.
    static const std::vector<DisplayScheme> table = buildTable();
    return table;
}

}  // namespace detail

const std::vector<SchemeInfo>& displayDeviceSchemes() {
    // Passing the table function as a template argument gives this table an instantiation of its
    // own, apart from those of other tables.
    return detail::schemeInfosOf<detail::DisplayScheme, &detail::displaySchemeTable>();
}

}  // namespace travik
