// An analytic ground and a camera over it, for the tests of what the
// cursor points at and of the camera motions that keep it there.
#pragma once
#include <cmath>
#include <optional>
#include <utility>

#include "app/camera.h"
#include "app/land_pick.h"

inline float Hills(float x, float z) { return 20 + 10 * std::sin(x / 30) * std::cos(z / 40); }

// 300 units above hilly ground, looking down to the north at about 35 degrees.
inline Camera CameraOverHills() {
    Camera camera;
    camera.Init(0, 300, -200);
    camera.Rotate(35, 1, 0, 0, false);
    camera.ComputeProjection(800, 600, 45, 0.5f, 5000);
    camera.UpdatePlanes();
    return camera;
}

inline PickGround HillyGround(std::optional<float> water = std::nullopt) {
    return {Hills, LandExtent{1000, 1000}, water};
}

// Where a world point shows in the window, as the camera's projection puts it.
inline std::pair<double, double> PixelOf(const Camera& camera, Vector3 p) {
    const Vector3 d = p - camera.Position();
    const double right = Dot(d, camera.X()), up = Dot(d, camera.Y()), ahead = Dot(d, camera.Z());
    return {(right / (ahead * camera.tanH) + 1) * camera.screenWidth / 2,
            (1 - up / (ahead * camera.tanV)) * camera.screenHeight / 2};
}
