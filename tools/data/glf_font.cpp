#include "tools/data/glf_font.h"

#include <algorithm>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr int kSheetWidth = 256;
constexpr int kGap = 1;  // transparent texels between cells, so linear filtering never bleeds

struct Cell {
    int width = 0;
    int x = 0, y = 0;               // placement in the sheet
    std::vector<uint8_t> coverage;  // width × line height
};

int RoundUpToPowerOfTwo(int value) {
    int p = 1;
    while (p < value) p *= 2;
    return p;
}

// Draws the glyph of one character into a cell as high as the line, with
// the baseline ascent texels below the top. A glyph that would stick out on
// the left or right widens or shifts the cell instead of being clipped.
bool RenderCell(FT_Face face, int code, int lineHeight, int ascent, Cell& cell) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int left = std::max(0, static_cast<int>(slot->bitmap_left));
    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    cell.width = std::max({1, advance, left + static_cast<int>(bitmap.width)});
    cell.coverage.assign(static_cast<size_t>(cell.width) * lineHeight, 0);
    int top = ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int y = top + static_cast<int>(row);
        if (y < 0 || y >= lineHeight) continue;
        for (unsigned col = 0; col < bitmap.width; ++col)
            cell.coverage[static_cast<size_t>(y) * cell.width + left + col] = bitmap.buffer[row * bitmap.pitch + col];
    }
    return true;
}

// Shelf packing, left to right, top to bottom; returns the sheet height.
int PlaceCells(std::vector<Cell>& cells, int lineHeight) {
    int x = kGap, y = kGap;
    for (Cell& cell : cells) {
        if (x + cell.width + kGap > kSheetWidth) {
            x = kGap;
            y += lineHeight + kGap;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + kGap;
    }
    return RoundUpToPowerOfTwo(y + lineHeight + kGap);
}

void FillSheet(const std::vector<Cell>& cells, int lineHeight, GlfFont& font) {
    // Luminance stays white everywhere: the colour comes from the current
    // OpenGL colour and the shape only from alpha, so no dark fringes appear.
    font.texels.assign(static_cast<size_t>(font.width) * font.height * 2, 0);
    for (size_t i = 0; i < font.texels.size(); i += 2) font.texels[i] = 255;
    for (const Cell& cell : cells) {
        for (int y = 0; y < lineHeight; ++y)
            for (int x = 0; x < cell.width; ++x)
                font.texels[(static_cast<size_t>(cell.y + y) * font.width + cell.x + x) * 2 + 1] =
                    cell.coverage[static_cast<size_t>(y) * cell.width + x];
        float w = static_cast<float>(font.width), h = static_cast<float>(font.height);
        font.glyphs.push_back({cell.width / w, lineHeight / w, cell.x / w, cell.y / h, (cell.x + cell.width) / w,
                               (cell.y + lineHeight) / h});
    }
}

}  // namespace

bool RasteriseGlfFont(const std::string& fontPath, int pixelSize, GlfFont& font) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "ERROR: FreeType could not start\n");
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, fontPath.c_str(), 0, &face) == 0;
    if (!ok) std::fprintf(stderr, "ERROR: Cannot open font %s\n", fontPath.c_str());
    if (ok && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        std::fprintf(stderr, "ERROR: Font %s has no size %d\n", fontPath.c_str(), pixelSize);
        ok = false;
    }
    std::vector<Cell> cells(kLastGlfChar - kFirstGlfChar + 1);
    int ascent = 0, lineHeight = 0;
    if (ok) {
        ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        lineHeight = ascent + static_cast<int>((-face->size->metrics.descender + 63) >> 6);
        for (int code = kFirstGlfChar; ok && code <= kLastGlfChar; ++code)
            ok = RenderCell(face, code, lineHeight, ascent, cells[code - kFirstGlfChar]);
        if (!ok) std::fprintf(stderr, "ERROR: Font %s cannot render printable ASCII\n", fontPath.c_str());
    }
    if (ok) {
        font = GlfFont{};
        font.width = kSheetWidth;
        font.height = PlaceCells(cells, lineHeight);
        font.firstChar = kFirstGlfChar;
        font.lastChar = kLastGlfChar;
        FillSheet(cells, lineHeight, font);
    }
    FT_Done_FreeType(library);  // also releases the face
    return ok;
}

Bytes EncodeGlf(const GlfFont& font) {
    Bytes out(kGlfHeaderSize + font.glyphs.size() * kGlfGlyphSize);
    EncodeGlfHeader({font.width, font.height, font.firstChar, font.lastChar}, out.data());
    for (size_t i = 0; i < font.glyphs.size(); ++i)
        EncodeGlfGlyph(font.glyphs[i], out.data() + kGlfHeaderSize + i * kGlfGlyphSize);
    out.insert(out.end(), font.texels.begin(), font.texels.end());
    return out;
}
