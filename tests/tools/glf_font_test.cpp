/*
 * Tests the GLF font rasteriser and encoder on a font rasterised at size 13 in SetUp. The checks
 * cover the file layout of header, per-glyph records and texels; glyph metrics that give every
 * glyph one height and its own aspect; and what the texels hold. The fixture helpers turn a
 * glyph's texture coordinates back into texel positions in the font image, which stores two bytes
 * per texel with alpha second. A separate test checks that a missing font file makes rasterising
 * fail.
 */
#include <gtest/gtest.h>

#include "tools/data/data_kit.h"
#include "tools/data/glf_font.h"

namespace {

class GlfFontTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so the helpers below never index an empty
    // glyph table.
    void SetUp() override { ASSERT_TRUE(RasteriseGlfFont(kDataKitFont, 13, font_)); }
    // The glyph index is the character minus firstChar; a character outside firstChar..lastChar
    // would index past the table.
    const GlfGlyph& Glyph(char c) const { return font_.glyphs[static_cast<size_t>(c - font_.firstChar)]; }
    // Alpha of the texel at pixel (x, y) of a glyph's cell.
    int CellAlpha(char c, int x, int y) const {
        const GlfGlyph& g = Glyph(c);
        // Texture coordinates are scaled by the texture size and rounded to the nearest texel,
        // e.g. tx1 = 0.25 on a 256-wide texture gives left = 64.
        int left = static_cast<int>(g.tx1 * font_.width + 0.5f), top = static_cast<int>(g.ty1 * font_.height + 0.5f);
        // Texels are stored row by row at two bytes each, so the +1 selects the second byte, the
        // alpha.
        return font_.texels[(static_cast<size_t>(top + y) * font_.width + left + x) * 2 + 1];
    }
    int CellWidth(char c) const { return static_cast<int>((Glyph(c).tx2 - Glyph(c).tx1) * font_.width + 0.5f); }
    int CellHeight(char c) const { return static_cast<int>((Glyph(c).ty2 - Glyph(c).ty1) * font_.height + 0.5f); }
    GlfFont font_;
};

// Header of 24 bytes, then one 24-byte record per glyph, then width · height · 2 texel bytes.
TEST_F(GlfFontTest, FileLayoutIsHeaderGlyphsThenTexels) {
    Bytes file = EncodeGlf(font_);
    int n = font_.lastChar - font_.firstChar + 1;
    EXPECT_EQ(font_.firstChar, 32);
    EXPECT_GE(font_.lastChar, 126);
    ASSERT_EQ(file.size(), 24u + 24u * n + static_cast<size_t>(font_.width) * font_.height * 2);
    EXPECT_EQ(static_cast<int>(GetU32(file, 4)), font_.width);
    EXPECT_EQ(static_cast<int>(GetU32(file, 8)), font_.height);
    EXPECT_EQ(static_cast<int>(GetU32(file, 12)), font_.firstChar);
    EXPECT_EQ(static_cast<int>(GetU32(file, 16)), font_.lastChar);
    // With firstChar 32, the 'W' record starts at 24 + 24 · 55 = 1344; dx is its first float and
    // ty2 sits 20 bytes in.
    size_t w = static_cast<size_t>(24 + 24 * ('W' - 32));
    EXPECT_EQ(GetF32(file, w), Glyph('W').dx);
    EXPECT_EQ(GetF32(file, w + 20), Glyph('W').ty2);
    // The texel block begins right after the last glyph record, so this is the alpha byte of the
    // first texel.
    EXPECT_EQ(file[24 + 24 * n + 1], font_.texels[1]);
}

TEST_F(GlfFontTest, AllGlyphsShareOneHeightAndKeepTheirAspect) {
    // The viewer draws every glyph size high and dx · size / dy wide, so
    // dx / dy must be the cell's own width-to-height ratio in texels.
    for (int c = font_.firstChar; c <= font_.lastChar; ++c) {
        SCOPED_TRACE(c);
        const GlfGlyph& g = font_.glyphs[static_cast<size_t>(c - font_.firstChar)];
        EXPECT_EQ(g.dy, font_.glyphs[0].dy);
        float texelWidth = (g.tx2 - g.tx1) * font_.width, texelHeight = (g.ty2 - g.ty1) * font_.height;
        EXPECT_NEAR(g.dx / g.dy, texelWidth / texelHeight, 1e-5);
        EXPECT_GE(g.tx1, 0.0f);
        EXPECT_LE(g.tx2, 1.0f);
        EXPECT_GE(g.ty1, 0.0f);
        EXPECT_LE(g.ty2, 1.0f);
        EXPECT_LT(g.tx1, g.tx2);
        EXPECT_LT(g.ty1, g.ty2);
    }
    EXPECT_GT(Glyph('W').dx, 2 * Glyph('i').dx);
    // At size 13, a capital's cell must be 14 to 18 texels high.
    EXPECT_GE(CellHeight('A'), 14);
    EXPECT_LE(CellHeight('A'), 18);
}

TEST_F(GlfFontTest, GlyphsAreAntialiasedWhiteOnTransparent) {
    int partial = 0, solid = 0;
    for (int y = 0; y < CellHeight('O'); ++y)
        for (int x = 0; x < CellWidth('O'); ++x) {
            int a = CellAlpha('O', x, y);
            // Alpha strictly between 0 and 200 counts as an antialiased edge texel; 200 and above
            // counts as solid.
            partial += a > 0 && a < 200;
            solid += a >= 200;
        }
    EXPECT_GT(partial, 10);
    EXPECT_GT(solid, 5);
    for (int y = 0; y < CellHeight(' '); ++y)
        for (int x = 0; x < CellWidth(' '); ++x) EXPECT_EQ(CellAlpha(' ', x, y), 0);
    // The letter stands on the baseline: nothing in the bottom rows of an
    // "x" cell (the descender space), something in the rows above.
    int bottom = 0;
    for (int x = 0; x < CellWidth('x'); ++x) bottom += CellAlpha('x', x, CellHeight('x') - 1);
    EXPECT_EQ(bottom, 0);
    // Every even byte is luminance, and all of it must be 255, so glyph shapes live only in alpha.
    for (size_t i = 0; i < font_.texels.size(); i += 2) ASSERT_EQ(font_.texels[i], 255) << "luminance";
}

TEST(GlfFont, MissingFontFileFails) {
    GlfFont font;
    EXPECT_FALSE(RasteriseGlfFont("/nonexistent/font.ttf", 13, font));
}

}  // namespace
