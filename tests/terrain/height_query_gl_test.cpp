#include <cmath>
#include <limits>
#include "terrain/render.h"
#include "tests/terrain/render_fixture.h"

namespace {

using HeightQueryTest = TerrainDrawTest;

TEST_F(HeightQueryTest, TerrainWithoutMapAnswersZero) {
    Make();
    EXPECT_EQ(terrain->HeightAt(0, 0, 0), 0.0f);
    EXPECT_EQ(terrain->HeightAt(3.5f, -2.0f, 4), 0.0f);
    // Reset alone fills no patches: still no map.
    ASSERT_TRUE(terrain->Reset(16, 4, MainCamera().farDistance));
    EXPECT_EQ(terrain->HeightAt(0, 0, 1), 0.0f);
}

TEST_F(HeightQueryTest, SamplesAndPlanes) {
    // Plane rising along x: one world unit per column, plus a ridge of 3
    // units every 8 rows so that the square neighbourhood matters.
    Build(32, 8, [](int column, int row) { return column + (row % 8 == 0 ? 3.0f : 0.0f); });
    const float half = 16;
    struct Case {
        float gx, gz;
        int radius;
        float expected;
    };
    const Case cases[] = {
        {5, 3, 0, 5},                          // a sample point
        {10.25f, 3, 0, 10.25f},                // the plane lies above the nearest sample
        {10.75f, 3, 0, 11},                    // the nearest sample (11) lies above the plane
        {10.25f, 7.25f, 1, 14},                // row 8 with its ridge is in reach: max of 9 is 11 + 3
        {10.25f, 5.25f, 1, 11},                // rows 4 to 6: no ridge, highest is column 11
        {10.25f, 5.25f, 3, 16},                // rows 2 to 8, columns 7 to 13 reach the ridge
        {32, 3, 0, 32},                        // the far edges belong to the map
        {3, 32, 0, 6},                         // row 32 carries the ridge
        {32, 32, 0, 35},        {0, 0, 0, 3},  // row 0 carries the ridge
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(terrain->HeightAt(c.gx - half, c.gz - half, c.radius), c.expected)
            << "gx " << c.gx << " gz " << c.gz << " radius " << c.radius;
}

TEST_F(HeightQueryTest, OutsideTheMapAnswersZero) {
    Build(32, 8, [](int, int) { return 50.0f; });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float outside[][2] = {{16.01f, 0}, {0, 16.01f}, {-16.01f, 0}, {0, -16.01f}, {1e9f, 1e9f}, {nan, 0}, {0, nan}};
    for (const auto& p : outside) EXPECT_EQ(terrain->HeightAt(p[0], p[1], 1), 0.0f) << p[0] << ", " << p[1];
    EXPECT_FLOAT_EQ(terrain->HeightAt(16, -16, 1), 50.0f);
}

TEST_F(HeightQueryTest, HugeOrNegativeRadiusStaysInsideTheMap) {
    Build(32, 8, [](int column, int row) { return column == 31 && row == 2 ? 90.0f : 1.0f; });
    // The whole map is in reach: the single peak wins.
    EXPECT_FLOAT_EQ(terrain->HeightAt(-10, 10, std::numeric_limits<int>::max()), 90.0f);
    // No neighbourhood at all: the plane value.
    EXPECT_FLOAT_EQ(terrain->HeightAt(-10, 10, -5), 1.0f);
}

TEST_F(HeightQueryTest, GroundMarkerStandsLevelOnFlatGround) {
    // 256 map: (30, 270) is outside, every height asked is 0.
    Build(256, 16, [](int, int) { return 40.0f; });
    const Matrix4 m = GroundMarkerMatrix(*terrain);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 0, 270, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << i;
}

TEST_F(HeightQueryTest, GroundMarkerFollowsTheSlope) {
    // 1024 map sloping up along +z by an eighth of a unit per row: the
    // marker's forward axis climbs with it, its side axis stays level.
    Build(1024, 64, [](int, int row) { return row * 0.125f; });
    const Matrix4 m = GroundMarkerMatrix(*terrain);
    const float c = 1 / std::sqrt(1.015625f), s = 0.125f / std::sqrt(1.015625f);
    const Vector3 side{m.m[0], m.m[1], m.m[2]}, up{m.m[4], m.m[5], m.m[6]}, forward{m.m[8], m.m[9], m.m[10]};
    EXPECT_NEAR(side.x, 1, 1e-4f);
    EXPECT_NEAR(forward.y, s, 2e-3f);
    EXPECT_NEAR(forward.z, c, 2e-3f);
    EXPECT_NEAR(Dot(up, forward), 0, 1e-5f);
    EXPECT_NEAR(Length(up), 1, 1e-3f);
    EXPECT_GT(up.y, 0.99f);
    // Standing on the ground at (30, 270): row 782.
    EXPECT_NEAR(m.m[13], 97.75f, 0.01f);
    EXPECT_EQ(m.m[12], 30);
    EXPECT_EQ(m.m[14], 270);
}

}  // namespace
