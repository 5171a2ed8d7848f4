/*
 * Tests the camera moves against the hilly test ground. Orbit and zoom must keep the picked point
 * under the same pixel, while tilt and zoom distance stop at their limits. A flight must arrive
 * facing the point from a share of its distance, and the eased pose must run between keys smoothly
 * and turn the short way. Points come from casting a ray through a pixel centre with PickLand and
 * are checked by projecting them back with PixelOf, to within a tenth of a pixel.
 */
#include "app/camera_moves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/hilly_ground.h"

namespace {

// Degrees per radian, for turning asin and atan2 results into the degrees the poses use.
constexpr double kDegrees = 180 / M_PI;

// The cursor's pixel centre, as the window reports it.
struct Cursor {
    double x, y;
};

// A miss is recorded with EXPECT rather than ASSERT, so the test goes on with the origin and
// reports its other failures too.
Vector3 PointUnder(const Camera& camera, Cursor cursor, const PickGround& ground = HillyGround()) {
    const std::optional<PickedPoint> picked = PickLand(ground, camera, cursor.x, cursor.y);
    EXPECT_TRUE(picked) << "no ground under " << cursor.x << "," << cursor.y;
    return picked ? picked->point : Vector3{0, 0, 0};
}

void ExpectUnderCursor(const Camera& camera, Vector3 point, Cursor cursor, const char* step) {
    const auto [x, y] = PixelOf(camera, point);
    EXPECT_NEAR(x, cursor.x, 0.1) << step;
    EXPECT_NEAR(y, cursor.y, 0.1) << step;
}

// Degrees of the camera above a point.
double ElevationOver(const Camera& camera, Vector3 point) {
    const Vector3 offset = camera.Position() - point;
    // asin of height over distance: an offset of (0, 1, 1) gives 45 degrees.
    return std::asin(offset.y / Length(offset)) * kDegrees;
}

TEST(Orbit, TurnsAndTiltsAroundThePivotThatStaysUnderTheCursor) {
    const Cursor cursors[] = {{400.5, 450.5}, {130.5, 520.5}, {700.5, 330.5}};
    struct Step {
        float turn, tilt;
    };
    const Step steps[] = {{10, 0}, {-25, 0}, {0, 8}, {0, -12}, {15, 5}, {40, -3}, {-5, 20}};
    for (const Cursor cursor : cursors) {
        SCOPED_TRACE(testing::Message() << "cursor " << cursor.x << "," << cursor.y);
        Camera camera = CameraOverHills();
        const Vector3 pivot = PointUnder(camera, cursor);
        const float distance = Length(camera.Position() - pivot);
        // The expected heading is summed separately and compared through ShortTurn, so wrapping
        // past ±180 does not count as a difference.
        double heading = PoseOfCameraWorld(camera.world).heading;
        for (const Step& step : steps) {
            const double pitch = PoseOfCameraWorld(camera.world).pitch;
            camera = OrbitAround(camera, pivot, step.turn, step.tilt);
            heading += step.turn;
            const CameraKey pose = PoseOfCameraWorld(camera.world);
            ExpectUnderCursor(camera, pivot, cursor, "after a step");
            EXPECT_NEAR(Length(camera.Position() - pivot), distance, 1e-3 * distance);
            EXPECT_NEAR(ShortTurn(heading, pose.heading), 0, 1e-3) << "the turn is clockwise seen from above";
            // A positive tilt lowers the pitch by the same amount, since the camera rises and
            // looks further down.
            EXPECT_NEAR(pose.pitch, pitch - step.tilt, 1e-3) << "tilting up raises the camera and looks down";
            EXPECT_NEAR(pose.roll, 0, 1e-3) << "the horizon stays level";
        }
    }
}

TEST(Orbit, TiltStopsAboveThePivotAndShortOfLookingStraightDown) {
    const Cursor cursor{400.5, 450.5};
    for (const float tilt : {200.0f, -200.0f}) {
        Camera camera = CameraOverHills();
        const Vector3 pivot = PointUnder(camera, cursor);
        // Three tilts of 200 degrees go far past either limit, so the elevation must end clamped,
        // at 89 going up or 2 going down.
        for (int i = 0; i < 3; ++i) camera = OrbitAround(camera, pivot, 0, tilt);
        ExpectUnderCursor(camera, pivot, cursor, tilt > 0 ? "tilted up" : "tilted down");
        const double elevation = ElevationOver(camera, pivot);
        EXPECT_GE(elevation, 2 - 1e-3);
        EXPECT_LE(elevation, 89 + 1e-3);
        EXPECT_GE(PoseOfCameraWorld(camera.world).pitch, -89 - 1e-3);
        EXPECT_NEAR(elevation, tilt > 0 ? 89 : 2, 0.5) << "the tilt goes up to its limit";
    }
}

// A camera h units above the hills' tops, over ground spread across a
// million units, with a view distance to see it.
Camera CameraAtHeight(float h) {
    Camera camera;
    // With h 1000 the camera starts at (0, 1030, −1000), tilted 30 degrees about x, and sees 20000
    // units.
    camera.Init(0, 30 + h, -h);
    camera.Rotate(30, 1, 0, 0, false);
    camera.ComputeProjection(800, 600, 45, 0.5f, 20 * h);
    camera.UpdatePlanes();
    return camera;
}

TEST(Zoom, MovesByAShareOfTheDistanceKeepingThePointUnderTheCursor) {
    // A ground a million units across, so some ground lies under the cursor even from 100000 units
    // up.
    const PickGround ground{Hills, LandExtent{1e6, 1e6}, std::nullopt};
    const Cursor cursor{250.5, 400.5};
    const float notches[] = {1, 1, 3, -2, -1, 2};
    for (const float height : {10.0f, 1000.0f, 100000.0f}) {
        SCOPED_TRACE(testing::Message() << height << " units up");
        Camera camera = CameraAtHeight(height);
        const Vector3 point = PointUnder(camera, cursor, ground);
        for (const float n : notches) {
            const float before = Length(camera.Position() - point);
            camera = ZoomToward(camera, point, n);
            ExpectUnderCursor(camera, point, cursor, "after a notch");
            // Each notch scales the distance by (1 − kZoomSharePerNotch); n notches give its n-th
            // power, and a negative n moves away, e.g. −2 divides by (1 − share)².
            EXPECT_NEAR(Length(camera.Position() - point) / before, std::pow(1 - kZoomSharePerNotch, n), 1e-4);
        }
    }
}

TEST(Zoom, StopsAFewNearDistancesFromThePointAndWithinTheViewDistance) {
    const Camera start = CameraOverHills();  // near 0.5, far 5000
    const Cursor cursor{400.5, 450.5};
    const Vector3 point = PointUnder(start, cursor);
    Camera camera = start;
    for (int i = 0; i < 100; ++i) camera = ZoomToward(camera, point, 1);
    // A hundred notches in stop at 4 × near, 2 units for near 0.5.
    EXPECT_NEAR(Length(camera.Position() - point), 4 * start.nearDistance, 1e-3);
    ExpectUnderCursor(camera, point, cursor, "all the way in");
    for (int i = 0; i < 100; ++i) camera = ZoomToward(camera, point, -1);
    // A hundred notches out stop at 0.7 × far, 3500 units for far 5000.
    EXPECT_NEAR(Length(camera.Position() - point), 0.7f * start.farDistance, 0.01);
    ExpectUnderCursor(camera, point, cursor, "all the way out");
}

TEST(Flight, ArrivesLookingAtThePointFromAShareOfTheDistance) {
    const Cursor cursors[] = {{400.5, 300.5}, {100.5, 590.5}, {650.5, 320.5}};
    for (const Cursor cursor : cursors) {
        SCOPED_TRACE(testing::Message() << "cursor " << cursor.x << "," << cursor.y);
        const Camera start = CameraOverHills();
        const Vector3 point = PointUnder(start, cursor);
        Camera arrived = start;
        arrived.world = CameraWorldOfPose(ArrivalPose(start, point));
        // (400, 300) is the middle of the 800 × 600 picture, so the arrival pose centres the point
        // whichever pixel picked it.
        ExpectUnderCursor(arrived, point, {400, 300}, "in the middle of the picture");
        EXPECT_NEAR(Length(arrived.Position() - point), kArrivalShare * Length(start.Position() - point), 0.01);
        const CameraKey pose = PoseOfCameraWorld(arrived.world);
        EXPECT_LE(pose.pitch, -20 + 1e-3) << "looking down at it";
        EXPECT_NEAR(pose.roll, 0, 1e-3);
        const Vector3 ahead = point - start.Position();
        // The heading is compared with atan2(x, z) of the direction to the point, in degrees.
        EXPECT_NEAR(ShortTurn(pose.heading, std::atan2(ahead.x, ahead.z) * kDegrees), 0, 1e-3) << "facing it";
    }
}

TEST(Flight, EasesFromOnePoseToTheOtherTurningTheShortWay) {
    const CameraKey from{0, 0, 100, 0, 170, -10, 0};
    // The headings 170 and −170 are 20 degrees apart through 180, against 340 through 0.
    const CameraKey to{0, 300, 40, 400, -170, -40, 0};
    const CameraKey first = EasedPose(from, to, 0), last = EasedPose(from, to, 1);
    EXPECT_EQ(std::vector<double>({first.x, first.y, first.z, first.heading, first.pitch}),
              std::vector<double>({from.x, from.y, from.z, from.heading, from.pitch}));
    EXPECT_NEAR(ShortTurn(last.heading, to.heading), 0, 1e-9);
    EXPECT_EQ(std::vector<double>({last.x, last.y, last.z, last.pitch}),
              std::vector<double>({to.x, to.y, to.z, to.pitch}));
    // 60 frames: the position moves steadily on, slowly at both ends; the
    // heading crosses south (180), not north.
    double previous = 0, firstStep = 0, largestStep = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        const CameraKey pose = EasedPose(from, to, frame / 60.0);
        const double step = pose.x - previous;
        EXPECT_GT(step, 0);
        if (frame == 1) firstStep = step;
        largestStep = std::max(largestStep, step);
        previous = pose.x;
        // Every frame's heading stays at 170 or more in size, so the path crosses 180 and never
        // passes 0.
        EXPECT_GE(std::fabs(pose.heading), 170 - 1e-9) << frame;
    }
    // The first frame moves less than a twentieth of the largest step, so the motion starts
    // slowly.
    EXPECT_LT(firstStep, largestStep / 20) << "no jolt at the start";
    // The average step is 300/60 = 5 units, and no step reaches twice that.
    EXPECT_LT(largestStep, 300 / 60.0 * 2) << "no jump on the way";
}

}  // namespace
