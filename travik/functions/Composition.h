// Composition: a chain of transfer functions. Each event's displacement goes
// through the functions in order, the output of one being the input of the
// next.
//
// URI: 'composition:chain.txt?debugLevel=1' (or 'composition:/abs/chain.txt').
// The chain file holds one function URI per line, in the order of
// application; empty lines are skipped, nothing is trimmed (a carriage return
// before the line feed stays part of the line) and there is no comment
// syntax. Without a file name the chain starts empty and is built with
// prependFunction and appendFunction.
//
// An empty chain is the identity: it passes the input counts through
// unchanged.
//
// Owns every function of the chain; every function is made against the
// composition's two devices, which it does not own and which must outlive it.
// Used by one thread at a time.

#ifndef TRAVIK_FUNCTIONS_COMPOSITION_H
#define TRAVIK_FUNCTIONS_COMPOSITION_H

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/functions/TransferFunction.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;

class Composition : public TransferFunction {
public:
    // Reads "debugLevel" (int, default 0) and the chain file named by the
    // opaque part of uri, or by its path when the opaque part is empty; no
    // name gives an empty chain. Each non-empty line is appended as with
    // appendFunction(std::string). Throws std::runtime_error:
    //  - "Composition: unable to open file <name>" when the file cannot be
    //    opened (a name holding a NUL byte names no file); followed by
    //    " (not a regular file)" for a directory, FIFO or device, which is
    //    refused without waiting for a writer or reading anything, by
    //    " (larger than 67108864 bytes)" for a file of more than 64 MiB, and
    //    by " (read failed)" when reading fails;
    //  - "Composition: chain files nested too deeply: <name>" when chain
    //    files name chain files more than maxChainDepth levels deep on one
    //    thread (a file that names itself, directly or through others);
    //  - "Composition: chain builds more than 4096 functions: <file>" when
    //    building would make more than maxChainFunctions functions; <file>
    //    is the chain file of the outermost composition, the one the caller
    //    named.
    // An error of the factory for a line propagates.
    Composition(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // Deepest nesting of chain files that a composition reads.
    static const int maxChainDepth = 32;

    // Most functions that one composition builds from its chain file,
    // counting every function the factory makes meanwhile on this thread:
    // one per line, the lines of nested chain files (each nested
    // composition counts too) and the inner functions of wrappers such as
    // subpixel:. A file naming the next one twice doubles the count at each
    // level, so depth alone does not bound the work. The outermost
    // composition itself is not counted, nor are functions added after
    // construction with prependFunction and appendFunction (a composition
    // made among them bounds its own chain file).
    static const int maxChainFunctions = 4096;

    ~Composition() override;

    // Insert a function at the front / at the end of the chain and take
    // ownership of it. A null pointer is ignored.
    void prependFunction(TransferFunction* function);
    void appendFunction(TransferFunction* function);

    // Create a function with TransferFunction::create against the
    // composition's devices and insert it as above. An error of the factory
    // propagates and leaves the chain unchanged. uri is taken by reference
    // because the factory may rewrite a platform scheme in place.
    void prependFunction(URI& uri);
    void appendFunction(URI& uri);

    // As above, from the text of a URI.
    void prependFunction(std::string uri);
    void appendFunction(std::string uri);

    // Forwards to every function of the chain.
    void clearState() override;

    // Runs the chain in whole pixels: each function's applyi writes the
    // caller's outputs, which are the next function's counts. The time stamp
    // goes unchanged to every function.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;

    // Runs the chain in fractional pixels. Every stage but the last receives
    // whole counts: the previous stage's outputs truncated toward zero (a
    // value beyond the int range gives the nearest int, NaN gives 0). The
    // final outputs are those of the last function, unrounded.
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;

    // 'composition:/s1/s2...' with the scheme of each function's
    // getURI(false), in chain order; expanded is ignored. This names no
    // chain file and carries no function arguments nor "debugLevel", so it
    // does not load back into an equivalent composition.
    URI getURI(bool expanded = false) const override;

    // Number of functions in the chain.
    std::size_t size() const { return functions.size(); }

    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

private:
    ZevozozuDevice* input;  // not owned
    DisplayDevice* output;  // not owned
    std::list<std::unique_ptr<TransferFunction>> functions;  // first applied first
    int debugLevel;         // non-zero: per-event diagnostics on the standard error stream
};

}  // namespace travik

#endif
