/*
 * Drives SteerByPointer frame by frame over the HillyGround terrain to check the camera controls
 * of the free cursor. A drag orbits about the land point where the button went down, and the wheel
 * zooms toward the point under the cursor. A double click starts a one-second flight to the
 * clicked point, and a captured cursor leaves the camera alone. Flights to the start view,
 * including one carried into a new Earth frame with CarryPointAndGo, must land exactly on their
 * target. The fixture builds each PointerFrame and keeps the press position across frames; the
 * flight state lives outside the fixture, so SetUp and TearDown stop it.
 */
#include "app/point_and_go.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/camera_moves.h"
#include "app/earth_camera.h"
#include "app/flight_path.h"
#include "tests/support/hilly_ground.h"

namespace {

// One frame at 30 frames a second, the default frame length.
constexpr double kFrame = 1.0 / 30;

class PointAndGo : public testing::Test {
protected:
    // A frame long after the last test's clicks, its flight ended and its
    // wheel position taken as the start.
    void SetUp() override {
        StopFlight();
        PointerFrame quiet;
        quiet.seconds = 10;
        // The quiet frame lasts ten seconds so that earlier presses are too old to pair into a
        // double click; it still steers the old camera_, which the next line replaces.
        SteerByPointer(quiet, HillyGround(), camera_);
        camera_ = CameraOverHills();
    }
    void TearDown() override { StopFlight(); }

    // One frame of the free cursor at (x, y); presses are where it is, unless
    // the press came before the latest move.
    void Frame(int x, int y, bool held, int presses = 0, int wheel = 0, double seconds = kFrame) {
        PointerFrame frame;
        frame.cursorFree = cursorFree_;
        frame.held = held;
        frame.presses = presses;
        frame.x = x;
        frame.y = y;
        // The press point is stored only on a frame with presses, and only when the test has not
        // set press_ itself; frames without presses report the last stored press.
        if (presses > 0 && !pressedBefore_) press_ = {x, y};
        frame.pressX = press_.first;
        frame.pressY = press_.second;
        frame.wheel = wheel;
        frame.seconds = seconds;
        SteerByPointer(frame, HillyGround(), camera_);
    }

    // Picks at the pixel centre; the result is dereferenced, so the pixel must show land.
    Vector3 PointAt(int x, int y) const { return PickLand(HillyGround(), camera_, x + 0.5, y + 0.5)->point; }

    void ExpectAt(Vector3 point, double x, double y) const {
        const auto [px, py] = PixelOf(camera_, point);
        // A tolerance of a tenth of a pixel.
        EXPECT_NEAR(px, x, 0.1);
        EXPECT_NEAR(py, y, 0.1);
    }

    Camera camera_;
    bool cursorFree_ = true;
    bool pressedBefore_ = false;
    std::pair<int, int> press_;
};

TEST_F(PointAndGo, DraggingTurnsAroundThePointWhereTheDragBegan) {
    const Vector3 pivot = PointAt(500, 400);
    // The first drag frame carries the press at the pivot pixel.
    Frame(500, 400, true, 1);
    const struct { int x, y; } moves[] = {{520, 400}, {540, 390}, {560, 370}, {530, 420}};
    Matrix4 before = camera_.world;
    for (const auto& move : moves) {
        Frame(move.x, move.y, true);
        // Through every move the pivot stays at the centre of the pressed pixel while the camera
        // keeps turning.
        ExpectAt(pivot, 500.5, 400.5);
        EXPECT_NE(std::memcmp(before.m, camera_.world.m, sizeof before.m), 0) << "the drag turns the camera";
        before = camera_.world;
    }
    // Released, the cursor moves freely.
    Frame(530, 420, false);
    // After release, neither a frame at the last drag position nor a move changes the world
    // matrix, compared bit for bit.
    Frame(600, 300, false);
    EXPECT_EQ(std::memcmp(before.m, camera_.world.m, sizeof before.m), 0);
}

TEST_F(PointAndGo, ADragBeginsWhereTheButtonWentDownThoughTheCursorMovedOnBeforeTheFrame) {
    const Vector3 pivot = PointAt(500, 400);
    // press_ is set by hand and pressedBefore_ keeps Frame from overwriting it, as when the button
    // went down before the cursor moved on.
    press_ = {500, 400};
    pressedBefore_ = true;
    Frame(530, 400, true, 1);
    ExpectAt(pivot, 500.5, 400.5);
    // The 30-pixel offset from the press to the reported cursor is already turned into heading on
    // this first frame.
    EXPECT_NEAR(PoseOfCameraWorld(camera_.world).heading, 30 * kOrbitDegreesPerPixel, 1e-3);
}

TEST_F(PointAndGo, TheWheelMovesTowardThePointUnderTheCursor) {
    const Vector3 point = PointAt(600, 450);
    const float distance = Length(camera_.Position() - point);
    // The wheel value is a position: 2 lies two notches past the start taken in SetUp, and each
    // notch shortens the distance to the point by kZoomSharePerNotch.
    Frame(600, 450, false, 0, 2);
    ExpectAt(point, 600.5, 450.5);
    EXPECT_NEAR(Length(camera_.Position() - point), distance * std::pow(1 - kZoomSharePerNotch, 2), 1e-3);
    // Going back from 2 to 1 undoes one notch: d(1-k)^2 / (1-k) leaves d(1-k).
    Frame(600, 450, false, 0, 1);
    EXPECT_NEAR(Length(camera_.Position() - point), distance * (1 - kZoomSharePerNotch), 1e-3);
}

TEST_F(PointAndGo, ADoubleClickFliesToThePointInASecond) {
    const Camera start = camera_;
    const Vector3 point = PointAt(301, 421);
    // The expected arrival pose comes from the camera before any click.
    const Matrix4 arrival = CameraWorldOfPose(ArrivalPose(start, point));
    Frame(300, 420, true, 1);
    Frame(300, 420, false);
    // The second press, 0.1 s later and one pixel off, completes the double click.
    Frame(301, 421, true, 1, 0, 0.1);
    Vector3 previous = camera_.Position();
    double largestStep = 0;
    // 36 frames of 1/30 s span 1.2 s, so a one-second flight must have ended; frame 14 is the
    // fifteenth, half a second in.
    for (int frame = 0; frame < 36; ++frame) {
        Frame(301, 421, false);
        largestStep = std::max(largestStep, double(Length(camera_.Position() - previous)));
        previous = camera_.Position();
        if (frame == 14) {
            EXPECT_TRUE(Flying()) << "half a second in";
        }
    }
    EXPECT_FALSE(Flying());
    // The flight ends exactly on the arrival pose, with the clicked point at pixel (400, 300).
    EXPECT_EQ(std::memcmp(arrival.m, camera_.world.m, sizeof arrival.m), 0);
    ExpectAt(point, 400, 300);
    const float way = Length(start.Position() - camera_.Position());
    // No frame's step exceeds a tenth of the whole way, so the camera never jumps.
    EXPECT_LT(largestStep, way / 10) << "no jump on the way";
}

TEST_F(PointAndGo, TwoPressesInOneFrameAreADoubleClickAndSlowOnesAreNot) {
    Frame(300, 420, true, 1);
    // This release frame lasts 0.5 s, so the next press comes too late to pair.
    Frame(300, 420, false, 0, 0, 0.5);
    Frame(300, 420, true, 1);
    EXPECT_FALSE(Flying()) << "presses half a second apart";
    Frame(300, 420, false);
    // This press comes 0.1 s later but 40 pixels from the previous one.
    Frame(340, 420, true, 1, 0, 0.1);
    EXPECT_FALSE(Flying()) << "presses 40 pixels apart";
    Frame(340, 420, false);
    // Two presses reported by one frame pair up even though that frame lasted 0.5 s.
    Frame(340, 420, true, 2, 0, 0.5);
    EXPECT_TRUE(Flying()) << "two presses between two frames";
}

TEST_F(PointAndGo, ACapturedCursorLeavesTheCameraToTheMouseSteering) {
    // With the cursor captured, presses, a drag, wheel steps and a second press all leave the
    // world matrix untouched and start no flight.
    cursorFree_ = false;
    const Matrix4 start = camera_.world;
    Frame(500, 400, true, 1);
    Frame(560, 380, true, 0, 3);
    Frame(560, 380, false);
    Frame(560, 380, true, 1, 3);
    EXPECT_FALSE(Flying());
    EXPECT_EQ(std::memcmp(start.m, camera_.world.m, sizeof start.m), 0);
}

TEST_F(PointAndGo, FliesBackToTheStartViewSmoothly) {
    const Matrix4 startView = camera_.world;
    SetStartView(startView);
    // Moving and turning away gives the flight home a way to go.
    camera_.Move(200, 50, 300, 1);
    camera_.Rotate(70, 0, 1, 0, true);
    const Vector3 away = camera_.Position();
    FlyToStartView(camera_);
    // Half a second in, the flight is still under way and has left the away point.
    Frame(0, 0, false, 0, 0, 0.5);
    EXPECT_TRUE(Flying());
    EXPECT_GT(Length(camera_.Position() - away), 10) << "on the way";
    Frame(0, 0, false, 0, 0, 0.5);
    // After another half second it has ended exactly on the start view's matrix.
    EXPECT_FALSE(Flying());
    EXPECT_EQ(std::memcmp(startView.m, camera_.world.m, sizeof startView.m), 0);
}

// On the globe the world frame moves under a flight: the flight carried
// with it still ends at the start view's place and direction on the Earth.
TEST_F(PointAndGo, AFlightHomeCarriedIntoANewFrameEndsWhereItWasGoing) {
    const EarthFrame first = FrameAt(47, 8), second = FrameAt(47.03, 8.04);
    const Matrix4 startView = camera_.world;
    SetStartView(startView);
    camera_.Move(2000, 50, 3000, 1);
    FlyToStartView(camera_);
    Frame(0, 0, false, 0, 0, 0.5);
    ASSERT_TRUE(Flying());
    // The flight and the camera are both moved from the first frame into the second before the
    // flight goes on.
    CarryPointAndGo(first, second);
    camera_.world = CarriedToFrame(camera_.world, first, second);
    Frame(0, 0, false, 0, 0, 0.5);
    EXPECT_FALSE(Flying());
    // The start view's m[12..14] are read as its position and m[8..10] as its Z axis, for
    // comparison with camera_.Position() and camera_.Z().
    const Vector3 p = camera_.Position(), s = {startView.m[12], startView.m[13], startView.m[14]};
    // Each point is taken out of its own frame, so both are compared in one common space, within
    // 0.01.
    const Vec3d arrived = FromFrame(second, {p.x, p.y, p.z}), home = FromFrame(first, {s.x, s.y, s.z});
    EXPECT_LT(Length(arrived - home), 0.01);
    const Vector3 z = camera_.Z();
    const Vec3d forward = DirectionFromFrame(second, {z.x, z.y, z.z});
    // A dot product within 1e-6 of 1 means the arrival looks the same way on the Earth as the
    // start view did.
    EXPECT_NEAR(Dot(forward, DirectionFromFrame(first, {startView.m[8], startView.m[9], startView.m[10]})), 1, 1e-6);
}

}  // namespace
