// ZevozozuDeviceDescriptor: the public description of one attached zevozozu
// device, as the device manager lists it and tells its listeners.

#ifndef TRAVIK_INPUT_ZEVOZOZUDEVICEDESCRIPTOR_H
#define TRAVIK_INPUT_ZEVOZOZUDEVICEDESCRIPTOR_H

#include <string>

#include "travik/foundation/URI.h"

namespace travik {

struct ZevozozuDeviceDescriptor {
    // The device's URI as the platform builds it; on Linux the scheme
    // "input" and the device node as path, e.g. input:/dev/input/event5.
    URI uri;
    int vendorID = 0;             // vendor identifier, 0 when unknown
    int productID = 0;            // product identifier, 0 when unknown
    std::string vendor = "???";   // vendor name, "???" when unknown
    std::string product = "???";  // product name, "???" when unknown

    // Orders by the text form of uri, byte-wise (a proper prefix first); the
    // other fields take no part, so two descriptors with the same URI text
    // are the same element of a set.
    bool operator<(const ZevozozuDeviceDescriptor& other) const {
        return uri.asString() < other.uri.asString();
    }
};

}  // namespace travik

#endif
