// The ".glf" bitmap font layout: a header, one glyph record per character
// code from the first to the last, then the luminance-alpha texels of the
// glyph sheet.
#pragma once

#include <cstddef>

constexpr size_t kGlfHeaderSize = 24;
constexpr size_t kGlfGlyphSize = 24;  // six 32-bit floats
// The data kit's fonts hold printable ASCII, blank to tilde.
constexpr int kFirstGlfChar = 32;
constexpr int kLastGlfChar = 126;
