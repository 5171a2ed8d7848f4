#include "app/land_pick.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float Hills(float x, float z) { return 20 + 10 * std::sin(x / 30) * std::cos(z / 40); }

// 300 units above hilly ground, looking down to the north at about 35 degrees.
Camera CameraOverHills() {
    Camera camera;
    camera.Init(0, 300, -200);
    camera.Rotate(35, 1, 0, 0, false);
    camera.ComputeProjection(800, 600, 45, 0.5f, 5000);
    camera.UpdatePlanes();
    return camera;
}

PickGround HillyGround(std::optional<float> water = std::nullopt) { return {Hills, LandExtent{1000, 1000}, water}; }

// Where a world point shows in the window, as the camera's projection puts it.
std::pair<double, double> PixelOf(const Camera& camera, Vector3 p) {
    const Vector3 d = p - camera.Position();
    const double right = Dot(d, camera.X()), up = Dot(d, camera.Y()), ahead = Dot(d, camera.Z());
    return {(right / (ahead * camera.tanH) + 1) * camera.screenWidth / 2,
            (1 - up / (ahead * camera.tanV)) * camera.screenHeight / 2};
}

TEST(LandPick, PickedPointsLieOnTheGroundUnderTheirPixels) {
    const Camera camera = CameraOverHills();
    int hits = 0;
    for (double y = 300.5; y < 600; y += 37)
        for (double x = 0.5; x < 800; x += 53) {
            const auto picked = PickLand(HillyGround(), camera, x, y);
            if (!picked) continue;
            ++hits;
            EXPECT_NEAR(picked->point.y, Hills(picked->point.x, picked->point.z), 0.01) << x << "," << y;
            const auto [px, py] = PixelOf(camera, picked->point);
            EXPECT_NEAR(px, x, 0.01);
            EXPECT_NEAR(py, y, 0.01);
            EXPECT_NEAR(picked->distance, Length(picked->point - camera.Position()), 0.01);
            EXPECT_FALSE(picked->onWater);
        }
    EXPECT_GT(hits, 50) << "the lower half of the picture shows the ground";
}

TEST(LandPick, WaterHidesTheGroundUnderIt) {
    const Camera camera = CameraOverHills();
    const auto dry = PickLand(HillyGround(), camera, 400, 500);
    const auto wet = PickLand(HillyGround(30.0f), camera, 400, 500);
    ASSERT_TRUE(dry && wet);
    if (dry->point.y < 30) {
        EXPECT_TRUE(wet->onWater);
        EXPECT_NEAR(wet->point.y, 30, 0.01);
        EXPECT_LT(wet->distance, dry->distance);
    } else {
        EXPECT_FALSE(wet->onWater);
        EXPECT_NEAR(wet->distance, dry->distance, 0.01);
    }
}

TEST(LandPick, NothingWhereTheRayMeetsNoLand) {
    const Camera camera = CameraOverHills();
    EXPECT_FALSE(PickLand(HillyGround(), camera, 400, 0.5)) << "the sky";
    PickGround small = HillyGround();
    small.extent = {10, 10};
    EXPECT_FALSE(PickLand(small, camera, 10.5, 590.5)) << "beside the land";
    EXPECT_FALSE(PickGroundAlong(RayThroughPixel(camera, 400, 500), 50, HillyGround())) << "beyond reach";
}

}  // namespace
