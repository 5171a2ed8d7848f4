// Where the imported scene's camera starts: above the land, where a script
// can put it, facing the land's centre, and seeing across the land instead
// of into a hillside.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "tools/import/scene_script.h"

namespace {

constexpr double kDegrees = 180 / M_PI;

// A map of the given size whose height is a function of centred world x, z.
Heightmap MakeMap(int mapSize, const std::function<double(double, double)>& height) {
    Heightmap map;
    map.mapSize = mapSize;
    const double half = mapSize / 2.0;
    for (int row = 0; row <= mapSize; ++row)
        for (int column = 0; column <= mapSize; ++column)
            map.raw.push_back(static_cast<uint16_t>(std::lround(height(column - half, row - half) * kRawPerUnit)));
    return map;
}

struct Direction {
    double x = 0, y = 0, z = 0;
};

// Where the viewer looks after the script's two turns: yaw about the up axis
// from +z toward +x, then pitch down about the side axis.
Direction ViewOf(const CameraPose& pose) {
    const double yaw = pose.yaw / kDegrees, pitch = pose.pitch / kDegrees;
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

// The mean position of the samples above the water plane.
Direction LandCentre(const Heightmap& map) {
    Direction sum;
    long long count = 0;
    for (int row = 0; row <= map.mapSize; ++row)
        for (int column = 0; column <= map.mapSize; ++column)
            if (map.HeightAt(column, row) > kWaterLevel) {
                sum = {sum.x + column - map.mapSize / 2.0, sum.y + map.HeightAt(column, row),
                       sum.z + row - map.mapSize / 2.0};
                ++count;
            }
    return {sum.x / count, sum.y / count, sum.z / count};
}

double AngleBetween(const Direction& a, const Direction& b) {
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::clamp(
               dot / std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z)), -1.0, 1.0)) *
           kDegrees;
}

struct Land {
    const char* name;
    std::function<double(double, double)> height;
};

// A ridge 60 units tall runs north-south between the map's north-east
// quarter and its centre; an island rises in the south-west of a sea; a
// cone stands in the middle; a plain tilts to the south.
const Land kLands[] = {
    {"ridge", [](double x, double) { return 12 + 60 * std::max(0.0, 1 - std::abs(x - 38) / 8); }},
    {"island", [](double x, double z) { return 4 + 40 * std::max(0.0, 1 - std::hypot(x + 64, z + 64) / 50); }},
    {"cone", [](double x, double z) { return 9 + 80 * std::max(0.0, 1 - std::hypot(x, z) / 80); }},
    {"tilted plain", [](double, double z) { return 30 + z / 10; }},
};

TEST(SceneCamera, StandsAboveTheLandWhereAScriptCanPutItAndFacesTheLandsCentre) {
    for (const Land& land : kLands) {
        SCOPED_TRACE(land.name);
        const Heightmap map = MakeMap(256, land.height);
        const CameraPose pose = ChooseCameraPose(map);
        EXPECT_GE(pose.x, 0);
        EXPECT_LE(pose.x, 128);
        EXPECT_GE(pose.z, 0);
        EXPECT_LE(pose.z, 128);
        EXPECT_GT(pose.y, *std::max_element(map.raw.begin(), map.raw.end()) / kRawPerUnit);
        EXPECT_GE(pose.yaw, 0);
        EXPECT_LT(pose.yaw, 360);
        EXPECT_GE(pose.pitch, 0);
        const Direction centre = LandCentre(map);
        EXPECT_LT(AngleBetween(ViewOf(pose), {centre.x - pose.x, centre.y - pose.y, centre.z - pose.z}), 2.0);
        EXPECT_GT(VisibleLandShare(map, pose), 0.5);
    }
}

// Seen from a quarter of the way to the corner, just above the ground there
// (where the camera used to start), the ridge hides everything behind it.
TEST(SceneCamera, SeesOverARidgeThatHidesTheLandFromNearTheGround) {
    const Heightmap map = MakeMap(256, kLands[0].height);
    CameraPose low;
    low.x = low.z = 77;
    low.y = 12 + 6.4;
    low.yaw = 225;
    low.pitch = std::atan2(low.y - 12, std::hypot(77, 77)) * kDegrees;
    EXPECT_LT(VisibleLandShare(map, low), 0.2);
    EXPECT_GT(VisibleLandShare(map, ChooseCameraPose(map)), 0.5);
}

// Land that does not reach the water plane is all looked at.
TEST(SceneCamera, LooksAtTheWholeMapWhenNothingStandsAboveTheWater) {
    const Heightmap map = MakeMap(64, [](double x, double) { return 2 + x / 64; });
    const CameraPose pose = ChooseCameraPose(map);
    EXPECT_GT(VisibleLandShare(map, pose), 0.5);
    EXPECT_LT(AngleBetween(ViewOf(pose), {-pose.x, 2 - pose.y, -pose.z}), 3.0) << "the map's centre";
}

}  // namespace
