/*
 * Types whole console lines through the Commands fixture, which adds autotype off to ConsoleTest,
 * and checks each command's effect on global program state together with its exact echo in the
 * log. It covers the on/off switches, the flags the program starts with, autotype completing a
 * single letter, terrain commands with no terrain, movement speed units, camera position and
 * rotation, running a script file and the command listing. Tests that touch the camera or the
 * wireframe flag restore them afterwards, since that state lasts across tests.
 */
#include <cmath>
#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/input.h"
#include "app/overlay.h"
#include "app/profiler.h"
#include "console/console.h"
#include "particles/particles.h"
#include "terrain/terrain.h"
#include "tests/console/console_test_support.h"

namespace {

class Commands : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        S().autotype = false;  // lines are typed in full, as in scripts
    }
};

// Unlike the GL test's variant, the flag reader takes no argument and reads global state.
struct Switch {
    const char* name;
    bool (*flag)();
    const char* label;
};

// Every switch flips its flag and says so on one log line; run twice it
// comes back and says so again.
TEST_F(Commands, SwitchesFlipTheirFlagAndReportTheNewState) {
    const Switch switches[] = {
        {"drawboundingboxes", [] { return TerrainDebug().boundingBoxes; }, "AABB drawing "},
        {"drawfps", FpsEnabled, "Fps "},
        {"drawquadtree", [] { return TerrainDebug().quadtree; }, "Quadtree drawing "},
        {"externalcam", ExternalCameraEnabled, "External Camera "},
        {"profiler", Profiler::Enabled, "Profiler "},
        {"wireframe", [] { return TerrainDebug().wireframe; }, "Wireframe "},
        {"partenableparticles", ParticlesEnabled, "Particles:  "},
        {"partpointsprites", PointSpritesEnabled, "Point Sprites for Particles:  "},
    };
    for (const Switch& sw : switches) {
        const bool before = sw.flag();
        // Runs each command twice, expecting the flipped value and then the original, so the flag
        // ends as it was found.
        for (bool expected : {!before, before}) {
            ResetConsoleLog();
            Type(std::string(sw.name) + "\n");
            EXPECT_EQ(sw.flag(), expected) << sw.name;
            EXPECT_EQ(ConsoleLog(),
                      std::string(" : ") + sw.name + "\n" + sw.label + (expected ? "enabled\n" : "disabled\n") + "\n");
        }
    }
}

TEST_F(Commands, FirstRunOfSwitchesThatStartOnSaysDisabled) {
    // The state the program starts in.
    EXPECT_TRUE(FpsEnabled());
    EXPECT_TRUE(Profiler::Enabled());
    EXPECT_TRUE(ParticlesEnabled());
    EXPECT_FALSE(PointSpritesEnabled());
    EXPECT_FALSE(TerrainDebug().wireframe);
    // With autotype on, the single letter "a" completes to autotype, echoed as " : autotype "; the
    // first run turns it off.
    S().autotype = true;
    Type("a\n");
    EXPECT_EQ(ConsoleLog(), " : autotype \nAutotype disabled\n\n");
    EXPECT_FALSE(S().autotype);
}

TEST_F(Commands, WireframeTypedTwiceWithAutotype) {
    S().autotype = true;
    // Each "w" completes to wireframe; the expected log needs wireframe to start off.
    Type("w\nw\n");
    EXPECT_EQ(ConsoleLog(), " : wireframe \nWireframe enabled\n\n : wireframe \nWireframe disabled\n\n");
}

TEST_F(Commands, TerrainCommandsDoNothingWithoutATerrain) {
    ASSERT_EQ(CurrentTerrain(), nullptr);
    // With no terrain each command only echoes its line; the trailing space in lines with
    // parameters matches the space the echo puts after each parameter.
    const char* lines[] = {"terdrawwater", "terloddistance",   "teruselod",         "tersetbasemap x.tga ",
                           "tersetlod 3 ", "tersetlodstep 5 ", "tersetthreshold 1 "};
    for (const char* line : lines) {
        ResetConsoleLog();
        Type(std::string(line) + "\n");
        EXPECT_EQ(ConsoleLog(), std::string(" : ") + line + "\n\n");
        EXPECT_EQ(CurrentTerrain(), nullptr) << line;
    }
}

TEST_F(Commands, SetMovementSpeedPassesValueAndUnit) {
    Type("setmovementspeed 10 kmh\n");
    // kmh is divided by 3.6: 10 / 3.6 ≈ 2.78 m/s, logged with two decimals.
    EXPECT_NEAR(GetInput().movementSpeed, 10 / 3.6f, 1e-3f);
    EXPECT_NE(ConsoleLog().find("Movement speed set to 2.78mps"), std::string::npos) << ConsoleLog();
    ResetConsoleLog();
    Type("setmovementspeed 4 mps\n");
    EXPECT_FLOAT_EQ(GetInput().movementSpeed, 4);
}

TEST_F(Commands, CamSetPositionWritesOnlyThePosition) {
    const Camera saved = MainCamera();
    MainCamera().Init(0, 0, 0);
    const Matrix4 before = MainCamera().world;
    Type("camsetposition 100 50 20\n");
    // Entries 0–11 hold the orientation and must not change; the position goes to entries 12, 13
    // and 14.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(MainCamera().world.m[i], before.m[i]) << i;
    EXPECT_EQ(MainCamera().world.m[12], 100);
    EXPECT_EQ(MainCamera().world.m[13], 50);
    EXPECT_EQ(MainCamera().world.m[14], 20);
    EXPECT_EQ(ConsoleLog(), " : camsetposition 100 50 20 \n\n");
    MainCamera() = saved;
}

TEST_F(Commands, CamRotateTurnsAboutTheCameraAxis) {
    const Camera saved = MainCamera();
    MainCamera().Init(0, 0, 0);
    Type("camrotate 90 0 1 0\n");
    // A quarter turn about the up axis carries the forward axis into the
    // old right/left axis: it stays level and unit length.
    const Vector3 z = MainCamera().Z();
    // Only the magnitude is checked, because the sign depends on the direction the turn is taken.
    EXPECT_NEAR(std::fabs(z.x), 1, 1e-5f);
    EXPECT_NEAR(z.y, 0, 1e-5f);
    EXPECT_NEAR(z.z, 0, 1e-5f);
    EXPECT_EQ(ConsoleLog(), " : camrotate 90 0 1 0 \n\n");
    MainCamera() = saved;
}

TEST_F(Commands, ScriptRunsTheNamedCsfFile) {
    ScratchDir dir;
    const bool wire = TerrainDebug().wireframe;
    ScratchDir::Write("demo.csf", "wireframe\n");
    // The name is given without ".csf"; the log starts with this echo and then the script's own
    // line, echoed without a trailing space.
    Type("script demo\n");
    EXPECT_EQ(TerrainDebug().wireframe, !wire);
    // rfind(..., 0) == 0 is a prefix test on the log.
    EXPECT_EQ(ConsoleLog().rfind(" : script demo \n : wireframe\n", 0), 0u) << ConsoleLog();
    TerrainDebug().wireframe = wire;
}

TEST_F(Commands, ListCommandsPrintsTheList) {
    Type("listcommands\n");
    const std::string log = ConsoleLog();
    EXPECT_EQ(log.rfind(" : listcommands\n\nAvailable Console Commands:\nautotype\n", 0), 0u) << log;
    // The list ends with wireframe and is followed by blank lines.
    EXPECT_NE(log.find("\nwireframe\n\n\n"), std::string::npos);
}

}  // namespace
