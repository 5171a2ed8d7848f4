// The DDS header as the viewer reads it and the data kit writes it: the
// magic "DDS ", a 124-byte header with its pixel format, then every level of
// the image (of each cube face in turn). Little-endian. Header-only, no
// OpenGL.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/byte_order.h"

constexpr size_t kDdsHeaderBytes = 128;  // with the magic

constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}
constexpr uint32_t kDdsMagic = FourCC("DDS ");

// Header flags, pixel-format flags and capabilities.
constexpr uint32_t kDdsFlagsCaps = 0x1, kDdsFlagsHeight = 0x2, kDdsFlagsWidth = 0x4, kDdsFlagsPixelFormat = 0x1000;
constexpr uint32_t kDdsFlagsMipMapCount = 0x20000, kDdsFlagsLinearSize = 0x80000;
constexpr uint32_t kDdsPixelFourCC = 0x4, kDdsPixelRgb = 0x40, kDdsPixelAlpha = 0x1;
constexpr uint32_t kDdsCapsComplex = 0x8, kDdsCapsTexture = 0x1000, kDdsCapsMipMap = 0x400000;
constexpr uint32_t kDdsCaps2CubeMapAllFaces = 0x200 | 0xFC00;

struct DdsHeader {
    uint32_t flags = 0;
    uint32_t height = 0, width = 0;
    uint32_t linearSize = 0;  // the viewer takes it as the byte size of level 0
    uint32_t levels = 0;
    uint32_t pixelFlags = 0, fourCC = 0, rgbBits = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    uint32_t caps = 0, caps2 = 0;
};

inline DdsHeader DecodeDdsHeader(const uint8_t* bytes) {
    DdsHeader h;
    h.flags = LoadU32(bytes + 8);
    h.height = LoadU32(bytes + 12);
    h.width = LoadU32(bytes + 16);
    h.linearSize = LoadU32(bytes + 20);
    h.levels = LoadU32(bytes + 28);
    h.pixelFlags = LoadU32(bytes + 80);
    h.fourCC = LoadU32(bytes + 84);
    h.rgbBits = LoadU32(bytes + 88);
    for (int i = 0; i < 4; ++i) h.masks[i] = LoadU32(bytes + 92 + 4 * i);
    h.caps = LoadU32(bytes + 108);
    h.caps2 = LoadU32(bytes + 112);
    return h;
}

inline void EncodeDdsHeader(const DdsHeader& h, uint8_t* bytes) {
    for (size_t i = 0; i < kDdsHeaderBytes; ++i) bytes[i] = 0;
    StoreU32(bytes, kDdsMagic);
    StoreU32(bytes + 4, 124);  // the header's own size
    StoreU32(bytes + 8, h.flags);
    StoreU32(bytes + 12, h.height);
    StoreU32(bytes + 16, h.width);
    StoreU32(bytes + 20, h.linearSize);
    StoreU32(bytes + 28, h.levels);
    StoreU32(bytes + 76, 32);  // the pixel format's own size
    StoreU32(bytes + 80, h.pixelFlags);
    StoreU32(bytes + 84, h.fourCC);
    StoreU32(bytes + 88, h.rgbBits);
    for (int i = 0; i < 4; ++i) StoreU32(bytes + 92 + 4 * i, h.masks[i]);
    StoreU32(bytes + 108, h.caps);
    StoreU32(bytes + 112, h.caps2);
}
