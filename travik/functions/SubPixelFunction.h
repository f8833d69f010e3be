// SubPixelFunction: wraps another transfer function (the inner function) so
// that a dense widget -- a slider with many values over few pixels -- can be
// driven one value at a time, even where that needs less than one pixel of
// pointer motion per device count.
//
// URI: 'subpixel:?transFunc=<percent-encoded inner URI>&cardinality=1000&widgetSize=200'
//
// In the double-precision path (applyd) the gain is blended by device speed:
//
//   gain
//    G0 |                     ______  inner function's own gain
//       |                  _-'
//       |               _-'
//  Gopt |_____________-'              optimal gain for the widget
//       +-------------+-------+-----> speed (inches per second)
//                    Vuse    Vpix
//
// Gopt moves the pointer by one widget value per human-resolution step of the
// device; Vpix is the speed at which the inner function starts producing whole
// pixels; Vuse, the lower threshold of the blend, is the update frequency over
// 1000 and over the human resolution.
// Gains are physical control-display gains (display inches over device
// inches). The integer path (applyi) is the inner function's, unchanged.
//
// Owns its inner function. Does not own the devices, which must outlive it.
// Used by one thread at a time.

#ifndef TRAVIK_FUNCTIONS_SUBPIXELFUNCTION_H
#define TRAVIK_FUNCTIONS_SUBPIXELFUNCTION_H

#include <memory>
#include <string>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/functions/TransferFunction.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;

class SubPixelFunction : public TransferFunction {
public:
    // Factory constructor: the inner function is the "transFunc" argument of
    // uri, percent-decoded twice (once by the query reader, once more with
    // URI::decode); the settings come from uri's own query. A missing
    // "transFunc" gives an empty inner URI, which the factory rejects
    // ("Unsupported function: "). Errors of the factory propagate.
    SubPixelFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // settings: URI whose query holds the sub-pixel keys; function: URI of
    // the inner function, created through TransferFunction::create.
    SubPixelFunction(URI settings, URI function, ZevozozuDevice* input, DisplayDevice* output);

    // One URI serves both as settings and as inner function, so the inner
    // URI carries the sub-pixel keys in its own query (for example
    // 'sigmoid:?cardinality=1000&widgetSize=200'). A null text gives an empty
    // URI, which the factory rejects.
    SubPixelFunction(std::string uri, ZevozozuDevice* input, DisplayDevice* output);
    SubPixelFunction(const char* uri, ZevozozuDevice* input, DisplayDevice* output);

    ~SubPixelFunction() override;

    // (Re)builds the object: reads "debugLevel", creates the inner function
    // from function (replacing any earlier one), reads "isOn" (bool, default
    // true), "cardinality" (int, 0), "widgetsize" or, when that key is
    // absent, "widgetSize" (int, pixels, 0) and "resHuman" (int, counts per
    // inch, 400) from settings, then probes the inner function
    // (minGainAndVelocity) and computes Vuse and Gopt (computeParameters).
    // function is taken by reference because the factory may rewrite a
    // platform scheme in place.
    void initialize(URI& settings, URI& function, ZevozozuDevice* input, DisplayDevice* output);

    // Last time back to 0 (the next event then sees a speed near 0), then
    // the inner function's clearState.
    void clearState() override;

    // The inner function's applyi with the same arguments; nothing else.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;

    // Counts to fractional pixels with the speed-blended gain (see above).
    // With sub-pixeling off (setSubPixeling(false), or a cardinality of 0)
    // this is the inner function's applyd. Otherwise the speed is the
    // distance in inches over the time since the previous call in this path
    // (timestamp in nanoseconds; TimeStamp::undef reads the clock); the
    // inner function still receives the timestamp as given. (0, 0) gives
    // (0, 0).
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;

    // 'subpixel:?cardinality=C&widgetSize=W&transFunc=<inner>' with the
    // inner function's getURI(expanded) percent-encoded with
    // URI::encode(text, 1), followed by "&resHuman=" when expanded or when
    // the human resolution differs from 400. The cardinality and widget size
    // are the current ones (0 after a refusal by computeParameters).
    // It does not always load back into an equivalent object: "isOn" and
    // "debugLevel" are never written, and since the factory constructor
    // decodes the inner URI twice, a "+" in the inner URI comes back as a
    // space and a "%" escape in it is decoded once more.
    URI getURI(bool expanded = false) const override;

    // The inner function's getURI(expanded).
    URI getInnerURI(bool expanded = false) const;

    // The inner URI that the factory constructor builds from uri's
    // "transFunc" argument (read, decoded once more, loaded).
    static URI decodeURI(URI& uri);

    // Sub-pixeling flag; nothing is recomputed.
    void setSubPixeling(bool on);
    bool getSubPixeling() const;

    // Stores the widget's number of values and its size in pixels, then
    // calls computeParameters (which may refuse them and set both to 0).
    void setCardinalitySize(int cardinality, int widgetSizePixels);
    // Reads the cardinality and the widget size in pixels; a null pointer is
    // skipped.
    void getCardinalitySize(int* cardinality, int* widgetSizePixels) const;

    // Human resolution (counts per inch a hand can reliably produce) becomes
    // min(max(countsPerInch, 200), device resolution). Vuse and Gopt are
    // recomputed only by the next setCardinalitySize or computeParameters.
    void setHumanResolution(int countsPerInch);
    // The human resolution truncated toward zero; a value beyond the int
    // range (possible only for a device of more than 2^31 counts per inch)
    // gives the nearest int, and a NaN one (a device reporting NaN) gives 0.
    int getHumanResolution() const;

    // Probes the inner function's applyd with (i, 0), i = 1 ... 127, up to
    // the first x output of at least one pixel (i = 128 with the x output of
    // the 127-count probe when none reaches it), and derives Gpix and Vpix
    // from it. The probes can change the inner function's state.
    void minGainAndVelocity();
    // Vuse and Gopt from the human resolution and the widget; switches
    // sub-pixeling off (cardinality and size 0) for a non-positive
    // cardinality or size, silently, and when Gopt > Gpix, with a warning.
    void computeParameters();

    // The set-up results, as the diagnostics print them.
    double getOnePixelGain() const { return Gpix; }      // Gpix, display inch per device inch
    double getOnePixelVelocity() const { return Vpix; }  // Vpix, device inches per second
    double getOptimalGain() const { return Gopt; }       // Gopt, display inch per device inch
    double getUsefulVelocity() const { return Vuse; }    // Vuse, device inches per second

    SubPixelFunction(const SubPixelFunction&) = delete;
    SubPixelFunction& operator=(const SubPixelFunction&) = delete;

private:
    // Counts per inch that a hand reliably produces when "resHuman" is absent.
    static constexpr int kDefaultHumanResolution = 400;

    ZevozozuDevice* input = nullptr;       // not owned
    DisplayDevice* output = nullptr;       // not owned
    std::unique_ptr<TransferFunction> inner;
    bool isOn = true;                      // sub-pixeling flag
    int cardinality = 0;                   // number of widget values; 0: off
    int widgetSize = 0;                    // pixels; 0: off
    float humanResolution = kDefaultHumanResolution;  // counts per inch
    TimeStamp::nanotime lastTime = 0;      // previous call of the sub-pixel path
    double Vpix = 0;                       // inches per second
    double Vuse = 0;                       // inches per second
    double Gopt = 0;                       // display inch per device inch
    double Gpix = 0;                       // display inch per device inch
    int debugLevel = 0;                    // 1: set-up diagnostics; 2: also per event
};

}  // namespace travik

#endif
