/*
 * Drives console commands that reach OpenGL, the camera projection, particle systems and the
 * terrain by typing whole lines through Type, then checks both the resulting state and the exact
 * echo in the console log. GlTest supplies the GL context. SetUp clears the log and the typed line
 * and turns autotype off, so a typed name is taken as written and not completed from its first
 * letter. TearDown turns autotype back on. Tests that change the main camera save and restore it,
 * and terrain tests release the terrain they build, because this state is global and outlives each
 * test.
 */
#include <string>
#include <vector>

#include "app/camera.h"
#include "console/console.h"
#include "particles/particles.h"
#include "terrain/terrain.h"
#include "tests/console/console_test_support.h"
#include "tests/support/gl_fixture.h"

namespace {

class CommandsGl : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ResetConsoleLog();
        Console::ClearLine();
        Console::GetState().autotype = false;  // lines are typed in full, as in scripts
    }
    void TearDown() override {
        Console::ClearLine();
        // Autotype is shared console state; it is set back on after this fixture turned it off.
        Console::GetState().autotype = true;
    }
};

TEST_F(CommandsGl, FogDensityReachesOpenGL) {
    Type("setfogdensity 0.25\n");
    GLfloat density = 0;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_FLOAT_EQ(density, 0.25f);
    // The echo is " : ", the line with a space after each parameter, a newline, then the command's
    // output (none here) and a blank line.
    EXPECT_EQ(ConsoleLog(), " : setfogdensity 0.25 \n\n");
}

TEST_F(CommandsGl, FieldOfViewAndViewDistanceKeepEachOther) {
    const Camera saved = MainCamera();
    // A known projection of 45°, near 1 and far 1000 shows that each command changes only its own
    // values.
    MainCamera().SetProjection(640, 480, 45, 1, 1000);
    Type("camsetfov 60\n");
    EXPECT_FLOAT_EQ(MainCamera().fieldOfView, 60);
    EXPECT_FLOAT_EQ(MainCamera().nearDistance, 1);
    EXPECT_FLOAT_EQ(MainCamera().farDistance, 1000);
    // The 60° set just before must survive a change of the depth range.
    Type("camsetviewdistance 2 500\n");
    EXPECT_FLOAT_EQ(MainCamera().fieldOfView, 60);
    EXPECT_FLOAT_EQ(MainCamera().nearDistance, 2);
    EXPECT_FLOAT_EQ(MainCamera().farDistance, 500);
    EXPECT_EQ(ConsoleLog(), " : camsetfov 60 \n\n : camsetviewdistance 2 500 \n\n");
    MainCamera() = saved;
}

// Values that would leave nothing to draw are refused and the projection kept.
TEST_F(CommandsGl, NonsenseProjectionsAreRefused) {
    const Camera saved = MainCamera();
    MainCamera().SetProjection(640, 480, 45, 1, 1000);
    const std::string tooLong(60, '9');  // beyond the float range: inf
    // Cases: a field of view of 180° or more, an infinite one, a near distance above or equal to
    // the far one, and an infinite far distance; each must print the error and leave 45/1/1000
    // untouched.
    for (const std::string& line : std::vector<std::string>{
             "camsetfov 180", "camsetfov 360", "camsetfov 99999", "camsetfov " + tooLong, "camsetviewdistance 10 1",
             "camsetviewdistance 5 5", "camsetviewdistance 1 " + tooLong}) {
        SCOPED_TRACE(line);
        ResetConsoleLog();
        Type(line + "\n");
        EXPECT_EQ(ConsoleLog(),
                  " : " + line + " \nERROR: Projection needs a size, a field of view and a depth range!\n\n");
        EXPECT_FLOAT_EQ(MainCamera().fieldOfView, 45);
        EXPECT_FLOAT_EQ(MainCamera().nearDistance, 1);
        EXPECT_FLOAT_EQ(MainCamera().farDistance, 1000);
    }
    MainCamera() = saved;
}

// The particle commands hand their values, in the order typed, to the table.
TEST_F(CommandsGl, ParticleCommandsPassTheirValues) {
    // Scans slots from the top down to 1 and returns the highest occupied id, or 0 if none is
    // found; slot 0 is never looked at.
    auto newestSystem = [] {
        for (int id = kParticleSlots - 1; id > 0; --id)
            if (GetParticleSystem(id) != nullptr) return id;
        return 0;
    };
    const int before = newestSystem();
    for (int i = 0; i < 3; ++i) Type("partcreatesystem\n");
    // The numbers come from the table's counter, not from the command.
    const int newest = newestSystem();
    ASSERT_GE(newest, before + 3);

    // Colour components are given in the order r g b a and land in color[0..3].
    Type("partsetcolor " + std::to_string(newest) + " 1 0 0 1\n");
    const ParticleSystem* system = GetParticleSystem(newest);
    EXPECT_FLOAT_EQ(system->color[0], 1);
    EXPECT_FLOAT_EQ(system->color[1], 0);
    EXPECT_FLOAT_EQ(system->color[2], 0);
    EXPECT_FLOAT_EQ(system->color[3], 1);

    Type("partenablesystem " + std::to_string(newest) + " 1\n");
    EXPECT_TRUE(system->enabled);
    Type("partenablesystem " + std::to_string(newest) + " 0\n");
    EXPECT_FALSE(system->enabled);
    Type("partpausesystem " + std::to_string(newest) + " 1\n");
    EXPECT_TRUE(system->paused);

    // color[1] going from 0 to 0.5 shows that partinitsystem overwrites the colour set earlier,
    // along with the count, lifetime and size.
    Type("partinitsystem " + std::to_string(newest) + " 500 2 0.5 Spark.TGA 1 0.5 0 1\n");
    EXPECT_EQ(system->count, 500u);
    EXPECT_FLOAT_EQ(system->lifetime, 2);
    EXPECT_FLOAT_EQ(system->size, 0.5f);
    EXPECT_FLOAT_EQ(system->color[1], 0.5f);
    EXPECT_FLOAT_EQ(system->color[2], 0);
    EXPECT_NE(ConsoleLog().find("spark.tga"), std::string::npos);  // the file name in lower case

    Type("partsetamount " + std::to_string(newest) + " 20\n");
    EXPECT_EQ(system->count, 20u);
    Type("partsetlifetime " + std::to_string(newest) + " 3.5\n");
    EXPECT_FLOAT_EQ(system->lifetime, 3.5f);
    // ".25", with no leading digit, must still parse as 0.25.
    Type("partsetsize " + std::to_string(newest) + " .25\n");
    EXPECT_FLOAT_EQ(system->size, 0.25f);

    // Removes the three ids ending at newest so the particle table is left as it was found.
    for (int i = newest - 2; i <= newest; ++i) Type("partdeletesystem " + std::to_string(i) + "\n");
    EXPECT_EQ(GetParticleSystem(newest), nullptr);
}

TEST_F(CommandsGl, TerrainIsBuiltByTheFirstMapCommandEvenWhenTheLoadFails) {
    ASSERT_EQ(CurrentTerrain(), nullptr);
    // The map file does not exist; the terrain object is made anyway but holds no map.
    Type("terloadmap nosuchmap.raw 1025 33\n");
    ASSERT_NE(CurrentTerrain(), nullptr);
    EXPECT_FALSE(CurrentTerrain()->HasMap());
    Terrain* built = CurrentTerrain();
    Type("terloadmap nosuchmap.raw 1025 33\n");
    EXPECT_EQ(CurrentTerrain(), built);  // reused

    // Pairs a command with a reader of its flag from the terrain's controls and the label its log
    // line begins with.
    struct Switch {
        const char* name;
        bool (*flag)(const Terrain&);
        const char* label;
    };
    const Switch switches[] = {
        {"terdrawwater", [](const Terrain& t) { return t.Controls().drawWater; }, "Water "},
        {"terloddistance", [](const Terrain& t) { return PrefersDistanceRule(t.Controls().lod.mode); },
         "Distance based LoD selection "},
        {"teruselod", [](const Terrain& t) { return SelectsPerPatch(t.Controls().lod.mode); },
         "Dynamic LoD selection "},
    };
    for (const Switch& sw : switches) {
        const bool before = sw.flag(*built);
        ResetConsoleLog();
        Type(std::string(sw.name) + "\n");
        // Each command flips only its own flag, and the log reports the new state.
        EXPECT_EQ(sw.flag(*built), !before);
        EXPECT_EQ(ConsoleLog(),
                  std::string(" : ") + sw.name + "\n" + sw.label + (before ? "disabled\n" : "enabled\n") + "\n");
    }
    Type("tersetlodstep 40\n");
    EXPECT_FLOAT_EQ(built->Controls().lod.lodStep, 40);

    // Released so later tests start without a terrain, as TerrainCommandsDoNothingWithoutATerrain
    // requires.
    ReleaseCurrentTerrain();
}

// Every switch of the level-of-detail mode from every state it can reach
// says what the two switches said.
TEST_F(CommandsGl, LevelSwitchesSayTheirStateInAnyOrder) {
    Type("terloadmap nosuchmap.raw 64 16\n");  // makes the terrain
    ASSERT_NE(CurrentTerrain(), nullptr);
    // Models the flags of a fresh terrain, per-patch selection on and distance rule off; each step
    // flips the modelled flag and expects the log to report it, e.g. the first teruselod turns
    // perPatch to false and must print "disabled".
    bool perPatch = true, distance = false;
    const std::string sequence[] = {"teruselod",      "terloddistance", "terloddistance", "teruselod",
                                    "terloddistance", "teruselod",      "teruselod",      "terloddistance"};
    for (const std::string& name : sequence) {
        const bool selection = name == "teruselod";
        bool& flag = selection ? perPatch : distance;
        flag = !flag;
        ResetConsoleLog();
        Type(name + "\n");
        const std::string label = selection ? "Dynamic LoD selection " : "Distance based LoD selection ";
        EXPECT_EQ(ConsoleLog(), " : " + name + "\n" + label + (flag ? "enabled\n" : "disabled\n") + "\n");
    }
    ReleaseCurrentTerrain();
}

}  // namespace
