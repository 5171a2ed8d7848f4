// Tiny hand-made ".glf" fonts for the font and console display tests, and
// a feedback-mode capture that turns drawn quads back into overlay units.
#pragma once
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/overlay.h"
#include "tests/support/console_capture.h"
#include "tests/support/gl_fixture.h"
#include "console/font.h"
#include "formats/glf.h"

inline void AppendInt32(std::string& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

inline void AppendFloat(std::string& out, float f) {
    int32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof f);
    AppendInt32(out, bits);
}

// The bytes of a font file: header, glyph records, then the texels.
inline std::string GlfBytes(int32_t width, int32_t height, int32_t first, int32_t last,
                            const std::vector<GlfGlyph>& glyphs, const std::vector<unsigned char>& texels) {
    std::string out;
    for (int32_t v : {7, width, height, first, last, 0}) AppendInt32(out, v);
    for (const GlfGlyph& g : glyphs)
        for (float f : {g.dx, g.dy, g.tx1, g.ty1, g.tx2, g.ty2}) AppendFloat(out, f);
    out.append(texels.begin(), texels.end());
    return out;
}

// Codes 32 to 126 on a 4 x 1 texture whose left half is opaque white and
// right half transparent: the blank shows nothing, every other character
// is a solid block. All glyphs are 0.05 high; "i" is half as wide as the
// rest. Texture coordinates stay between texel centres, so the clamped
// border never bleeds into a glyph.
inline std::string BlockFontBytes() {
    std::vector<GlfGlyph> glyphs;
    for (int c = 32; c <= 126; ++c) {
        const float dx = c == 'i' ? 0.025f : 0.05f;
        if (c == ' ')
            glyphs.push_back({dx, 0.05f, 0.625f, 0.5f, 0.875f, 0.5f});
        else
            glyphs.push_back({dx, 0.05f, 0.125f, 0.5f, 0.375f, 0.5f});
    }
    return GlfBytes(4, 1, 32, 126, glyphs, {255, 255, 255, 255, 255, 0, 255, 0});
}

// A file name of this test process, so that tests run side by side by
// CTest never share a fixture file.
inline std::string ProcessTempPath(const char* stem) {
    return "/tmp/" + std::string(stem) + "-" + std::to_string(getpid()) + ".glf";
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Writes the block font to path and makes it the current font.
inline void LoadBlockFont(const std::string& path) {
    WriteFile(path, BlockFontBytes());
    Font::Load(path.c_str());
}

// The block font loaded from a file of this process's own for every test,
// an empty log, and the font freed and its file removed afterwards.
class BlockFontTest : public GlTest {
protected:
    explicit BlockFontTest(const char* stem) : fontPath(ProcessTempPath(stem)) {}
    void SetUp() override {
        GlTest::SetUp();
        LoadBlockFont(fontPath);
        ASSERT_TRUE(Font::Loaded());
        ResetConsoleLog();
    }
    void TearDown() override {
        Font::Free();
        std::remove(fontPath.c_str());
    }
    const std::string fontPath;
};

// One drawn quad as the overlay saw it: corners in overlay units (origin
// top-left, y down) and the colour of its first corner.
struct FeedbackQuad {
    std::vector<float> x, y;
    float r, g, b;
    float Left() const { return *std::min_element(x.begin(), x.end()); }
    float Right() const { return *std::max_element(x.begin(), x.end()); }
    float Top() const { return *std::min_element(y.begin(), y.end()); }
    float Bottom() const { return *std::max_element(y.begin(), y.end()); }
};

// Runs draw inside the overlay in feedback mode and returns the quads that
// would have been rasterised. Everything the overlay texts and the panel
// draw is a quad; the driver hands each back as two triangles, which are
// joined again here.
inline std::vector<FeedbackQuad> CaptureOverlay(const std::function<void()>& draw) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    BeginOverlay();
    draw();
    EndOverlay();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackQuad> quads;
    bool open = false;  // the last quad still waits for its second triangle
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        }
        if (token != GL_POLYGON_TOKEN) break;  // nothing else is drawn by the overlay texts
        const int n = static_cast<int>(buffer[i++]);
        if (!open) quads.push_back({});
        FeedbackQuad& p = quads.back();
        open = n == 3 && !open;
        for (int v = 0; v < n; ++v, i += 7) {
            p.x.push_back(buffer[i] * 100.0f / viewport[2]);
            p.y.push_back(100.0f - buffer[i + 1] * 100.0f / viewport[3]);
            if (p.x.size() == 1) {
                p.r = buffer[i + 3];
                p.g = buffer[i + 4];
                p.b = buffer[i + 5];
            }
        }
    }
    return quads;
}
