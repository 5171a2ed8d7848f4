/*
 * Renders profiler graphs into the shared GL test window and reads the pixels back. It covers one
 * section drawn by DrawSection, the GL state DrawSection leaves behind, and DrawAll with the
 * profiler switch off and on. Overlay coordinates run from 0 to 100 across the square window with
 * y downward, so OverlayPixel scales them and flips them into window rows. SetUp resets the
 * matrices, clears to black and drains stale GL errors, so TearDown can demand that the test
 * raised none.
 */
#include "app/profiler.h"

#include <algorithm>
#include "app/overlay.h"
#include "resources/material_manager.h"
#include "tests/support/gl_fixture.h"

namespace {

constexpr int kWindow = 256;  // the shared test window, square

// The window pixel under an overlay point (overlay y grows downward).
Rgba OverlayPixel(float x, float y) {
    // Example: overlay (16.5, 7) gives column 42 and row 17, read at window row 238 because GL
    // counts rows from the bottom.
    const int px = static_cast<int>(x / 100 * kWindow);
    const int row = static_cast<int>(y / 100 * kWindow);
    return ReadPixel(px, kWindow - 1 - row);
}

bool IsPanelGreen(Rgba p) {
    // (0, 0.3, 0) at alpha 0.75 over black.
    return p.r == 0 && p.b == 0 && p.g >= 54 && p.g <= 60;
}

class ProfilerGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Stops here when the base setup has already failed fatally.
        if (HasFatalFailure()) return;
        ResetRenderStateCache();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Profiler::SetEnabled(true);
        // Errors left by earlier GL calls are drained so TearDown's check sees only this test's.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        Profiler::SetEnabled(true);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

// A section of four samples all at 3, under a graph top of 10.
ProfilerSection FlatSection() {
    ProfilerSection s;
    s.name = "Flat";
    s.samples = {3, 3, 3, 3};
    // Four samples span three gaps, so each step is a third of the width; an inverse scale of 1/10
    // makes the graph top 10.
    s.horizontalStep = 1.0f / 3;
    s.inverseVerticalScale = 1.0f / 10;
    s.minimum = s.maximum = s.average = 3;
    return s;
}

TEST_F(ProfilerGlTest, SectionDrawsItsPanelAndHistoryLine) {
    ProfilerSection s = FlatSection();
    BeginOverlay();
    Profiler::DrawSection(&s, 0, 0, 1);
    EndOverlay();

    // Points clear of the grid, the labels and the history line.
    EXPECT_TRUE(IsPanelGreen(OverlayPixel(16.5f, 7.0f)));
    EXPECT_TRUE(IsPanelGreen(OverlayPixel(13.5f, 12.5f)));
    // The 24 x 15 panel ends there.
    const Rgba outside = OverlayPixel(26.0f, 6.0f);
    // Green falls to zero just right of the panel and just below it.
    EXPECT_EQ(outside.g, 0);
    EXPECT_EQ(OverlayPixel(16.5f, 17.0f).g, 0);

    // Samples at 3 of 10 lie 0.3 of the way up from the bottom edge: y = 10.5.
    const int column = static_cast<int>(15.6f / 100 * kWindow);
    // Column 39 and row 26 in window pixels; three rows are searched so that the line's exact
    // rasterised row does not matter.
    const int lineRow = static_cast<int>(10.5f / 100 * kWindow);
    int whitest = 0;
    for (int row = lineRow - 1; row <= lineRow + 1; ++row) {
        whitest = std::max<int>(whitest, ReadPixel(column, kWindow - 1 - row).r);
    }
    EXPECT_GE(whitest, 250);
    EXPECT_EQ(OverlayPixel(15.6f, 7.0f).r, 0) << "no line above the samples";
}

TEST_F(ProfilerGlTest, SectionLeavesOpaqueWhiteTexturingOnAndTheMatrixAsItFoundIt) {
    ProfilerSection s = FlatSection();
    GLint depthBefore = 0, depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    // Called outside BeginOverlay, at offset (10, 20) and half scale.
    Profiler::DrawSection(&s, 10, 20, 0.5f);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    // An unchanged modelview stack depth means every push was popped.
    EXPECT_EQ(depthAfter, depthBefore);
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // i % 5 == 0 picks the diagonal 0, 5, 10, 15, so the matrix is still identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    for (float c : color) EXPECT_EQ(c, 1.0f);
    const float* cached = MaterialManager::GetState().color;
    EXPECT_EQ(cached[3], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // The MaterialManager cache must agree with GL about texturing.
    EXPECT_TRUE(MaterialManager::GetState().texture2DEnabled) << "the cache knows texturing is on";
}

TEST_F(ProfilerGlTest, DrawAllPlacesTheFirstGraphBelowTheFrameLineAndObeysTheSwitch) {
    // Sections persist across tests; one is created only when none exists, so DrawAll has a graph
    // to place.
    if (Profiler::Sections().empty()) Profiler::CreateSection("Drawn", 0.2f, 4.0f);
    const Profiler::GraphLayout layout = Profiler::LayoutFor(Profiler::Sections().size());
    float x, y;
    Profiler::GraphPosition(0, layout, x, y);

    Profiler::SetEnabled(false);
    BeginOverlay();
    Profiler::DrawAll();
    EndOverlay();
    // With the switch off, DrawAll leaves no panel where graph 0 would be.
    EXPECT_EQ(OverlayPixel(x + 16.5f * layout.scale, y + 7 * layout.scale).g, 0);

    Profiler::SetEnabled(true);
    BeginOverlay();
    Profiler::DrawAll();
    EndOverlay();
    EXPECT_TRUE(IsPanelGreen(OverlayPixel(x + 16.5f * layout.scale, y + 7 * layout.scale)));
    EXPECT_EQ(OverlayPixel(x + 16.5f * layout.scale, 1.5f).g, 0) << "the frame-rate line keeps its row";
}

}  // namespace
