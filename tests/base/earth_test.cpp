#include "base/earth.h"

#include <gtest/gtest.h>

namespace {

TEST(Earth, GeodeticRoundTripsThroughEcef) {
    const Geodetic places[] = {{0, 0, 0},           {-8.0, -34.85, 50},  {45.5, 179.999, 8848}, {-89.9999, -45, -430},
                               {89.5, 10, 20000e3}, {12, -120, 384400e3}};
    for (const Geodetic& place : places) {
        const Geodetic back = GeodeticOf(EcefOf(place));
        EXPECT_NEAR(back.latitude, place.latitude, 1e-9) << place.latitude << "," << place.longitude;
        EXPECT_NEAR(back.longitude, place.longitude, 1e-9) << place.latitude << "," << place.longitude;
        EXPECT_NEAR(back.height, place.height, 1e-4) << place.latitude << "," << place.longitude;
    }
}

TEST(Earth, KnownPointsOfTheEllipsoid) {
    const Vec3d equator = EcefOf({0, 90, 0});
    EXPECT_NEAR(equator.y, kEarthEquatorRadius, 1e-6);
    EXPECT_NEAR(EcefOf({90, 0, 100}).z, kEarthPolarRadius + 100, 1e-6);
    EXPECT_NEAR(GeodeticOf({0, 0, -kEarthPolarRadius - 5}).height, 5, 1e-9);
    EXPECT_EQ(GeodeticOf({0, 0, -kEarthPolarRadius - 5}).latitude, -90);
}

TEST(Earth, FrameIsEastUpNorthAtItsAnchor) {
    const EarthFrame frame = FrameAt(-8.0, -34.85);
    const Vec3d above = EcefOf({-8.0, -34.85, 1000});
    const Vec3d local = ToFrame(frame, above);
    EXPECT_NEAR(local.x, 0, 1e-6);
    EXPECT_NEAR(local.y, 1000, 1e-6);
    EXPECT_NEAR(local.z, 0, 1e-6);
    // A little north and east of the anchor lies at +z and +x.
    const Vec3d northEast = ToFrame(frame, EcefOf({-7.99, -34.84, 0}));
    EXPECT_GT(northEast.z, 1000);
    EXPECT_GT(northEast.x, 1000);
    const Vec3d back = FromFrame(frame, local);
    EXPECT_NEAR(Length(back - above), 0, 1e-6);
}

TEST(Earth, HorizonHidesOnlyWhatIsPastTheLimb) {
    const double r = kEarthEquatorRadius;
    const Vec3d eye{r + 1000, 0, 0};  // 1 km up over the equator: the limb about 113 km away
    struct Case {
        Vec3d centre;
        double radius;
        bool hidden;
    } cases[] = {
        {EcefOf({0, 0, 0}), 10, false},        // under the eye
        {EcefOf({0, 0.9, 0}), 10, false},      // 100 km out, before the limb
        {EcefOf({0, 5, 0}), 10, true},         // 556 km out, far past it
        {EcefOf({0, 5, 0}), 600e3, false},     // so large it reaches back over the limb
        {EcefOf({0, 5, 300e3}), 10, false},    // a mountain of 300 km rises over it
        {EcefOf({0, 180, 0}), 1e6, true},      // the other side of the Earth
        {Vec3d{-r - 100e3, 0, 0}, 1e3, true},  // in orbit behind the Earth
    };
    for (const Case& c : cases)
        EXPECT_EQ(BehindHorizon(eye, c.centre, c.radius, r), c.hidden) << c.centre.x << " " << c.centre.y;
    EXPECT_NEAR(DistanceToHorizon(eye, r), std::sqrt(2 * r * 1000 + 1000.0 * 1000), 1e-6);
    EXPECT_FALSE(BehindHorizon({r - 10, 0, 0}, EcefOf({0, 90, 0}), 1, r));  // the eye under the ball sees past it
}

}  // namespace
