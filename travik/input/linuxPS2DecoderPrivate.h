// linuxPS2Decoder: turns the bytes read from a mouse node (/dev/input/mouseN,
// /dev/input/mice) into motion frames, one per 3-byte PS/2 packet. Internal
// to the library.
//
// Packet: byte 0 holds the buttons in its low three bits (1 left, 2 right,
// 4 middle), byte 1 the horizontal and byte 2 the vertical displacement, each
// a signed 8-bit count. The packet counts upward motion as positive, so dy is
// negated to the zevozozu callback's convention (grows downwards). The bytes
// of an incomplete trailing packet are kept for the next call.

#ifndef TRAVIK_INPUT_LINUXPS2DECODERPRIVATE_H
#define TRAVIK_INPUT_LINUXPS2DECODERPRIVATE_H

#include <cstddef>
#include <vector>

#include "travik/input/linuxMotionFramePrivate.h"

namespace travik {
namespace detail {

class linuxPS2Decoder {
public:
    static const std::size_t packetBytes = 3;

    linuxPS2Decoder();

    // Decodes count bytes and appends one frame per completed packet.
    void decode(const unsigned char* bytes, std::size_t count,
                std::vector<linuxMotionFrame>& frames);

private:
    unsigned char partial[packetBytes];  // an incomplete trailing packet
    std::size_t partialBytes;
};

}  // namespace detail
}  // namespace travik

#endif
