// The TGA header as the viewer reads it and the tools write it: 18 bytes,
// little-endian, then the pixel rows (blue, green, red and alpha). Only the
// fields both sides use are named; the rest stay 0. Header-only, no OpenGL.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/byte_order.h"

constexpr size_t kTgaHeaderBytes = 18;
constexpr uint8_t kTgaTrueColour = 2;        // image type: uncompressed true colour
constexpr uint8_t kTgaTopLeftOrigin = 0x20;  // descriptor bit: the first row is the top one

struct TgaHeader {
    uint8_t imageType = kTgaTrueColour;
    uint16_t width = 0, height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t descriptor = 0;  // alpha bits and the origin bit
};

inline TgaHeader DecodeTgaHeader(const uint8_t* bytes) {
    TgaHeader h;
    h.imageType = bytes[2];
    h.width = LoadU16(bytes + 12);
    h.height = LoadU16(bytes + 14);
    h.bitsPerPixel = bytes[16];
    h.descriptor = bytes[17];
    return h;
}

inline void EncodeTgaHeader(const TgaHeader& h, uint8_t* bytes) {
    for (size_t i = 0; i < kTgaHeaderBytes; ++i) bytes[i] = 0;
    bytes[2] = h.imageType;
    StoreU16(bytes + 12, h.width);
    StoreU16(bytes + 14, h.height);
    bytes[16] = h.bitsPerPixel;
    bytes[17] = h.descriptor;
}
