// Every number a console command takes, at the edges of what the console
// accepts: whatever the value, the camera and the particle systems stay in a
// state the view can be drawn from, and the typed commands that set up the
// view bring back the same picture of the land.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "particles/particles.h"
#include "tests/console/console_test_support.h"
#include "tests/support/sound_state.h"
#include "tests/terrain/render_fixture.h"

namespace {

// The values given to each numeric parameter in turn. Typed values hold
// digits and one point only.
const std::vector<std::string> kEdgeValues = {
    "0",
    "2147483647",                               // the largest console integer
    "340282346638528859811704183484516925440",  // the largest float
    std::string(40, '9'),                       // beyond it: infinity, or clamped
    "0." + std::string(39, '0') + "1",          // below the normal floats
};

// A sound value for every parameter of every command that takes numbers;
// "ID" stands for the particle system the case made.
const std::map<std::string, std::vector<std::string>> kBaseValues = {
    {"camrotate", {"30", "1", "0", "0"}},
    {"camsetfov", {"60"}},
    {"camsetposition", {"1", "90", "2"}},
    {"camsetviewdistance", {"1", "4000"}},
    {"setmovementspeed", {"10", "kmh"}},
    {"setfogdensity", {"0.5"}},
    {"tercreatemap", {"64", "16"}},
    {"terloadmap", {"missing.raw", "64", "16"}},
    {"tersetlod", {"1"}},
    {"tersetlodstep", {"10"}},
    {"tersetthreshold", {"1"}},
    {"partdeletesystem", {"ID"}},
    {"partenablesystem", {"ID", "1"}},
    {"partinitsystem", {"ID", "100", "2", "0.5", "spark.tga", "1", "0.5", "0", "1"}},
    {"partpausesystem", {"ID", "1"}},
    {"partresetsystem", {"ID", "1"}},
    {"partsetamount", {"ID", "200"}},
    {"partsetcolor", {"ID", "1", "0.5", "0", "1"}},
    {"partsetlifetime", {"ID", "3"}},
    {"partsetsize", {"ID", "0.25"}},
    {"partsettexture", {"ID", "spark.tga"}},
};

// What a user types to set up the view the land was first seen from.
const char* const kViewSetUp =
    "camsetposition 0 100 0\ncamsetfov 45\ncamsetviewdistance 0.5 5000\nsetfogdensity 0\n"
    "tersetlodstep 25\ntersetthreshold 0.45\n";

std::string Line(const std::string& command, std::vector<std::string> values, int system) {
    std::string line = command;
    for (std::string& v : values) line += " " + (v == "ID" ? std::to_string(system) : v);
    return line + "\n";
}

bool TakesNumbers(const Console::Command& command) {
    for (const Console::Param& p : command.params)
        if (p.type == Console::PARAM_INT || p.type == Console::PARAM_FLOAT) return true;
    return false;
}

class NumericEdges : public TerrainDrawTest {
protected:
    void SetUp() override {
        TerrainDrawTest::SetUp();
        Console::ClearLine();
        Console::GetState().autotype = false;  // lines are typed in full, as in scripts
    }
    void TearDown() override {
        ReleaseParticleSystems();
        Console::ClearLine();
        Console::GetState().autotype = true;
        TerrainDrawTest::TearDown();
    }

    // Rolling land seen from above, one initialised particle system; returns its ID.
    int SetUpScene() {
        Build(64, 16, [](int c, int r) { return 10 + 6 * std::sin(c * 0.2f) * std::cos(r * 0.15f); });
        LookDown(0, 100, 0);
        ReleaseParticleSystems();
        const int system = CreateParticleSystem();
        InitParticleSystem(system, 50, 2, 0.5f, "spark.tga", 1, 1, 1, 1);
        return system;
    }

    std::vector<Rgba> ViewAfterSetUp() {
        LookDown(0, 0, 0);  // the orientation has no typed command to set it whole
        Type(kViewSetUp);
        DrawFrame();
        return ReadFrame();
    }
};

TEST_F(NumericEdges, NoValueLeavesTheViewOrAParticleSystemBroken) {
    SetUpScene();
    const std::vector<Rgba> reference = ViewAfterSetUp();
    int land = 0;
    for (Rgba p : reference) land += !SameColor(p, kMagenta);
    ASSERT_GT(land, kViewSize * kViewSize / 4) << "the land fills much of the reference view";

    int cases = 0;
    for (const Console::Command* command : Console::GetState().commandList) {
        if (!TakesNumbers(*command)) continue;
        const auto base = kBaseValues.find(command->name);
        ASSERT_NE(base, kBaseValues.end()) << command->name << " takes numbers but has no case in the table";
        for (size_t i = 0; i < command->params.size(); ++i) {
            const auto type = command->params[i].type;
            if (type != Console::PARAM_INT && type != Console::PARAM_FLOAT) continue;
            for (const std::string& value : kEdgeValues) {
                const int system = SetUpScene();
                std::vector<std::string> values = base->second;
                values[i] = value;
                const std::string line = Line(command->name, values, system);
                SCOPED_TRACE(line);
                Type(line);
                ++cases;

                EXPECT_EQ(CameraFault(MainCamera()), "");
                EXPECT_EQ(ParticleFault(), "");
                // A map made anew may differ, but land stands where land was.
                const std::vector<Rgba> after = ViewAfterSetUp();
                int lost = 0;
                for (size_t p = 0; p < after.size(); ++p)
                    lost += !SameColor(reference[p], kMagenta) && SameColor(after[p], kMagenta);
                EXPECT_LE(lost, land / 100) << "the land is drawn where it was before";
            }
        }
    }
    EXPECT_GT(cases, 100);
}

// A system's settings and the particles it holds, as they were.
struct SystemSnapshot {
    uint32_t count, liveCount;
    float lifetime, size;
    GLuint texture;
    std::vector<float> color;
    const Particle* particles;
};

SystemSnapshot Snapshot(const ParticleSystem& s) {
    return {s.count, s.liveCount, s.lifetime, s.size, s.texture, {s.color, s.color + 4}, s.particles.get()};
}

// The counts the console would have to clamp or wrap are refused, and a
// spawn refused for memory keeps every setting of the system.
TEST_F(NumericEdges, ParticleCountsThatDoNotFitChangeNothing) {
    const int system = SetUpScene();
    Type("partsetcolor " + std::to_string(system) + " 1 0.5 0.25 1\n");
    const SystemSnapshot before = Snapshot(*GetParticleSystem(system));
    const std::string id = std::to_string(system);
    struct Case {
        std::string line, error;
    };
    const Case cases[] = {
        {"partsetamount " + id + " 4294967295", "ERROR: Particle count 4294967295 does not fit in 0 to 2147483647\n"},
        {"partsetamount " + id + " 2147483648", "ERROR: Particle count 2147483648 does not fit in 0 to 2147483647\n"},
        {"partinitsystem " + id + " 4294967295 9 9 spark.tga 0 0 0 0",
         "ERROR: Particle count 4294967295 does not fit in 0 to 2147483647\n"},
        {"partsetsize " + id + " " + std::string(40, '9'),
         "ERROR: Particle System [" + id + "] takes finite numbers only\n"},
        {"partsetcolor " + id + " 1 1 1 " + std::string(40, '9'),
         "ERROR: Particle System [" + id + "] takes finite numbers only\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetConsoleLog();
        Type(c.line + "\n");
        EXPECT_NE(ConsoleLog().find(c.error), std::string::npos) << ConsoleLog();
        const ParticleSystem& now = *GetParticleSystem(system);
        EXPECT_EQ(now.count, before.count);
        EXPECT_EQ(now.lifetime, before.lifetime);
        EXPECT_EQ(now.size, before.size);
        EXPECT_EQ(now.texture, before.texture);
        EXPECT_EQ(std::vector<float>(now.color, now.color + 4), before.color);
    }

    // A count that fits the console but not memory: the spawn is refused
    // and the system keeps its particles and settings.
    Type("partsetamount " + id + " 2147483647\n");
    ResetConsoleLog();
    Type("partresetsystem " + id + " 1\n");
    EXPECT_NE(ConsoleLog().find("ERROR: Not enough memory for 2147483647 particles\n"), std::string::npos);
    const ParticleSystem& now = *GetParticleSystem(system);
    EXPECT_EQ(now.liveCount, before.liveCount);
    EXPECT_EQ(now.particles.get(), before.particles);
    EXPECT_EQ(now.lifetime, before.lifetime);
    EXPECT_EQ(now.size, before.size);
    EXPECT_EQ(std::vector<float>(now.color, now.color + 4), before.color);
}

// An axis of any finite length has a direction; only one that is not a
// finite number is ignored, as the zero axis is.
TEST_F(NumericEdges, RotationAxesOfAnyFiniteLengthTurn) {
    struct Case {
        Vector3 axis;
        Vector3 direction;  // the unit axis it stands for; 0 for none
    };
    const float half = std::sqrt(0.5f), inf = INFINITY;
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}},       {{0, 2e19f, 0}, {0, 1, 0}},  {{0, 3e38f, 3e38f}, {0, half, half}},
        {{-3e38f, 0, 0}, {-1, 0, 0}}, {{0, 0, 1e-40f}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 0}},
        {{0, inf, 0}, {0, 0, 0}},     {{NAN, 1, 0}, {0, 0, 0}}};
    for (const bool worldAxis : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.axis.x << " " << c.axis.y << " " << c.axis.z << " world " << worldAxis);
            MainCamera().Init(0, 0, 0);
            const Vector3 d = c.direction;
            if (Length(d) > 0) MainCamera().Rotate(90, d.x, d.y, d.z, false);
            const Matrix4 expected = MainCamera().world;
            MainCamera().Init(0, 0, 0);
            MainCamera().Rotate(90, c.axis.x, c.axis.y, c.axis.z, worldAxis);
            EXPECT_EQ(CameraFault(MainCamera()), "");
            for (int i = 0; i < 16; ++i) EXPECT_NEAR(MainCamera().world.m[i], expected.m[i], 1e-6f) << i;
        }
    // Typed, a 40-digit component is infinite: no turn.
    MainCamera().Init(0, 0, 0);
    Type("camrotate 90 0 " + std::string(40, '9') + " 0\n");
    Type("camrotate " + std::string(40, '9') + " 0 1 0\n");
    EXPECT_EQ(CameraFault(MainCamera()), "");
    EXPECT_EQ(MainCamera().Z().z, 1.0f);
}

}  // namespace
