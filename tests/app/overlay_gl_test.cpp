#include "app/overlay.h"

#include "app/app_state.h"
#include "app/camera.h"
#include "app/profiler.h"
#include "base/timer.h"
#include "console/console.h"
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "tests/support/gl_fixture.h"

namespace {

constexpr int kWindow = 256;

class OverlayGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        ResetRenderStateCache();
        RenderState::SetBaseline();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A perspective-like projection and a moved view, to see them restored.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

void ExpectMatrix(GLenum which, const GLfloat (&expected)[16]) {
    GLfloat m[16];
    glGetFloatv(which, m);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << "element " << i;
}

TEST_F(OverlayGlTest, OverlayMapsOneHundredUnitsFromTheTopLeftAndRestoresEverything) {
    GLfloat projection[16], view[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);

    BeginOverlay();
    const GLfloat overlay[16] = {0.02f, 0, 0, 0, 0, -0.02f, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(GL_PROJECTION_MATRIX, overlay);
    ExpectMatrix(GL_MODELVIEW_MATRIX, identity);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    ExpectAlphaBlending();

    // The top-left quarter of the overlay is the top-left quarter of the window.
    MaterialManager::DisableTexture2D();
    SetColor(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(0, 50);
    glVertex2f(50, 50);
    glVertex2f(50, 0);
    glEnd();
    EndOverlay();

    EXPECT_EQ(ReadPixel(2, kWindow - 3).r, 255);
    EXPECT_EQ(ReadPixel(kWindow / 2 - 3, kWindow / 2 + 2).r, 255);
    EXPECT_EQ(ReadPixel(kWindow / 2 + 2, kWindow / 2 + 2).r, 0);
    EXPECT_EQ(ReadPixel(kWindow / 2 - 3, kWindow / 2 - 3).r, 0);

    ExpectMatrix(GL_PROJECTION_MATRIX, projection);
    ExpectMatrix(GL_MODELVIEW_MATRIX, view);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
}

class EndFrameTest : public OverlayGlTest {
protected:
    void SetUp() override {
        OverlayGlTest::SetUp();
        savedSecondsPerTick = Timer::SecondsPerTick();
        Timer::SetSecondsPerTick(0);  // no second has passed yet, however long the test takes
        SetFpsEnabled(true);
        Console::GetState().consoleOpen = false;
    }
    void TearDown() override {
        Timer::SetSecondsPerTick(savedSecondsPerTick);
        SetFpsEnabled(true);
        Profiler::SetEnabled(true);
        Console::GetState().consoleOpen = true;
        SetExternalCameraEnabled(false);
        OverlayGlTest::TearDown();
    }
    float savedSecondsPerTick = 0;
};

TEST_F(EndFrameTest, FirstFramesShowARateOfZeroWithTheFrameTriangles) {
    SetTriangleCount(7);
    EndFrame();
    EXPECT_STREQ(FpsText(), "Fps: 0.00   Tris: 7  (0.00 MTri/s)");

    // Switched off, the last formatted line stays as it was.
    SetFpsEnabled(false);
    SetTriangleCount(9);
    EndFrame();
    EXPECT_STREQ(FpsText(), "Fps: 0.00   Tris: 7  (0.00 MTri/s)");
}

TEST_F(EndFrameTest, LeavesThe3DStateAndDrawsTheProfilerGraphs) {
    if (Profiler::Sections().empty()) Profiler::CreateSection("Overlay", 0.2f, 4.0f);
    GLint projectionDepth = 0, viewDepth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &viewDepth);
    Profiler::SetEnabled(true);
    EndFrame();

    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, viewDepth);
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
    // Inside the first graph's panel, below the frame-rate line.
    const Rgba panel = ReadPixel(static_cast<int>(0.17f * kWindow), kWindow - 1 - static_cast<int>(0.09f * kWindow));
    EXPECT_GT(panel.g, 40);
    EXPECT_EQ(panel.r, 0);
}

// The external camera's frustum leaves blending on; the overlay after it
// hands the frame back without it.
TEST_F(EndFrameTest, WithTheExternalCameraHandsBackTheBaseline) {
    MainCamera().Init(0, 0, 0);
    MainCamera().SetProjection(kWindow, kWindow, 45, 0.5f, 100);
    SetExternalCameraEnabled(true);
    EndFrame();
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
}

}  // namespace
