// TransferFunction: turns a zevozozu device's displacement, in counts, into
// the pointer's displacement on a display, in pixels.
//
// Functions are made from a URI by TransferFunction::create, together with
// the input device and the output display they work on. A function keeps the
// two device pointers and never deletes them: the caller keeps both alive as
// long as the function exists, and owns (and deletes) the function.
//
// A function serves one stream of events: applyi, applyd and clearState of
// one function must not run at the same time on different threads.

#ifndef TRAVIK_FUNCTIONS_TRANSFERFUNCTION_H
#define TRAVIK_FUNCTIONS_TRANSFERFUNCTION_H

#include <iosfwd>
#include <list>
#include <string>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/foundation/URICheck.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;

class TransferFunction {
public:
    // The names of the function families, for listings: "system", "xorg",
    // "subpixel", "constant", "interpolation", "naive", "sigmoid",
    // "composition". Informational only: create expects "interp", not
    // "interpolation"; the schemes create knows, with their keys, are
    // functionSchemes() (FunctionSchemes.h).
    static std::list<std::string> schemes();

    // Makes the function that uri names (scheme compared exactly), trying the
    // schemes of functionSchemes() in their order. First the
    // platform schemes (PlatformFunctionSchemes.h) are rewritten in uri
    // itself, so the caller's URI holds the resolved form afterwards:
    // "osx" and "windows" become "interp" URIs of the recorded curves, and
    // "system", known only in builds with X11, becomes the "xorg" URI
    // of the X server's settings (xorgSystemFunctionScheme.h). Then, in this
    // order: "xorg" (XorgFunction), "interp" (Interpolation), "subpixel"
    // (SubPixelFunction), "constant" (ConstantFunction), "naive"
    // (NaiveConstantFunction), "sigmoid" (SigmoidFunction), "libinput"
    // (LibinputFunction), "composition" (Composition). Another scheme throws std::runtime_error "Unsupported
    // function: " followed by uri.asString(); errors of a resolver or a
    // constructor propagate. The caller owns the result; input and output are
    // kept, not owned. Any thread; "system" talks to the X server.
    //
    // Before the rewriting, uri is checked as given (URICheck.h), with the
    // inner function of "subpixel" and the lines of a "composition" file;
    // without a URICheck argument the check is lenient: each problem is one
    // warning line on stderr and the function is made as before. The
    // functions that a subpixel or composition constructor makes through
    // create during the call belong to it: they are not checked again.
    static TransferFunction* create(URI& uri, ZevozozuDevice* input, DisplayDevice* output);
    // As above, checked as check says. URICheck::strict throws
    // std::invalid_argument, before anything is made, for a problem in the
    // URI or for a set-up that can only give nonsense: a device whose
    // resolution or report rate, or a display whose resolution, is not
    // finite and above 0 (the message names the object's URI and the
    // value); and, once made, for an "interp" function (also one that
    // "osx" or "windows" became, or an inner one) whose data directory gave
    // no usable table (Interpolation::tableProblem, naming the path).
    static TransferFunction* create(URI& uri, ZevozozuDevice* input, DisplayDevice* output,
                                    URICheck check);
    // As above from a text. An empty text is replaced by the environment
    // variable ZEVOZOZU_FUNCTION (when set); if it is still empty,
    // std::runtime_error "Can't create a TransferFunction from an empty
    // URI..." is thrown.
    static TransferFunction* create(std::string uri, ZevozozuDevice* input,
                                    DisplayDevice* output);
    static TransferFunction* create(std::string uri, ZevozozuDevice* input,
                                    DisplayDevice* output, URICheck check);
    // As above; a null pointer counts as the empty text.
    static TransferFunction* create(const char* uri, ZevozozuDevice* input,
                                    DisplayDevice* output);
    static TransferFunction* create(const char* uri, ZevozozuDevice* input,
                                    DisplayDevice* output, URICheck check);

    // Forgets everything carried from one event to the next (sub-pixel
    // remainders, speed history).
    virtual void clearState() = 0;
    // Device displacement in counts (x, then y) to display displacement in
    // whole pixels, written through the two pointers. timestamp is the time
    // of the report, or TimeStamp::undef when the caller has none.
    virtual void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                        TimeStamp::nanotime timestamp = TimeStamp::undef) = 0;
    // The same with fractional pixels.
    virtual void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                        TimeStamp::nanotime timestamp = TimeStamp::undef) = 0;
    // The function's configuration; expanded also writes arguments at their
    // default values. The text form loads back into an equivalent function.
    virtual URI getURI(bool expanded = false) const = 0;
    // Diagnostics level. Base: does nothing.
    virtual void setDebugLevel(int level);
    // Writes a description of the function to out. Base: does nothing.
    virtual void debug(std::ostream& out) const;

    virtual ~TransferFunction();

protected:
    // Expresses counts of input as counts of a 400 counts-per-inch device:
    // both are scaled by 400 / resolution (default 400) and truncated toward
    // zero, unless that factor is not finite, not above 0 or exactly 1.
    // Results beyond the int range saturate.
    void normalizeInput(int* dx, int* dy, ZevozozuDevice* input) const;
    // Scales pixels of a 96 pixels-per-inch display to output: by
    // resolution / 96 (default 96), truncated toward zero, only when that
    // factor is finite and above 1 (denser displays are never scaled down).
    // Results beyond the int range saturate.
    void normalizeOutput(int* dx, int* dy, DisplayDevice* output) const;
    // The factors of the two above, for functions that scale real values
    // without truncation: 400 / resolution of input, and resolution of
    // output / 96; 1 wherever the int form leaves the counts unchanged.
    double inputNormalizationFactor(ZevozozuDevice* input) const;
    double outputNormalizationFactor(DisplayDevice* output) const;

    // Rounding shared by the integer paths that carry sub-pixel motion:
    // returns floor(scaled) and stores the fraction left over,
    // scaled - float(result), in [0, 1), through remainder. A scaled value
    // that is not finite (a device or display resolution of 0 or NaN) gives 0
    // pixels and remainder 0; one beyond the int range gives INT_MIN or
    // INT_MAX and remainder 0.
    static int floorPixels(float scaled, float* remainder);
    // value truncated toward zero to int; beyond the int range it saturates
    // at INT_MIN or INT_MAX, and NaN gives 0.
    static int truncatePixels(double value);
};

}  // namespace travik

#endif
