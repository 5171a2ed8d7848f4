// The ".glf" bitmap font layout: a header, one glyph record per character
// code from the first to the last, then the luminance-alpha texels of the
// glyph sheet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/byte_order.h"

constexpr size_t kGlfHeaderSize = 24;
constexpr size_t kGlfGlyphSize = 24;  // six 32-bit floats
// The header after its first field (a texture name slot that readers
// ignore) and before the reserved last one.
struct GlfHeader {
    int32_t width = 0, height = 0;  // of the glyph sheet
    int32_t firstChar = 0, lastChar = 0;
};

struct GlfGlyph {
    float dx, dy;    // cell size in units of the sheet width, so dx / dy is the cell's aspect
    float tx1, ty1;  // top-left corner in the sheet
    float tx2, ty2;  // bottom-right corner
};

inline GlfHeader DecodeGlfHeader(const uint8_t* bytes) {
    return {LoadI32(bytes + 4), LoadI32(bytes + 8), LoadI32(bytes + 12), LoadI32(bytes + 16)};
}

inline void EncodeGlfHeader(const GlfHeader& h, uint8_t* bytes) {
    StoreI32(bytes, 0);
    StoreI32(bytes + 4, h.width);
    StoreI32(bytes + 8, h.height);
    StoreI32(bytes + 12, h.firstChar);
    StoreI32(bytes + 16, h.lastChar);
    StoreI32(bytes + 20, 0);
}

inline GlfGlyph DecodeGlfGlyph(const uint8_t* bytes) {
    return {LoadF32(bytes),      LoadF32(bytes + 4),  LoadF32(bytes + 8),
            LoadF32(bytes + 12), LoadF32(bytes + 16), LoadF32(bytes + 20)};
}

inline void EncodeGlfGlyph(const GlfGlyph& g, uint8_t* bytes) {
    const float fields[6] = {g.dx, g.dy, g.tx1, g.ty1, g.tx2, g.ty2};
    for (int i = 0; i < 6; ++i) StoreF32(bytes + 4 * i, fields[i]);
}

// The data kit's fonts hold printable ASCII, blank to tilde.
constexpr int kFirstGlfChar = 32;
constexpr int kLastGlfChar = 126;
