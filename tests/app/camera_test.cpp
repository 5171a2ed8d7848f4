/*
 * Tests the Camera, whose world matrix holds its right, up and forward axes (X, Y, Z) and its
 * position. ComputeProjection derives tangents, plane factors and a perspective matrix from the
 * screen size, the vertical opening angle in degrees and the near and far distances, and refuses
 * degenerate input without touching the camera. UpdatePlanes turns the plane factors into four
 * side normals in world space, and TestSphere classifies spheres against them and the depth range.
 * ViewerCamera calls Init, ComputeProjection and UpdatePlanes in that order, and tests that turn
 * the camera call UpdatePlanes again before testing spheres.
 */
#include "app/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/console_capture.h"

namespace {

void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Applies a column-major 4x4 matrix to a point with w = 1: elements 12 to 14 are the translation,
// and the bottom row is dropped.
Vector3 Transform(const Matrix4& m, Vector3 v) {
    return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12], m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13],
            m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14]};
}

Camera ViewerCamera(float x = 0, float y = 0, float z = 0) {
    Camera camera;
    camera.Init(x, y, z);
    camera.ComputeProjection(1024, 768, 45, 0.5f, 5000);
    camera.UpdatePlanes();
    return camera;
}

TEST(Camera, InitPlacesAnUnturnedCamera) {
    // The turn and the colour are set first so Init must be seen to reset both, while the
    // projection set up by ViewerCamera survives it.
    Camera camera = ViewerCamera();
    camera.Rotate(30, 1, 1, 0, false);
    camera.frustumColor = {1, 1, 1};
    camera.Init(1, 2, 3);
    ExpectVector(camera.X(), {1, 0, 0});
    ExpectVector(camera.Y(), {0, 1, 0});
    ExpectVector(camera.Z(), {0, 0, 1});
    ExpectVector(camera.Position(), {1, 2, 3});
    EXPECT_EQ(camera.world.m[15], 1.0f);
    ExpectVector(camera.frustumColor, {0.2f, 0.4f, 1.0f});
    EXPECT_EQ(camera.farDistance, 5000.0f);  // the projection is kept
}

TEST(Camera, ProjectionFromTheOpeningAngle) {
    Camera camera = ViewerCamera();
    // tanV is the tangent of half the vertical angle, 45 * pi / 360 radians, so 22.5 degrees; with
    // 1024x768 the horizontal tangent is tanV * 4 / 3.
    const float tanV = std::tan(45 * 3.141592f / 360);
    EXPECT_EQ(camera.tanV, tanV);
    EXPECT_FLOAT_EQ(camera.tanH, tanV * 4 / 3);
    EXPECT_EQ(camera.screenWidth, 1024u);
    EXPECT_EQ(camera.screenHeight, 768u);
    EXPECT_EQ(camera.fieldOfView, 45.0f);

    // Each side plane takes a pair (cos, sin) of its half angle, c = 1 / sqrt(1 + tan^2) and tan *
    // c; the horizontal pair goes as (c, s) and (-c, s), the vertical pair as (-c, s) and (c, s).
    const float cH = 1 / std::sqrt(1 + camera.tanH * camera.tanH);
    const float cV = 1 / std::sqrt(1 + tanV * tanV);
    const float expected[8] = {cH, camera.tanH * cH, -cH, camera.tanH * cH, -cV, tanV * cV, cV, tanV * cV};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(camera.planeFactors[i], expected[i]) << i;

    // Only five elements are non-zero: the two focal scales, m[10] = (far + near) / (far - near),
    // m[11] = 1 so that clip w is the eye-space z, and m[14] = 2 * far * near / (near - far).
    const Matrix4 p = camera.ProjectionMatrix();
    for (int i = 0; i < 16; ++i) {
        float value = 0;
        switch (i) {
            case 0: value = 1 / camera.tanH; break;
            case 5: value = 1 / tanV; break;
            case 10: value = 5000.5f / 4999.5f; break;
            case 11: value = 1; break;
            case 14: value = 2 * 5000 * 0.5f / (0.5f - 5000); break;
        }
        EXPECT_FLOAT_EQ(p.m[i], value) << i;
    }
}

TEST(Camera, NearAndFarMapToTheDepthRangeEnds) {
    const Matrix4 p = ViewerCamera().ProjectionMatrix();
    // Worked through: at z = 0.5, clip z is (2500.25 - 5000) / 4999.5 = -0.5 and w is 0.5, giving
    // -1; at z = 5000, clip z is 5000 and w is 5000, giving 1.
    for (auto [z, ndc] : {std::pair{0.5f, -1.0f}, std::pair{5000.0f, 1.0f}}) {
        const float clipZ = p.m[10] * z + p.m[14], clipW = p.m[11] * z;
        EXPECT_NEAR(clipZ / clipW, ndc, 1e-5f);
    }
}

TEST(Camera, DegenerateProjectionIsRefused) {
    struct Case {
        uint32_t width, height;
        float fov, nearDist, farDist;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Zero sizes, a zero, straight (180), full or non-finite angle, an empty (7, 7) or reversed
    // (10, 1) depth range, and infinite or NaN distances are all refused.
    const Case cases[] = {
        {0, 768, 45, 0.5f, 5000},       {1024, 0, 45, 0.5f, 5000},    {1024, 768, 0, 0.5f, 5000},
        {1024, 768, 45, 7, 7},          {1024, 768, 180, 0.5f, 5000}, {1024, 768, 360, 0.5f, 5000},
        {1024, 768, 99999, 0.5f, 5000}, {1024, 768, inf, 0.5f, 5000}, {1024, 768, nan, 0.5f, 5000},
        {1024, 768, 45, 10, 1},         {1024, 768, 45, 0.5f, inf},   {1024, 768, 45, inf, inf},
        {1024, 768, 45, nan, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fov << " " << c.nearDist << " " << c.farDist);
        Camera camera = ViewerCamera();
        // A copy taken before the call, so the checks below show that a refused projection changes
        // none of the camera's fields.
        const Camera before = camera;
        ResetConsoleLog();
        EXPECT_FALSE(camera.ComputeProjection(c.width, c.height, c.fov, c.nearDist, c.farDist));
        EXPECT_EQ(ConsoleLog(), "ERROR: Projection needs a size, a field of view and a depth range!\n");
        EXPECT_EQ(camera.tanH, before.tanH);
        EXPECT_EQ(camera.farDistance, before.farDistance);
        EXPECT_EQ(camera.screenWidth, before.screenWidth);
    }
}

TEST(Camera, ViewMatrixIsTheRigidInverse) {
    Camera camera = ViewerCamera(10, -4, 7);
    camera.Rotate(37, 0.3f, 1, -0.2f, false);
    camera.Rotate(-12, 1, 0, 0.5f, true);
    const Matrix4 view = camera.ViewMatrix();
    const Vector3 w{3, 8, -20};
    const Vector3 d = w - camera.Position();
    // The view matrix is the rigid inverse: each coordinate of a transformed point is the dot of a
    // camera axis with the offset from the camera's position.
    ExpectVector(Transform(view, w), {Dot(camera.X(), d), Dot(camera.Y(), d), Dot(camera.Z(), d)});
    ExpectVector(Transform(view, Transform(camera.world, {1, 2, 3})), {1, 2, 3}, 1e-4f);
    // The bottom row of the column-major view matrix must stay (0, 0, 0, 1), so w is never changed
    // by the view.
    EXPECT_EQ(view.m[3], 0.0f);
    EXPECT_EQ(view.m[15], 1.0f);
}

TEST(Camera, PlaneNormalsPointIntoTheFrustum) {
    Camera camera = ViewerCamera();
    camera.Rotate(90, 0, 1, 0, true);  // looking along +X
    camera.UpdatePlanes();
    const float* f = camera.planeFactors;
    // Side normal 0 mixes right and forward through factors 0 and 1, normal 3 mixes up and forward
    // through factors 6 and 7.
    ExpectVector(camera.planeNormals[0], f[0] * camera.X() + f[1] * camera.Z());
    ExpectVector(camera.planeNormals[3], f[6] * camera.Y() + f[7] * camera.Z());
    // A point 10 ahead on the forward axis lies inside every side plane, so each unit normal has a
    // positive dot with it: the normals point inward.
    const Vector3 ahead = camera.Z() * 10;
    for (const Vector3& n : camera.planeNormals) {
        EXPECT_NEAR(Length(n), 1, 1e-5f);
        EXPECT_GT(Dot(ahead, n), 0);
    }
}

TEST(Camera, TestSphereOnTheForwardAxis) {
    const Camera camera = ViewerCamera();
    struct Case {
        float depth, radius;
        int expected;
    } cases[] = {{100, 1, FrustumInside},      {0.6f, 1, FrustumIntersect},    {-2, 1, FrustumOutside},
                 {-0.4f, 1, FrustumIntersect}, {5000.5f, 1, FrustumIntersect}, {5001.5f, 1, FrustumOutside},
                 {5002, 1, FrustumOutside},    {4998.5f, 1, FrustumInside}};
    for (const Case& c : cases) EXPECT_EQ(camera.TestSphere({0, 0, c.depth}, c.radius), c.expected) << c.depth;
}

TEST(Camera, TestSphereAgainstTheSides) {
    const Camera camera = ViewerCamera();
    const Vector3 leftNormal = camera.planeNormals[0];
    // Crossing the inward normal with up gives a direction lying in the plane, and its forward
    // component must be positive so that 100 steps along it land ahead of the camera.
    const Vector3 alongLeftPlane = Cross(leftNormal, {0, 1, 0});  // the plane's forward edge
    ASSERT_GT(alongLeftPlane.z, 0);
    const Vector3 onLeftPlane = alongLeftPlane * 100;
    EXPECT_EQ(camera.TestSphere(onLeftPlane, 1), FrustumIntersect);
    // Moving 0.9 along the inward normal leaves the sphere of radius 1 still cut by the plane,
    // while 1.1 clears it on either side.
    EXPECT_EQ(camera.TestSphere(onLeftPlane + leftNormal * 0.9f, 1), FrustumIntersect);
    EXPECT_EQ(camera.TestSphere(onLeftPlane - leftNormal * 1.1f, 1), FrustumOutside);
    EXPECT_EQ(camera.TestSphere(onLeftPlane + leftNormal * 1.1f, 1), FrustumInside);
    EXPECT_EQ(camera.TestSphere({0, 1000, 100}, 5), FrustumOutside);   // above the top plane
    EXPECT_EQ(camera.TestSphere({0, 0, 100}, 500), FrustumIntersect);  // wider than the view
}

TEST(Camera, TestSphereFollowsPositionAndOrientation) {
    Camera camera = ViewerCamera(10, 20, 30);
    camera.Rotate(90, 0, 1, 0, true);  // forward is now +X
    camera.UpdatePlanes();
    // Forward is +X from (10, 20, 30): the first point is 100 ahead, the second 100 to the side at
    // zero depth, the third 100 behind.
    EXPECT_EQ(camera.TestSphere({110, 20, 30}, 1), FrustumInside);
    EXPECT_EQ(camera.TestSphere({10, 20, 130}, 1), FrustumOutside);
    EXPECT_EQ(camera.TestSphere({-90, 20, 30}, 1), FrustumOutside);
}

TEST(Camera, RotateThereAndBackRestoresTheOrientation) {
    Camera camera = ViewerCamera(5, 6, 7);
    camera.Rotate(20, 1, 0, 0, false);
    const Camera start = camera;
    // A turn about a world axis keeps the position; the turn back must restore every element
    // within float rounding.
    camera.Rotate(90, 0, 1, 0, true);
    ExpectVector(camera.Position(), {5, 6, 7});
    camera.Rotate(-90, 0, 1, 0, true);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera.world.m[i], start.world.m[i], 1e-6f) << i;
}

TEST(Camera, WorldAxisTurnsAboutTheWorldAndOwnAxisAboutTheCamera) {
    Camera camera = ViewerCamera();
    camera.Rotate(30, 1, 0, 0, false);  // pitch down by 30 degrees
    // A pitch of 30 degrees about the camera's own X tilts forward to (0, -sin 30, cos 30).
    ExpectVector(camera.Z(), {0, -0.5f, std::sqrt(3.0f) / 2});
    camera.Rotate(90, 0, 1, 0, true);  // about world up: the pitch stays
    ExpectVector(camera.Z(), {std::sqrt(3.0f) / 2, -0.5f, 0});
    camera.Rotate(90, 0, 1, 0, false);  // about the camera's tilted up axis
    ExpectVector(camera.Z(), {0, 0, -1});
    ExpectVector(camera.X(), {-std::sqrt(3.0f) / 2, 0.5f, 0});
}

TEST(Camera, RotateNormalisesTheAxisAndIgnoresAZeroAxis) {
    Camera a = ViewerCamera(), b = ViewerCamera();
    a.Rotate(33, 0, 5, 0, false);
    b.Rotate(33, 0, 1, 0, false);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.world.m[i], b.world.m[i]) << i;
    const Camera before = a;
    // A zero-length axis cannot be normalised, so the matrix must stay bit for bit as it was,
    // checked with exact equality.
    a.Rotate(45, 0, 0, 0, false);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.world.m[i], before.world.m[i]) << i;
}

TEST(Camera, MoveAlongTheCameraAxes) {
    Camera camera = ViewerCamera(1, 2, 3);
    camera.Move(0, 0, 1, 10);
    ExpectVector(camera.Position(), {1, 2, 13});
    camera.Rotate(90, 0, 1, 0, true);
    // Each of the three amounts is scaled by the last argument: right (0, 0, -1) times 2, up times
    // 4 and forward (1, 0, 0) times 6 take (1, 2, 13) to (7, 6, 11).
    camera.Move(1, 2, 3, 2);  // right is now -Z, forward +X
    ExpectVector(camera.Position(), {7, 6, 11});
}

}  // namespace
