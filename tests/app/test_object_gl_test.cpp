/*
 * Draws and updates the viewer's test object in a GL window. A Sprite shows one frame of a texture
 * atlas, and a Probe is drawn as a point with its plane, normal and bounce lines, then launched by
 * key 65 and moved by UpdateProbe. Tests set an orthographic projection with Project, draw, then
 * read pixels back, mapping plane points to pixels with WorldPixel and LitNear. A derived fixture
 * starts ALUT for the test that runs TestObject::SetUp and checks the probe's looping sound
 * source.
 */
#include "app/test_object.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <cstdlib>
#include <vector>
#include "app/app_state.h"
#include "app/camera.h"
#include "app/input.h"
#include "console/console.h"
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "tests/support/console_capture.h"
#include "tests/support/gl_fixture.h"

namespace {

// Window side in pixels, used to map plane coordinates to pixel positions.
constexpr int kWindow = 256;

class TestObjectGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Without a context from GlTest, no GL call below may run.
        if (HasFatalFailure()) return;
        ResetRenderStateCache();  // no depth test, no culling
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SetColor(1, 1, 1, 1);
        // Drains errors left by set-up so the check in TearDown sees only errors raised by the
        // test body.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        // Releases key 65 and forgets its taps so a launch cannot carry into the next test.
        RecordKey(65, false);
        ForgetKeyTaps();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    static void Project(double left, double right, double bottom, double top) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Depth range -10 to 10 keeps the probe at z = 5 inside the view volume.
        glOrtho(left, right, bottom, top, -10, 10);
        glMatrixMode(GL_MODELVIEW);
    }
};

// The window pixel under a point of the x, y plane shown by Project(-10, 10, -10, 10).
Rgba WorldPixel(float x, float y) {
    // Maps -10..10 onto 0..256: x = 3 gives 13 / 20 * 256 = 166.4, which truncates to pixel 166.
    return ReadPixel(static_cast<int>((x + 10) / 20 * kWindow), static_cast<int>((y + 10) / 20 * kWindow));
}

// Whether anything was drawn within one pixel of the point (lines are one pixel wide).
bool LitNear(float x, float y) {
    const int px = static_cast<int>((x + 10) / 20 * kWindow);
    const int py = static_cast<int>((y + 10) / 20 * kWindow);
    // Checks the 3 x 3 block around the pixel, since a one-pixel line may fall beside the
    // truncated position.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (ReadPixel(px + dx, py + dy).r > 200) return true;
        }
    }
    return false;
}

// A 128 x 2048 atlas whose red tells the frame (8 per frame) and whose green
// the texel row inside the frame (3 per row); rows past the 29 frames are blue.
GLuint MakeAtlas() {
    std::vector<unsigned char> texels(128 * 2048 * 4);
    for (int row = 0; row < 2048; ++row) {
        for (int column = 0; column < 128; ++column) {
            unsigned char* t = &texels[(row * 128 + column) * 4];
            // Frames are 69 texel rows high: 29 frames fill rows 0 to 2000, and rows 2001 to 2047
            // stay blue.
            const bool inStrip = row < 29 * 69;
            t[0] = inStrip ? static_cast<unsigned char>(row / 69 * 8) : 0;
            // Frame 2 gives red 16; its last row, 68, gives green 204.
            t[1] = inStrip ? static_cast<unsigned char>(row % 69 * 3) : 0;
            t[2] = inStrip ? 0 : 255;
            t[3] = 255;
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    MaterialManager::BindTexture(texture, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Nearest filtering, so the exact texel values come back in the read pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

TEST_F(TestObjectGlTest, SpriteShowsItsCurrentFrameUpright) {
    const GLuint atlas = MakeAtlas();
    Sprite sprite;
    sprite.texture = atlas;
    sprite.Update(0.15f);  // two frames on
    ASSERT_EQ(sprite.frameIndex, 2);
    Project(0, 8, 0, 4);  // the quad fills the window
    EXPECT_EQ(sprite.Draw(), 2);

    // Middle column, bottom row and top row of the window: both must belong to frame 2, with its
    // rows in upright order.
    const Rgba bottom = ReadPixel(kWindow / 2, 0);
    const Rgba top = ReadPixel(kWindow / 2, kWindow - 1);
    EXPECT_EQ(bottom.r, 16);
    EXPECT_EQ(top.r, 16);
    EXPECT_EQ(bottom.g, 68 * 3) << "the frame's last texel row at the bottom edge";
    EXPECT_EQ(top.g, 0) << "its first row at the top edge";
    glDeleteTextures(1, &atlas);
}

TEST_F(TestObjectGlTest, ProbeIsDrawnWithItsPlaneAndBounceLines) {
    Project(-10, 10, -10, 10);
    MainCamera().SetPosition({0, 0, 0});
    Probe probe;
    probe.planeNormal = {0.6f, 0.8f, 0};
    probe.position = {3, -4, 5};  // 7.07 units away: a point about 15 pixels wide
    TestObject::DrawProbe(probe);

    // The point must be lit at its centre and 0.4 units to the side, but not 1.5 units off on both
    // axes.
    EXPECT_GT(WorldPixel(3, -4).r, 200);
    EXPECT_GT(WorldPixel(3 + 0.4f, -4).r, 200) << "the point is several pixels wide";
    EXPECT_EQ(WorldPixel(3 + 1.5f, -4 + 1.5f).r, 0);
    EXPECT_TRUE(LitNear(-2, 0)) << "cross through the plane point";
    EXPECT_TRUE(LitNear(0, 3)) << "cross through the plane point";
    // (-1.6, 1.2) is perpendicular to the normal (0.6 · -1.6 + 0.8 · 1.2 = 0), and (0.3, 0.4) is
    // half the normal.
    EXPECT_TRUE(LitNear(-1.6f, 1.2f)) << "the plane's trace";
    EXPECT_TRUE(LitNear(0.3f, 0.4f)) << "the normal";
    // Dark before the bounce, so the lit check after the bounce shows the new lines.
    EXPECT_FALSE(LitNear(-7, -6));

    probe.hasBounced = true;
    probe.contact = {-6, -6, 5};
    probe.velocityBeforeBounce = {2, 0, 0};
    probe.velocity = {0, -3, 0};
    TestObject::DrawProbe(probe);
    // The segments run from H = (-6, -6) to (-8, -6), (-4, -6) and (-6, -9); the checked points
    // lie one unit along each.
    EXPECT_TRUE(LitNear(-7, -6)) << "H - velocity before the bounce";
    EXPECT_TRUE(LitNear(-5, -6)) << "H + velocity before the bounce";
    EXPECT_TRUE(LitNear(-6, -8)) << "H + velocity";
    // After drawing, texturing must be off and the point size back at 1.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat pointSize = 0;
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    EXPECT_EQ(pointSize, 1.0f);
}

TEST_F(TestObjectGlTest, SpriteAndProbeHandBackTheBaseline) {
    RenderState::SetBaseline();
    MainCamera().SetPosition({0, 0, 0});
    TestObject::DrawSprite();
    // An empty string means no render state differs from the baseline after drawing.
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
    Probe probe;
    probe.position = {3, -4, 5};
    TestObject::DrawProbe(probe);
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
}

TEST_F(TestObjectGlTest, KeyALaunchesAndPauseFreezesOnlyTheFlight) {
    Project(-10, 10, -10, 10);
    Probe& probe = TestObject::GetProbe();
    probe = Probe{};
    // A fixed seed makes the random launch repeatable.
    std::srand(5);
    RecordKey(65, true);
    const float frameTime = 0.25f;
    // The first argument is the pause flag: the launch happens even while paused.
    TestObject::UpdateProbe(true, frameTime);
    EXPECT_EQ(probe.position.z, 5.0f);
    EXPECT_FLOAT_EQ(probe.velocity.x, -probe.position.x / 2) << "launched and not moved";
    EXPECT_FLOAT_EQ(probe.velocity.y, -probe.position.y / 2);
    // The launch gives the plane a unit normal.
    EXPECT_NEAR(Length(probe.planeNormal), 1.0f, 1e-6);

    const Vector3 launched = probe.position;
    RecordKey(65, false);
    ForgetKeyTaps();
    // Paused with the key released: the probe keeps its launch position.
    TestObject::UpdateProbe(true, frameTime);
    EXPECT_EQ(probe.position.x, launched.x);

    TestObject::UpdateProbe(false, frameTime);
    // Unpaused, the 0.25 s step moves the probe.
    EXPECT_NE(probe.position.x, launched.x);
}

TEST_F(TestObjectGlTest, KeyATappedBetweenTwoFramesLaunchesOnce) {
    Probe& probe = TestObject::GetProbe();
    probe = Probe{};
    const bool paused = true;
    const bool consoleWasOpen = Console::GetState().consoleOpen;
    // The console is forced closed for the key events and restored to its earlier state at the
    // end.
    Console::GetState().consoleOpen = false;
    // Press and release both arrive before the update, as a quick tap at a low frame rate would.
    KeyCallback(65, 1);
    KeyCallback(65, 0);
    // A frame time of 0 keeps the flight from moving the probe, so z = 5 alone shows the launch.
    TestObject::UpdateProbe(paused, 0);
    EXPECT_EQ(probe.position.z, 5.0f) << "launched";
    const Vector3 launched = probe.position;
    ForgetKeyTaps();
    // After ForgetKeyTaps the recorded tap no longer counts, so the probe stays put.
    TestObject::UpdateProbe(paused, 0);
    EXPECT_EQ(probe.position.x, launched.x) << "not launched again";
    EXPECT_EQ(probe.position.y, launched.y);
    Console::GetState().consoleOpen = consoleWasOpen;
}

class SceneSetUpTest : public TestObjectGlTest {
protected:
    static void SetUpTestSuite() {
        // The last argument 0 keeps any ALSOFT_DRIVERS value already set.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ownsAudio = alutInit(nullptr, nullptr);
        // Audio can also be used when another context is already current, but only a context this
        // suite opened is closed in TearDownTestSuite.
        audio = ownsAudio || alcGetCurrentContext() != nullptr;
    }
    static void TearDownTestSuite() {
        if (ownsAudio) alutExit();
    }
    static inline bool ownsAudio = false;
    static inline bool audio = false;
};

TEST_F(SceneSetUpTest, ProbeRestsOnThePlanePointCarryingTheLoopingSound) {
    ASSERT_TRUE(audio) << alutGetErrorString(alutGetError());
    ResetConsoleLog();
    // A missing texture leaves the sprite without a texture at frame 0 and logs an error line.
    TestObject::SetUp();  // neither "ani.dds" nor "idle.wav" exists here
    EXPECT_NE(ConsoleLog().find("ERROR: Opening file ani.dds failed\n"), std::string::npos);
    EXPECT_EQ(TestObject::GetSprite().texture, 0u);
    EXPECT_EQ(TestObject::GetSprite().frameIndex, 0);

    const Probe& probe = TestObject::GetProbe();
    EXPECT_EQ(probe.position.z, 5.0f);
    // The probe starts on its plane point, at rest, with a zero normal and no bounce.
    EXPECT_EQ(Length(probe.position - probe.planePoint), 0.0f);
    EXPECT_EQ(Length(probe.velocity), 0.0f);
    EXPECT_EQ(Length(probe.planeNormal), 0.0f);
    EXPECT_FALSE(probe.hasBounced);

    const ALuint source = TestObject::GetSoundSource();
    ALint looping = 0;
    alGetSourcei(source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);

    TestObject::GetProbe().velocity = {1, 2, 3};
    // UpdateSound copies the probe's position and velocity to the source: x 0 and z 5 from set-up,
    // and the velocity (1, 2, 3) set just above.
    TestObject::UpdateSound();
    ALfloat position[3], velocity[3];
    alGetSourcefv(source, AL_POSITION, position);
    alGetSourcefv(source, AL_VELOCITY, velocity);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[2], 5.0f);
    EXPECT_EQ(velocity[1], 2.0f);
    EXPECT_EQ(velocity[2], 3.0f);
}

}  // namespace
