// The ".glf" reader trusts nothing in the file: every count it holds is
// checked against the bytes actually there before anything is read or
// uploaded, and a font replaces the current one only once it is whole.
#include "console/font.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "console/console.h"
#include "formats/glf.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"
#include "base/read_file.h"

namespace Font {

namespace {

struct FontState {
    GLuint texture = 0;
    int32_t width = 0, height = 0;
    int32_t firstChar = 0, lastChar = 0;
    std::vector<GlfGlyph> glyphs;
};

FontState font;

constexpr int32_t kMaxTextureSide = 16384;

int MaxTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 && side < kMaxTextureSide ? side : kMaxTextureSide;
}

// Fills font from the file's bytes; false, with the reason, when the file
// cannot be a font or holds fewer bytes than its header promises.
bool ParseFont(const std::string& bytes, FontState& out, const char** reason) {
    if (bytes.size() < kGlfHeaderSize) return *reason = "shorter than its header", false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const GlfHeader header = DecodeGlfHeader(p);
    out.width = header.width;
    out.height = header.height;
    out.firstChar = header.firstChar;
    out.lastChar = header.lastChar;
    const int maxSide = MaxTextureSide();
    if (out.width < 1 || out.height < 1 || out.width > maxSide || out.height > maxSide)
        return *reason = "texture size out of range", false;
    // Text is made of bytes, so a range beyond 0..255 can never be drawn.
    if (out.firstChar < 0 || out.lastChar > 255 || out.firstChar > out.lastChar)
        return *reason = "character range out of range", false;
    const size_t glyphCount = size_t(out.lastChar - out.firstChar + 1);
    const size_t texelBytes = size_t(out.width) * size_t(out.height) * 2;
    if (bytes.size() < kGlfHeaderSize + glyphCount * kGlfGlyphSize + texelBytes)
        return *reason = "shorter than its header says", false;
    out.glyphs.resize(glyphCount);
    for (size_t i = 0; i < glyphCount; ++i) {
        out.glyphs[i] = DecodeGlfGlyph(p + kGlfHeaderSize + i * kGlfGlyphSize);
    }
    // Every width is scaled by the first glyph's height.
    const float firstHeight = out.glyphs[0].dy;
    if (!std::isfinite(firstHeight) || firstHeight <= 0) return *reason = "first glyph has no height", false;
    return true;
}

GLuint UploadTexels(const unsigned char* texels, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    MaterialManager::BindTexture(texture, 0);
    // Rows are packed in the file; the default row alignment of 4 would
    // read past the end of an odd-width image.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 2, width, height, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return texture;
}

const GlfGlyph* GlyphOf(unsigned char c) {
    if (c < font.firstChar || c > font.lastChar) return nullptr;  // not in the font: skipped
    return &font.glyphs[c - font.firstChar];
}

int HexDigit(char c) { return c >= '0' && c <= '9' ? c - 48 : c - 87; }

GLubyte HexByte(const char* two) { return static_cast<GLubyte>(HexDigit(two[0]) * 16 + HexDigit(two[1])); }

float TextWidth(std::string_view text, float scale) {
    float width = 0;
    for (char c : text)
        if (const GlfGlyph* g = GlyphOf(static_cast<unsigned char>(c))) width += g->dx * scale;
    return width;
}

void GlyphQuad(const GlfGlyph& g, float x, float y, float w, float size) {
    OverlayBatch::AddTexturedQuad({x, y, x + w, y + size}, font.texture, {g.tx1, g.ty1, g.tx2, g.ty2});
}

}  // namespace

// A font always has its first glyph: every width is scaled by its height.
bool Loaded() { return !font.glyphs.empty(); }

void Load(const char* path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return;
    FontState loaded;
    const char* reason = "";
    if (!ParseFont(bytes, loaded, &reason)) {
        Console::Printf(300, "ERROR: Font file %s is damaged (%s)\n", path, reason);
        return;
    }
    const size_t texelOffset = kGlfHeaderSize + loaded.glyphs.size() * kGlfGlyphSize;
    // The texture of a replaced font stays allocated: the texture unit
    // table may still name it, and a recycled name would make a bind look
    // redundant.
    loaded.texture =
        UploadTexels(reinterpret_cast<const unsigned char*>(bytes.data()) + texelOffset, loaded.width, loaded.height);
    font = std::move(loaded);
}

void Free() {
    if (font.texture != 0) {
        // Unbind first so the unit table never names a deleted texture.
        MaterialManager::BindTexture(0, 0);
        glDeleteTextures(1, &font.texture);
    }
    font = FontState{};
}

namespace {

// The glyph loop of DrawText; a character that would start at or beyond
// `right` is not drawn and the rest of its line is skipped unread. True
// when something was skipped.
bool DrawGlyphs(std::string_view text, float x, float y, float size, float right, bool colourCodes = true) {
    const float scale = size / font.glyphs[0].dy;
    const float tabWidth = 2 * size;
    const float lineStart = x;
    bool skipped = false;

    MaterialManager::BindTexture(font.texture, 0);
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            y += size;
            x = lineStart;
        } else if (x >= right) {
            skipped = true;
            i = text.find('\n', i);
            if (i == std::string_view::npos) break;
            --i;  // the newline is handled next
        } else if (c == '\t') {
            x = (std::trunc(x / tabWidth) + 1) * tabWidth;
        } else if (c == '^' && colourCodes) {
            if (text.size() - i - 1 < 6) break;  // an unfinished colour code ends the text
            ApplyColorCode(text.substr(i + 1, 6));
            i += 6;
        } else if (const GlfGlyph* g = GlyphOf(static_cast<unsigned char>(c))) {
            const float w = g->dx * scale;
            GlyphQuad(*g, x, y, w, size);
            x += w;
        }
    }
    return skipped;
}

}  // namespace

void DrawText(std::string_view text, float x, float y, float size, bool rightAlign) {
    if (!Loaded()) return;
    if (rightAlign) x -= TextWidth(text, size / font.glyphs[0].dy);
    DrawGlyphs(text, x, y, size, std::numeric_limits<float>::infinity());
}

bool DrawTextClipped(std::string_view text, float x, float y, float size, float right) {
    return Loaded() && DrawGlyphs(text, x, y, size, right);
}

void DrawPlainText(std::string_view text, float x, float y, float size) {
    if (Loaded()) DrawGlyphs(text, x, y, size, std::numeric_limits<float>::infinity(), false);
}

void ApplyColorCode(std::string_view digits) {
    // As glColor3ub converts: byte / 255, alpha 1.
    SetColor(HexByte(digits.data()) / 255.0f, HexByte(digits.data() + 2) / 255.0f, HexByte(digits.data() + 4) / 255.0f,
             1);
}

}  // namespace Font
