/*
 * Tests font loading and text drawing on a live OpenGL context. BlockFontTest loads the block font
 * before each test, and Draw passes DrawText's output through CaptureOverlay, so the assertions
 * read quad boxes and colours in overlay units (y grows downward). A glyph's width is its dx over
 * the first glyph's dy, times the size. Load tests write bytes to this process's fontPath file and
 * read any refusal from the console log. Some tests leave GL colour or bindings changed, so they
 * set what they depend on first.
 */
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "console/font.h"
#include "resources/material_manager.h"
#include "tests/console/glf_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/gl_fixture.h"

namespace {

class FontGl : public BlockFontTest {
protected:
    FontGl() : BlockFontTest("quadscape-console-font-test") {}
    // Size 2 makes every block glyph 2 units wide and high, and "i" 1 unit wide.
    static std::vector<FeedbackQuad> Draw(const std::string& text, float x, float y, bool right = false) {
        return CaptureOverlay([&] { Font::DrawText(text, x, y, 2, right); });
    }
};

void ExpectBox(const FeedbackQuad& q, float left, float top, float right, float bottom) {
    EXPECT_NEAR(q.Left(), left, 1e-3f);
    EXPECT_NEAR(q.Top(), top, 1e-3f);
    EXPECT_NEAR(q.Right(), right, 1e-3f);
    EXPECT_NEAR(q.Bottom(), bottom, 1e-3f);
}

TEST_F(FontGl, WidthFollowsTheFirstGlyphHeightAndSizeSetsTheHeight) {
    const auto quads = Draw("ai", 2, 90);
    ASSERT_EQ(quads.size(), 2u);
    ExpectBox(quads[0], 2, 90, 4, 92);
    ExpectBox(quads[1], 4, 90, 5, 92);  // dx 0.025 at size 2 over dy 0.05: 1 unit
}

TEST_F(FontGl, NewlineStartsTheNextLineAtTheFirstX) {
    const auto quads = Draw("ab\ncd", 2, 90);
    ASSERT_EQ(quads.size(), 4u);
    // The second line starts 2 units lower, one size below the first.
    ExpectBox(quads[2], 2, 92, 4, 94);
    ExpectBox(quads[3], 4, 92, 6, 94);
}

TEST_F(FontGl, TabMovesToTheNextMultipleOfTwiceTheSize) {
    struct Case {
        float x;
        float expected;
    };
    // Tab stops are multiples of 4. From 8, which is already a multiple, the tab still advances to
    // 12; from 3.99 it goes to 4.
    for (Case c : {Case{5, 8}, Case{8, 12}, Case{0, 4}, Case{3.99f, 4}}) {
        const auto quads = Draw("\tx", c.x, 10);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(quads[0].Left(), c.expected, 1e-3f) << "tab from " << c.x;
    }
}

TEST_F(FontGl, ColourCodeSetsTheColourAndLeavesItSet) {
    glColor3f(1, 1, 1);
    // Five glyphs are drawn (w, r, e, d, g), since each "^" and its six hex digits draw nothing;
    // "aa" is 170, checked at 356.
    const auto quads = Draw("w^ff0000red^00aa00g", 2, 10);
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_FLOAT_EQ(quads[0].g, 1.0f);  // before the code
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(quads[i].r, 1.0f);
        EXPECT_FLOAT_EQ(quads[i].g, 0.0f);
        EXPECT_FLOAT_EQ(quads[i].b, 0.0f);
    }
    EXPECT_NEAR(quads[4].g, 170 / 255.0f, 1e-5f);
    EXPECT_FLOAT_EQ(quads[4].r, 0.0f);
    ExpectBox(quads[1], 4, 10, 6, 12);  // the code itself takes no room
    GLfloat colour[4];
    // The colour of the last code is still the current GL colour after DrawText returns.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_NEAR(colour[1], 170 / 255.0f, 1e-5f);
}

TEST_F(FontGl, RightAlignedTextEndsAtX) {
    // The widths 2 + 2 + 1 make 5, so text ending at 98 must start at 93.
    const auto quads = Draw("abi", 98, 10, true);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_NEAR(quads[0].Left(), 93, 1e-3f);
    EXPECT_NEAR(quads[2].Right(), 98, 1e-3f);
    // The characters of a colour code count for the width as well.
    const auto coded = Draw("^00ff00ab", 98, 10, true);
    ASSERT_EQ(coded.size(), 2u);
    // The nine characters at 2 units each put "a" at 80, not at 94 as the two visible glyphs alone
    // would.
    EXPECT_NEAR(coded[0].Left(), 98 - 9 * 2, 1e-3f);
}

TEST_F(FontGl, CharactersOutsideTheFontAreSkippedWithoutRoom) {
    // The block font covers only 32 to 126, so "b" follows "a" directly at 4.
    const auto quads = Draw(std::string("a\x01\x7f\x80\xff") + "b", 2, 10);
    ASSERT_EQ(quads.size(), 2u);
    ExpectBox(quads[1], 4, 10, 6, 12);
    EXPECT_EQ(Draw("\xff\x1f", 98, 10, true).size(), 0u);
}

TEST_F(FontGl, UnfinishedColourCodeEndsTheText) {
    glColor3f(1, 1, 1);
    // Each of these ends before a "^" has six hex digits. The white set at 384 survives, shown by
    // green staying 1.
    for (const char* text : {"ab^", "ab^ff00f", "ab^f"}) {
        const auto quads = Draw(text, 2, 10);
        EXPECT_EQ(quads.size(), 2u) << text;
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[1], 1.0f) << text;
    }
}

TEST_F(FontGl, DrawsNothingWithoutAFont) {
    Font::Free();
    EXPECT_FALSE(Font::Loaded());
    EXPECT_EQ(Draw("abc", 2, 10).size(), 0u);
    Font::Load("/tmp/quadscape-no-such-font.glf");  // missing: silent, still none
    EXPECT_FALSE(Font::Loaded());
    EXPECT_EQ(Draw("abc", 2, 10).size(), 0u);
    EXPECT_EQ(ConsoleLog(), "");
}

TEST_F(FontGl, LeavesTexturingAndBlendingOnWithTheFontTextureOnUnitZero) {
    // Blending and texturing are turned off both in GL and in the MaterialManager cache, so the
    // checks show DrawText turning both back on.
    glDisable(GL_BLEND);
    MaterialManager::DisableBlend();
    MaterialManager::DisableTexture2D();
    Font::DrawText("a", 2, 10, 2, false);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    ExpectAlphaBlending();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0);
}

// An odd width has rows that OpenGL's default row alignment would pad: the
// texels must arrive exactly as the file holds them.
TEST_F(FontGl, OddWidthTexelsUploadExactly) {
    // A 3 x 2 luminance-alpha texture has 6-byte rows, which a 4-byte row alignment would pad.
    const std::vector<unsigned char> texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteFile(fontPath, GlfBytes(3, 2, 65, 65, {{1, 1, 0, 0, 1, 1}}, texels) + "trailing bytes are ignored");
    Font::Load(fontPath.c_str());
    ASSERT_TRUE(Font::Loaded());
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    ASSERT_NE(texture, 0);
    // The eight extra 0xee bytes give room for any padded readback, while only the first 12 bytes
    // are compared.
    std::vector<unsigned char> back(texels.size() + 8, 0xee);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, back.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + texels.size()), texels);
    EXPECT_EQ(ConsoleLog(), "");
}

// Files that are short or whose header lies are refused with a message,
// and the font loaded before stays in use.
TEST_F(FontGl, DamagedFilesAreRefusedAndTheOldFontStays) {
    const std::string good = BlockFontBytes();
    const GlfGlyph g{0.05f, 0.05f, 0, 0, 0.25f, 1};
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The header is six int32 values (24 bytes), and each glyph record is six floats (24 bytes).
    // The 95-glyph block font therefore loses records when cut after 50 of them.
    const Case cases[] = {
        {"empty file", ""},
        {"shorter than the header", good.substr(0, 23)},
        {"header only", good.substr(0, 24)},
        {"glyph records cut", good.substr(0, 24 + 24 * 50)},
        {"one texel byte missing", good.substr(0, good.size() - 1)},
        {"zero width", GlfBytes(0, 1, 65, 65, {g}, {})},
        {"negative height", GlfBytes(1, -1, 65, 65, {g}, {255, 255})},
        {"absurd width", GlfBytes(1 << 20, 1, 65, 65, {g}, {255, 255})},
        {"size overflowing 32 bits", GlfBytes(65536, 65536, 65, 65, {g}, {255, 255})},
        {"first above last", GlfBytes(1, 1, 66, 65, {g}, {255, 255})},
        {"negative first", GlfBytes(1, 1, -1, 65, {g}, {255, 255})},
        {"last beyond a byte", GlfBytes(1, 1, 65, 256, {g}, {255, 255})},
        {"huge range", GlfBytes(1, 1, 0, INT_MAX, {g}, {255, 255})},
        {"first glyph without height", GlfBytes(1, 1, 65, 65, {{0.05f, 0, 0, 0, 1, 1}}, {255, 255})},
        {"first glyph height not a number", GlfBytes(1, 1, 65, 65, {{0.05f, NAN, 0, 0, 1, 1}}, {255, 255})},
    };
    for (const Case& c : cases) {
        ResetConsoleLog();
        WriteFile(fontPath, c.bytes);
        Font::Load(fontPath.c_str());
        // The error must open the log: rfind at position 0 tests for a prefix.
        EXPECT_EQ(ConsoleLog().rfind("ERROR: Font file " + fontPath, 0), 0u) << c.what << ": " << ConsoleLog();
        EXPECT_TRUE(Font::Loaded()) << c.what;
        const auto quads = Draw("ai", 2, 90);
        ASSERT_EQ(quads.size(), 2u) << c.what;
        // The block font still draws the "i" 1 unit wide, so the refused file changed nothing.
        ExpectBox(quads[1], 4, 90, 5, 92);
    }
}

}  // namespace
