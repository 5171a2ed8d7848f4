// Real land on the globe, drawn through the real pass: each sample lies on
// the screen where its place on the Earth (EarthPlacement), the frame and
// the camera put it, in the land's own frame and in one anchored tens of
// kilometres away, and no gap shows the clear colour inside the land.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <filesystem>

#include "app/land_pick.h"
#include "base/earth.h"
#include "stream/earth_placement.h"
#include "tests/support/real_land.h"
#include "tests/terrain/streamed_land_fixture.h"

namespace {

class GlobeLandDraw : public StreamedLandTest {
protected:
    void SetUp() override {
        StreamedLandTest::SetUp();
        if (!std::filesystem::exists(RealLand(kOlinda)))
            GTEST_SKIP() << "no real land in " << QS_REAL_LAND_DIR << " (scripts/setup.sh unpacks it)";
    }

    // Where the depth buffer puts the surface at the pixel a world point
    // projects to, in world coordinates.
    static Vec3d DrawnAt(Vec3d world) {
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble x, y, z;
        EXPECT_TRUE(gluProject(world.x, world.y, world.z, model, projection, viewport, &x, &y, &z));
        const int px = int(std::floor(x)), py = int(std::floor(y));
        EXPECT_TRUE(px >= 0 && px < kViewSize && py >= 0 && py < kViewSize) << "off the screen";
        float depth = 1;
        glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        Vec3d drawn;
        EXPECT_TRUE(gluUnProject(px + 0.5, py + 0.5, depth, model, projection, viewport, &drawn.x, &drawn.y, &drawn.z));
        return drawn;
    }
};

struct FrameCase {
    const char* name;
    double north, east;  // degrees from the land's middle to the frame's anchor
};

TEST_F(GlobeLandDraw, SamplesAreDrawnWhereTheEarthPutsThemAndNoGapShows) {
    OpenLand(RealLand(kOlinda));
    ASSERT_TRUE(Streamed().Source().onGlobe);
    ASSERT_NE(Streamed().Earth(), nullptr);
    const Elevations olinda = ReadElevations(RealLand(kOlinda));
    EarthPlacement placement;
    std::string error;
    ASSERT_TRUE(placement.Open(Streamed().Source().placeName, error)) << error;
    const double middleColumn = 0.5 * olinda.width, middleRow = 0.5 * olinda.height;
    const Geodetic middle = placement.ToGeodetic(middleColumn, middleRow, 0);
    MainCamera().SetProjection(kViewSize, kViewSize, 45, 10, 20000);

    const FrameCase frames[] = {{"the land's own frame", 0, 0}, {"a frame 40 km away", 0.3, -0.25}};
    for (const FrameCase& f : frames) {
        SCOPED_TRACE(f.name);
        // The viewer keeps the frame under the camera through the terrain; the test holds the land itself.
        const_cast<StreamedLand*>(streamed)->SetEarthFrame(
            FrameAt(middle.latitude + f.north, middle.longitude + f.east));
        const EarthFrame& frame = *Streamed().Earth();
        auto worldOf = [&](int column, int row) {
            const double height = LandHeight(olinda.At(column, row), 1);
            return ToFrame(frame, placement.ToEcef(column, row, height));
        };
        // Straight down (the frame's down) from 600 m over the middle sample:
        // a pixel is about 2 m of ground.
        const Vec3d over = worldOf(int(middleColumn), int(middleRow));
        LookDown(float(over.x), float(over.y + 600), float(over.z));
        DrawUntilAtRest();
        DrawFrame();

        const std::vector<Rgba> frameColours = ReadFrame();
        EXPECT_EQ(
            std::count_if(frameColours.begin(), frameColours.end(), [](Rgba p) { return SameColor(p, kMagenta, 2); }),
            0)
            << "a gap inside the land shows the clear colour";
        for (const auto& [dc, dr] : {std::pair{0, 0}, {-2, -2}, {2, -1}, {2, 2}, {-1, 2}}) {
            const int column = int(middleColumn) + dc, row = int(middleRow) + dr;
            const Vec3d expected = worldOf(column, row);
            const Vec3d drawn = DrawnAt(expected);
            // Within the pixel's ground, at the sample's height but for the
            // slope across half a pixel.
            EXPECT_LT(std::hypot(drawn.x - expected.x, drawn.z - expected.z), 2.0)
                << "sample " << column << ", " << row;
            EXPECT_NEAR(drawn.y, expected.y, 1.0) << "sample " << column << ", " << row;
        }
        // The land's face agrees with the Earth too.
        const Vector3 face = Streamed().WorldOfSample(middleColumn, middleRow, 10);
        const Vec3d earth = ToFrame(frame, placement.ToEcef(middleColumn, middleRow, 10));
        EXPECT_LT(Length(Vec3d{face.x, face.y, face.z} - earth), 0.05);
        double column = 0, row = 0;
        ASSERT_TRUE(Streamed().SampleAt(face, column, row));
        EXPECT_NEAR(column, middleColumn, 1e-3);
        EXPECT_NEAR(row, middleRow, 1e-3);
        EXPECT_NEAR(terrain->HeightAt(float(over.x), float(over.z), 0), over.y, 0.5);
        // What the user points at: the pixel over the middle sample picks it.
        const std::optional<PickedPoint> picked =
            PickLand(GroundOf(*terrain), MainCamera(), 0.5 * kViewSize, 0.5 * kViewSize);
        ASSERT_TRUE(picked.has_value());
        EXPECT_LT(std::hypot(picked->point.x - over.x, picked->point.z - over.z), 2.0);
        EXPECT_NEAR(picked->point.y, over.y, 1.0);
    }
}

}  // namespace
