/*
 * Checks PickLand and PickGroundAlong against the hilly test ground seen from the test camera. A
 * picked point lies on the Hills height under the pixel it was picked at, and its distance is
 * measured from the camera. Water at a given level stops the ray before the ground below it. A ray
 * through the sky, beside a shrunken land or past its reach gives nothing.
 */
#include "app/land_pick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/hilly_ground.h"

namespace {

TEST(LandPick, PickedPointsLieOnTheGroundUnderTheirPixels) {
    const Camera camera = CameraOverHills();
    int hits = 0;
    // Pixel centres from 300.5 down cover the lower half of the 600-high picture, sampled in steps
    // of 37 rows and 53 columns.
    for (double y = 300.5; y < 600; y += 37)
        for (double x = 0.5; x < 800; x += 53) {
            const auto picked = PickLand(HillyGround(), camera, x, y);
            if (!picked) continue;
            ++hits;
            EXPECT_NEAR(picked->point.y, Hills(picked->point.x, picked->point.z), 0.01) << x << "," << y;
            // Projecting the picked point back must give the same pixel centre.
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
    // HillyGround(30) adds water at height 30, so only a dry hit below 30 should move up to the
    // water surface, and nearer.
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
    // Shrinking the land to 10 by 10 leaves the bottom-left pixel's ray over nothing.
    small.extent = {10, 10};
    EXPECT_FALSE(PickLand(small, camera, 10.5, 590.5)) << "beside the land";
    // The reach of 50 ends before the ray meets the ground.
    EXPECT_FALSE(PickGroundAlong(RayThroughPixel(camera, 400, 500), 50, HillyGround())) << "beyond reach";
}

}  // namespace
