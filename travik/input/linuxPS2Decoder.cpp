/*
 * Splits the byte stream into packets by counting alone, so the first byte a decoder receives must
 * begin a packet.
 */
#include "travik/input/linuxPS2DecoderPrivate.h"

#include <cstdint>

namespace travik {
namespace detail {

namespace {

linuxMotionFrame framePacket(const unsigned char* packet) {
    // Negating as int lets -128 become 128; bytes 0x09, 0xFF, 0x02 give dx -1, dy -2, buttons 1.
    return linuxMotionFrame{static_cast<std::int8_t>(packet[1]),
                            -static_cast<int>(static_cast<std::int8_t>(packet[2])), packet[0] & 7};
}

}  // namespace

linuxPS2Decoder::linuxPS2Decoder() : partialBytes(0) {}

void linuxPS2Decoder::decode(const unsigned char* bytes, std::size_t count,
                             std::vector<linuxMotionFrame>& frames) {
    while (count > 0 && partialBytes > 0) {
        partial[partialBytes++] = *bytes++;
        --count;
        if (partialBytes == packetBytes) {
            frames.push_back(framePacket(partial));
            partialBytes = 0;
        }
    }
    // Bytes left here start a packet, since the loop above emptied partial first.
    for (; count >= packetBytes; bytes += packetBytes, count -= packetBytes) {
        frames.push_back(framePacket(bytes));
    }
    // At most two bytes remain, so partial never fills here.
    for (; count > 0; --count) partial[partialBytes++] = *bytes++;
}

}  // namespace detail
}  // namespace travik
