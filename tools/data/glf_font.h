// Bitmap fonts in the viewer's ".glf" layout, rasterised with FreeType:
// a header, one glyph record per character code, then the luminance-alpha
// texels of the glyph sheet, first row at texture coordinate t = 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/glf.h"
#include "tools/data/byte_buffer.h"

struct GlfFont {
    int width = 0, height = 0;  // sheet size in texels, powers of two
    int firstChar = 0, lastChar = 0;
    std::vector<GlfGlyph> glyphs;  // lastChar - firstChar + 1 records
    std::vector<uint8_t> texels;   // width × height × 2: luminance, alpha
};

// Rasterises printable ASCII from a TrueType file at pixelSize pixels per em;
// every cell is as high as the font's line, so all glyphs share one height.
// Returns false and prints the reason on standard error when FreeType fails.
bool RasteriseGlfFont(const std::string& fontPath, int pixelSize, GlfFont& font);

Bytes EncodeGlf(const GlfFont& font);
