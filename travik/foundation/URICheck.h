// URICheck: how a factory (ZevozozuDevice::create, DisplayDevice::create,
// TransferFunction::create) treats the problems it finds in the URI it is given, before it
// makes anything:
//   - a query key that the scheme does not read ("unknown key 'gmn' (did you mean 'gmin'?)"),
//   - a value that does not read as the key's type ("gmin=abc" for a float key), or a number
//     that is not finite,
//   - a value outside the key's range ("slider=9" of "windows:", range -5 ... 5),
//   - an opaque name the scheme does not know ("xorg:bogus"),
//   - a required key that is missing ("subpixel:" without "transFunc"),
//   - a key given twice (only the first is read).
// The types and ranges are those of the scheme tables (SchemeInfo.h). A URI that is rewritten
// ("system:", "osx:", "windows:") is checked as given, against its own keys and those of the
// scheme it becomes; the inner function of "subpixel:" and every line of a "composition:" file
// are checked too. The library's own default device URI ("any:?debugLevel=1") is never
// reported.
//
// TransferFunction::create in strict mode also refuses set-ups that can only give nonsense: a
// device whose resolution or report rate, or a display whose resolution, is not finite and
// above 0 (a bare "dummy:" display has no resolution), and an "interp:" function whose data
// directory gave no usable table.

#ifndef TRAVIK_FOUNDATION_URICHECK_H
#define TRAVIK_FOUNDATION_URICHECK_H

namespace travik {

enum class URICheck {
    // The object is made as the URI's readers make it (missing or unreadable values keep their
    // defaults); each problem found is written as one warning line on the standard error
    // stream. The factories' behaviour without a URICheck argument.
    lenient,
    // A URI with a problem is refused: std::invalid_argument, whose message names the scheme,
    // the key and the value (several problems separated by "; ").
    strict,
};

}  // namespace travik

#endif
