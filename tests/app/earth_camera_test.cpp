/*
 * Tests placing a camera on the Earth. Places are ECEF points from EcefOf(latitude, longitude,
 * height), and the camera's float world matrix lives in a local EarthFrame made by FrameAt;
 * ToFrame, FromFrame and DirectionFromFrame convert points and directions between the frame and
 * ECEF. When the camera strays from its anchor, CameraUnderAnchor moves the anchor under it, and
 * the rendered picture must not change. GlobeViewDistances picks near and far planes from the eye
 * and its height over the ground. Project renders through a Camera at 1024x768, 45 degrees and
 * depths 1 to 1e6, doing the matrix products in double.
 */
#include "app/earth_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/camera.h"
#include "app/flight_path.h"

namespace {

Vec3d Wide(Vector3 v) { return {v.x, v.y, v.z}; }
// Column 3 of the world matrix is the camera's position, columns 0 to 2 its right, up and forward
// axes.
Vec3d Column(const Matrix4& world, int column) {
    return {world.m[column * 4], world.m[column * 4 + 1], world.m[column * 4 + 2]};
}

// Where a world point lands in the picture: normalized device x and y.
struct ScreenPoint {
    double x, y;
};
ScreenPoint Project(const Matrix4& world, Vec3d point) {
    Camera camera;
    camera.world = world;
    EXPECT_TRUE(camera.ComputeProjection(1024, 768, 45, 1, 1e6));
    const Matrix4 view = camera.ViewMatrix(), projection = camera.ProjectionMatrix();
    double eye[4], clip[4];
    for (int row = 0; row < 4; ++row)
        eye[row] = view.m[row] * point.x + view.m[4 + row] * point.y + view.m[8 + row] * point.z + view.m[12 + row];
    for (int row = 0; row < 4; ++row)
        clip[row] = projection.m[row] * eye[0] + projection.m[4 + row] * eye[1] + projection.m[8 + row] * eye[2] +
                    projection.m[12 + row] * eye[3];
    // The perspective divide by clip w gives normalised device x and y; the picture spans -1 to 1
    // in each.
    return {clip[0] / clip[3], clip[1] / clip[3]};
}

TEST(EarthCamera, TheAnchorMovesUnderTheCameraAndThePictureStays) {
    struct Case {
        double latitude, longitude;
        CameraKey pose;  // in the first frame
    };
    const Case cases[] = {
        {46.5, 7.9, {0, 2500, 1800, 3100, 30, -15, 5}},
        {0, 179.99, {0, -4000, 300, 200, 270, -5, 0}},       // across the antimeridian
        {89.99, 0, {0, 3500, 12000, -2000, 120, -30, -10}},  // past the pole
        {-33.9, 18.4, {0, 1e5, 4e5, -2e5, 0, -60, 0}},       // far out and far off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        const EarthFrame first = FrameAt(c.latitude, c.longitude);
        const Matrix4 world = CameraWorldOfPose(c.pose);
        // Each pose lies far enough from the anchor to count as strayed, so the re-anchoring is
        // always exercised.
        ASSERT_TRUE(StrayedFromAnchor({world.m[12], world.m[13], world.m[14]}));
        const FramedCamera moved = CameraUnderAnchor(world, first);
        EXPECT_FALSE(StrayedFromAnchor({moved.world.m[12], moved.world.m[13], moved.world.m[14]}));
        // After the move the camera sits over the new anchor: its horizontal offsets x and z are
        // near zero, while its height y may remain.
        EXPECT_NEAR(moved.world.m[12], 0, 1e-3);
        EXPECT_NEAR(moved.world.m[14], 0, 1e-3);
        // Points ahead of the camera, near and far, land where they did (as
        // far as a float holds the camera's height: the points lie farther
        // off the higher it is).
        const double scale = std::max(1.0, c.pose.y / 1000);
        for (Vec3d ahead : {Vec3d{0, -5, 50}, Vec3d{-300, 20, 2000}, Vec3d{4000, -900, 30000}}) {
            ahead = ahead * scale;
            const Vec3d point =
                Column(world, 3) + Column(world, 0) * ahead.x + Column(world, 1) * ahead.y + Column(world, 2) * ahead.z;
            const ScreenPoint before = Project(world, point);
            // The same ECEF point expressed in the new frame must project to the same place as in
            // the old one.
            const ScreenPoint after = Project(moved.world, ToFrame(moved.frame, FromFrame(first, point)));
            EXPECT_NEAR(after.x, before.x, 1e-5);
            EXPECT_NEAR(after.y, before.y, 1e-5);
        }
    }
}

TEST(EarthCamera, TransportTurnsTheVerticalItLeftIntoTheOneItReached) {
    const EarthFrame frame = FrameAt(60, 25);
    const Matrix4 level = CameraWorldOfPose({0, 0, 500, 0, 75, 0, 0});
    // The vertical under the camera at its start and the one 2e5 and 1e5 away in the frame, at the
    // same height.
    const Vector3 from = VerticalUnder(frame, {0, 500, 0}), to = VerticalUnder(frame, {2e5, 500, -1e5});
    const Matrix4 turned = TransportedBetween(level, from, to);
    const Vec3d up = Column(turned, 1), right = Column(turned, 0), forward = Column(turned, 2);
    // The turned up axis matches the reached vertical, the other two lie level in it, and all
    // three stay unit length.
    EXPECT_NEAR(Dot(up, Wide(to)), 1, 1e-6);
    EXPECT_NEAR(Dot(forward, Wide(to)), 0, 1e-6);
    EXPECT_NEAR(Dot(right, Wide(to)), 0, 1e-6);
    for (Vec3d axis : {up, right, forward}) EXPECT_NEAR(Length(axis), 1, 1e-6);
}

TEST(EarthCamera, ViewDistancesHoldTheGroundAndReachPastTheHorizon) {
    // From 1 metre to 2e7 metres over the ground, at the equator, mid latitude and the pole.
    const double heights[] = {1, 100, 1e4, 4e5, 2e7};
    for (double latitude : {0.0, 45.0, 90.0}) {
        for (double height : heights) {
            SCOPED_TRACE(height);
            const Vec3d eye = EcefOf({latitude, 10, height});
            const ViewDistances planes = GlobeViewDistances(eye, height);
            ASSERT_TRUE(std::isfinite(planes.nearDistance) && std::isfinite(planes.farDistance));
            EXPECT_GT(planes.nearDistance, 0);
            EXPECT_LT(planes.nearDistance, height);
            // The far to near ratio is bounded by kMostFarOverNear, allowing a millionth for
            // rounding.
            EXPECT_LE(planes.farDistance / planes.nearDistance, kMostFarOverNear * (1 + 1e-6));
            // The ellipsoid's horizon: over the ball through the ground beneath.
            EXPECT_GT(planes.farDistance, DistanceToHorizon(eye, Length(EcefOf({latitude, 10, 0}))));
        }
    }
}

TEST(EarthCamera, ViewDistancesWithoutAGroundMeasureFromTheEllipsoid) {
    const Vec3d eye = EcefOf({30, 30, 5000});
    // A NaN ground height is read as the height over the ellipsoid, 5000 here.
    const ViewDistances planes = GlobeViewDistances(eye, std::nan(""));
    const ViewDistances overEllipsoid = GlobeViewDistances(eye, 5000);
    EXPECT_FLOAT_EQ(planes.nearDistance, overEllipsoid.nearDistance);
    EXPECT_FLOAT_EQ(planes.farDistance, overEllipsoid.farDistance);
}

TEST(EarthCamera, FromFarOutTheWholeVisibleGlobeIsInsideTheFarPlane) {
    for (double height : {2e6, 2e7}) {
        const Vec3d eye = EcefOf({20, -40, height});
        const ViewDistances planes = GlobeViewDistances(eye, height);
        double farthest = 0;
        int seen = 0;
        for (double latitude = -89; latitude <= 89; latitude += 2)
            for (double longitude = -180; longitude < 180; longitude += 2) {
                const Vec3d top = EcefOf({latitude, longitude, kHighestLand});
                // A point whose local up points away from the eye faces away and cannot be seen,
                // so it is skipped.
                if (Dot(eye - top, UpAt(latitude, longitude)) <= 0) continue;  // faces away
                farthest = std::max(farthest, Length(top - eye));
                ++seen;
            }
        ASSERT_GT(seen, 100);
        EXPECT_GT(planes.farDistance, farthest) << height;
        // From this far out the near plane stays above a tenth of the height, leaving the depth
        // range to the globe.
        EXPECT_GT(planes.nearDistance, 0.1 * height);  // the depth buffer spent on the globe alone
    }
}

// Every point of the ellipsoid's side the camera sees is in the picture
// (4:3, the start-up field of view) and the anchor is at its middle.
TEST(EarthCamera, TheWholeGlobeIsInViewFromItsPose) {
    const EarthFrame frame = FrameAt(-20, 140);
    const Matrix4 world = CameraWorldOfPose(WholeGlobePose());
    const Vec3d eye = FromFrame(frame, Column(world, 3));
    // The anchor, the frame's origin, lands at the centre of the picture.
    const ScreenPoint middle = Project(world, {0, 0, 0});
    EXPECT_NEAR(middle.x, 0, 1e-6);
    EXPECT_NEAR(middle.y, 0, 1e-6);
    double widest = 0;
    for (double latitude = -90; latitude <= 90; latitude += 1)
        for (double longitude = -180; longitude < 180; longitude += 1) {
            const Vec3d ground = EcefOf({latitude, longitude, 0});
            // The same facing test keeps only the ground the camera can see.
            if (Dot(eye - ground, UpAt(latitude, longitude)) <= 0) continue;
            const ScreenPoint p = Project(world, ToFrame(frame, ground));
            widest = std::max({widest, std::fabs(p.x), std::fabs(p.y)});
        }
    EXPECT_LT(widest, 1);
    EXPECT_GT(widest, 0.8);  // and it fills the picture
}

TEST(EarthCamera, SpeedGoesFromWalkingPaceToThousandsOfKmhInOrbit) {
    EXPECT_GE(SpeedByHeight(1), 1.0f);
    EXPECT_LE(SpeedByHeight(1), 2.0f);
    EXPECT_GE(SpeedByHeight(-5), 1.0f);  // below the ground it still moves
    // Speeds are in metres per second, so multiplying by 3.6 gives km/h: above 1000 km/h at 400 km
    // up.
    EXPECT_GT(SpeedByHeight(4e5) * 3.6f, 1000.0f);
    // Speed rises with height.
    EXPECT_LT(SpeedByHeight(100), SpeedByHeight(1000));
}

TEST(EarthCamera, APoseOnTheEarthIsThereLookingItsWay) {
    const EarthPose pose{{-12.5, 130.8, 1500}, 0, 0, 0};
    const FramedCamera camera = CameraAtPose(pose);
    const Vec3d position = FromFrame(camera.frame, Column(camera.world, 3));
    EXPECT_LT(Length(position - EcefOf(pose.place)), 1e-3);
    const Vec3d forward = DirectionFromFrame(camera.frame, Column(camera.world, 2));
    const Vec3d up = DirectionFromFrame(camera.frame, Column(camera.world, 1));
    // With heading, pitch and roll all 0 the camera looks north and its up is the local vertical.
    EXPECT_NEAR(Dot(forward, FrameAt(-12.5, 130.8).north), 1, 1e-6);
    EXPECT_NEAR(Dot(up, UpAt(-12.5, 130.8)), 1, 1e-6);
}

TEST(EarthCamera, APoseInMetresOfTheLandsFrameKeepsItsPlaceUnderItsOwnAnchor) {
    const EarthFrame land = FrameAt(51.5, -0.1);
    const CameraKey key{0, 3e5, 2000, -1.5e5, 45, -20, 3};
    // The camera is re-anchored under its own place, so its horizontal offsets are near zero while
    // it stays at the same ECEF point.
    const FramedCamera camera = CameraAtFramePose(key, land);
    EXPECT_NEAR(camera.world.m[12], 0, 1e-3);
    EXPECT_NEAR(camera.world.m[14], 0, 1e-3);
    EXPECT_LT(Length(FromFrame(camera.frame, Column(camera.world, 3)) - FromFrame(land, {key.x, key.y, key.z})), 1e-3);
    const Matrix4 inLand = CameraWorldOfPose(key);
    // Each axis, taken out to ECEF, matches the same axis of the pose placed in the land frame.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(Dot(DirectionFromFrame(camera.frame, Column(camera.world, axis)),
                        DirectionFromFrame(land, Column(inLand, axis))),
                    1, 1e-6);
}

}  // namespace
