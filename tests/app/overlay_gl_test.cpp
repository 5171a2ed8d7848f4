#include "app/overlay.h"

#include "app/app_state.h"
#include "app/camera.h"
#include "app/profiler.h"
#include "base/timer.h"
#include "console/console.h"
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "tests/console/glf_fixture.h"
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

// A whole overlay in one frame, drawn with the block font (solid glyphs, a
// blank that shows nothing): the frame-rate line, one graph of constant
// samples and the open console over it, on black.
class OverlayFrameTest : public EndFrameTest {
protected:
    void SetUp() override {
        EndFrameTest::SetUp();
        if (HasFatalFailure()) return;
        LoadBlockFont(fontPath);
        ASSERT_TRUE(Font::Loaded());
        if (Profiler::Sections().empty()) Profiler::CreateSection("Overlay", 0.2f, 4.0f);
        ProfilerSection& graph = *Profiler::Sections()[0];
        for (size_t k = 0; k < graph.samples.size(); ++k) Profiler::AddSample(graph, 5);  // top 10: half-way up
        Profiler::GetState().frameCounter = 0;  // no new frame length between the frames drawn here
        ResetConsoleLog();
        Console::Print("ab cd^ff0000ef\n");
        Console::GetState().consoleOpen = true;
        savedBackground = Console::GetState().backgroundTexture;
        Console::GetState().backgroundTexture = 0;
    }
    void TearDown() override {
        Console::GetState().backgroundTexture = savedBackground;
        ResetConsoleLog();
        Font::Free();
        std::remove(fontPath.c_str());
        EndFrameTest::TearDown();
    }
    static std::vector<unsigned char> DrawFrame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetColor(1, 1, 1, 1);
        EndFrame();
        std::vector<unsigned char> pixels(kWindow * kWindow * 4);
        glReadPixels(0, 0, kWindow, kWindow, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    const std::string fontPath = ProcessTempPath("quadscape-overlay-frame-test");
    uint32_t savedBackground = 0;
};

// The window pixel under an overlay point (overlay y grows downward).
Rgba OverlayPixel(float x, float y) {
    return ReadPixel(static_cast<int>(x / 100 * kWindow), kWindow - 1 - static_cast<int>(y / 100 * kWindow));
}

void ExpectRgb(Rgba got, int r, int g, int b, const char* what) {
    EXPECT_NEAR(got.r, r, 2) << what;
    EXPECT_NEAR(got.g, g, 2) << what;
    EXPECT_NEAR(got.b, b, 2) << what;
}

// Each part keeps its colour, its texture and its place in the order of
// drawing: the console's translucent panel (0, 0.1, 0.3) at 0.8 lies over the
// graph, whose panel and line lie over the black, and the console's text lies
// over everything.
TEST_F(OverlayFrameTest, ConsoleLiesOverTheGraphsAndTheFrameLineInOneFrame) {
    const std::vector<unsigned char> first = DrawFrame();
    const Profiler::GraphLayout layout = Profiler::LayoutFor(Profiler::Sections().size());
    float graphX, graphY;
    Profiler::GraphPosition(0, layout, graphX, graphY);
    auto inGraph = [&](float x, float y) { return OverlayPixel(graphX + x * layout.scale, graphY + y * layout.scale); };

    // The frame-rate line's first glyph, left of the console's panel.
    ExpectRgb(OverlayPixel(0.7f, 0.7f), 255, 255, 255, "frame-rate line");
    // The graph's panel (0, 0.3, 0) at 0.75, clear of its grid and labels, under the console's.
    ExpectRgb(inGraph(16.5f, 3), 0, 32, 61, "graph panel under the console");
    // The opaque white history line at half the graph's height, under the console's panel.
    Rgba line = inGraph(20, 7.1f);
    for (float y : {7.5f, 7.9f})
        if (inGraph(20, y).r > line.r) line = inGraph(20, y);
    ExpectRgb(line, 51, 71, 112, "history line under the console");
    // The log's newest line on the bottom row: the text colour, a blank that
    // shows the panel, and a colour code that turns the rest red.
    ExpectRgb(OverlayPixel(3, 91), 51, 204, 255, "log text");
    const Rgba blank = OverlayPixel(7, 91), panel = OverlayPixel(7, 89);
    ExpectRgb(blank, panel.r, panel.g, panel.b, "the blank between words");
    ExpectRgb(OverlayPixel(13, 91), 255, 0, 0, "text after the colour code");

    // Nothing of one frame is drawn again in the next.
    EXPECT_TRUE(DrawFrame() == first);
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
}

}  // namespace
