/*
 * Ties each device scheme's description, with its keys, their types and defaults, to the function
 * that makes its device. buildTable writes the rows, deviceSchemeTable keeps the one copy, and
 * zevozozuDeviceSchemes derives the public list from it, so a new row needs adding in one place
 * only. The makers receive the whole URI, not parsed keys: the key rows describe what a device
 * reads and set nothing themselves. A default changed here therefore has to be changed in the
 * device's own code too, as with the dummy's 400 and 125.
 */
#include "travik/input/DeviceSchemes.h"

#include "travik/foundation/SchemeTablePrivate.h"
#include "travik/input/DeviceSchemeTablePrivate.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/input/PlatformInputPrivate.h"
#include "travik/input/SystemZevozozuDevice.h"

namespace travik {

namespace detail {

namespace {

// Shared by the "any" and "input" rows; the URI goes on whole, so its scheme still tells the two
// apart.
ZevozozuDevice* makeSystemDevice(const URI& uri) {
    return createPlatformDevice(uri);
}

ZevozozuDevice* makeReplayDevice(const URI& uri) { return createReplayDevice(uri); }

ZevozozuDevice* makeDummyDevice(const URI& uri) { return new DummyZevozozuDevice(uri); }

// A key row holds, in order, the name, its other names, the type, the accepted values, the default
// and the description. The default is text because some are words, such as "detected". The dummy's
// "cpi" row, for example, gives "dpi" as another name.
std::vector<DeviceScheme> buildTable() {
    const KeyType Bool = KeyType::Bool, Int = KeyType::Int, Double = KeyType::Double,
                  Text = KeyType::Text;
    // The keys of every system device, whichever scheme found it.
    const std::vector<KeyInfo> systemKeys = {
        {"cpi", {}, Double, "", "400", "counts per inch (the device cannot tell)"},
        {"hz", {}, Double, "", "detected",
         "reports per second; otherwise the USB endpoint's rate, else the rate estimated from "
         "the reports, else 125"},
        {"buttons", {}, Int, "3, 5", "3",
         "buttons reported: 3 (left 1, right 2, middle 4), or 5 adding side 8 and extra 16 "
         "(event nodes only)"},
        {"seize", {}, Bool, "", "false",
         "grab the device: no other reader (the X server neither) sees its motion"},
        {"clock", {}, Text, "kernel, read", "kernel",
         "report time stamps: the kernel's time of each frame, or the time of the read that "
         "found it (mouse nodes carry no times: always the read time)"},
        {"debugLevel", {}, Int, "", "0", "above 0 the device manager lists the devices on stderr"},
    };
    // "any" adds its two identifiers in front. (Appended one by one rather than as a range: the
    // range insert leaves an out-of-line standard-library instance on KeyInfo, which the library
    // would export.)
    std::vector<KeyInfo> anyKeys = {
        {"vendor", {}, Int, "", "any", "the vendor identifier to match"},
        {"product", {}, Int, "", "any", "the product identifier to match"},
    };
    // Keeps the shared keys in their order behind the two identifiers: 2 + 6 = 8 keys for "any".
    for (const KeyInfo& key : systemKeys) anyKeys.push_back(key);
    // The order of these rows is the dispatch order.
    return {
        {{"any", "any:",
          "the first attached device (in URI order) with the identifiers given, or the first "
          "one",
          "", {}, "input devices", anyKeys},
         &makeSystemDevice},
        {{"input", "input:/dev/input/NODE",
          "one attached device (`event5`, `mouse8`, `mice`), as `dararuduv-list` names it", "",
          {}, "input devices", systemKeys},
         &makeSystemDevice},
        {{"replay", "replay:/path/to/recording.yml",
          "plays a recording (`libinput record`'s format, as `dararuduv-record` writes it) "
          "through the callback, frame by frame with the recorded intervals",
          "", {}, "", {
              {"speed", {}, Double, "", "1",
               "divides the recorded intervals; 0 plays as fast as the callback returns (the "
               "time stamps keep the recorded intervals)"},
              {"loop", {}, Bool, "", "false", "start again after the last frame"},
              {"cpi", {}, Double, "", "recorded",
               "counts per inch; otherwise the recording's \"cpi\" comment, else 400"},
              {"hz", {}, Double, "", "recorded",
               "reports per second; otherwise the recording's \"rate-hz\" comment, else its median "
               "interval, else 125"},
              {"times", {}, Text, "now, original", "now",
               "\"now\" stamps the first frame with the start of playback; \"original\" with "
               "the recording's first-event comment, else the file's times from 0"},
          }},
         &makeReplayDevice},
        {{"dummy", "dummy:", "a device that never reports, described by its keys", "", {}, "",
          {{"cpi", {"dpi"}, Int, "", "400", "counts per inch"},
           {"hz", {}, Int, "", "125", "reports per second"}}},
         &makeDummyDevice},
    };
}

}  // namespace

const std::vector<DeviceScheme>& deviceSchemeTable() {
    // A function-local static is initialised once even when several threads make the first call,
    // and the reference returned stays valid until the program's static objects are destroyed.
    static const std::vector<DeviceScheme> table = buildTable();
    return table;
}

}  // namespace detail

const std::vector<SchemeInfo>& zevozozuDeviceSchemes() {
    // Takes the accessor, not the table, as its template argument, so nothing here depends on the
    // order in which static objects are initialised.
    return detail::schemeInfosOf<detail::DeviceScheme, &detail::deviceSchemeTable>();
}

}  // namespace travik
