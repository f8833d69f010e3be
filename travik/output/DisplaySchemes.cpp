#include "travik/output/DisplaySchemes.h"

#include "travik/foundation/SchemeTablePrivate.h"
#include "travik/output/DisplaySchemeTablePrivate.h"
#include "travik/output/DummyDisplayDevice.h"
#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {

namespace detail {

namespace {

DisplayDevice* makeDummyDisplay(const URI& uri, const std::string&) {
    return new DummyDisplayDevice(uri);
}

std::vector<DisplayScheme> buildTable() {
    const KeyType Int = KeyType::Int, Float = KeyType::Float, Double = KeyType::Double;
    return {
        // Both reach the platform's display, which throws 'Unsupported display device' in a
        // build without X11.
        {{"any", "any:", "the default X display (`DISPLAY`)", "", {}, "X11", {}},
         &createPlatformDisplayDevice},
        {{"xorgdisplay", "xorgdisplay:NAME",
          "the X display NAME (`xorgdisplay::0`); without NAME the default one", "", {}, "X11",
          {}},
         &createPlatformDisplayDevice},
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
    static const std::vector<DisplayScheme> table = buildTable();
    return table;
}

}  // namespace detail

const std::vector<SchemeInfo>& displayDeviceSchemes() {
    return detail::schemeInfosOf<detail::DisplayScheme, &detail::displaySchemeTable>();
}

}  // namespace travik
