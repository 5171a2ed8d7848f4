#include "app/camera_moves.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = M_PI / 180.0;
constexpr double kLowestOverPivot = 2, kHighestOverPivot = 89;  // degrees
constexpr double kSteepestView = 89;                            // degrees from level
constexpr float kClosestInNearDistances = 4;
constexpr float kFarthestShareOfView = 0.7f;
constexpr double kLeastArrivalDownward = 20;  // degrees

Vector3 Column(const Matrix4& m, int column) { return {m.m[column * 4], m.m[column * 4 + 1], m.m[column * 4 + 2]}; }

void SetColumn(Matrix4& m, int column, Vector3 v) {
    m.m[column * 4] = v.x;
    m.m[column * 4 + 1] = v.y;
    m.m[column * 4 + 2] = v.z;
}

// v turned about a unit axis (Rodrigues' formula).
Vector3 Turned(Vector3 v, Vector3 axis, double radians) {
    const float c = float(std::cos(radians)), s = float(std::sin(radians));
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

// The camera turned rigidly about an axis through a point; unchanged when
// the turned view could not be drawn.
Camera TurnedAbout(const Camera& camera, Vector3 point, Vector3 axis, double radians) {
    Camera turned = camera;
    for (int column = 0; column < 3; ++column)
        SetColumn(turned.world, column, Turned(Column(camera.world, column), axis, radians));
    SetColumn(turned.world, 3, point + Turned(camera.Position() - point, axis, radians));
    if (!HoldsView(turned.world)) return camera;
    turned.UpdatePlanes();
    return turned;
}

double Degrees(double radians) { return radians / kRadiansPerDegree; }

// The tilt cut to the limits: the camera's height over the pivot seen
// across the axis, and the view's pitch, which the tilt lowers by as much.
double LimitedTilt(const Camera& camera, Vector3 pivot, Vector3 axis, double tilt) {
    const Vector3 offset = camera.Position() - pivot;
    const Vector3 across = offset - axis * Dot(axis, offset);
    const Vector3 back{axis.z, 0, -axis.x};  // level, from the pivot toward the camera's side
    const double overPivot = Degrees(std::atan2(across.y, Dot(across, back)));
    const double pitch = Degrees(std::asin(std::clamp(double(camera.Z().y), -1.0, 1.0)));
    const double least = std::max(kLowestOverPivot - overPivot, pitch - kSteepestView);
    const double most = std::min(kHighestOverPivot - overPivot, pitch + kSteepestView);
    // Beyond a limit already: only back toward it.
    return tilt > 0 ? std::min(tilt, std::max(0.0, most)) : std::max(tilt, std::min(0.0, least));
}

float ClosestDistance(const Camera& camera) { return kClosestInNearDistances * camera.nearDistance; }

double Eased(double share) {
    const double s = std::clamp(share, 0.0, 1.0);
    return s * s * s * (s * (6 * s - 15) + 10);
}

}  // namespace

Camera OrbitAround(const Camera& camera, Vector3 pivot, float turnDegrees, float tiltDegrees) {
    Camera turned = TurnedAbout(camera, pivot, {0, 1, 0}, turnDegrees * kRadiansPerDegree);
    const Vector3 right = turned.X();
    const float level = std::hypot(right.x, right.z);
    // A camera rolled on its side has no level right axis to tilt about.
    if (tiltDegrees == 0 || level < 1e-3f) return turned;
    const Vector3 axis{right.x / level, 0, right.z / level};
    const double tilt = LimitedTilt(turned, pivot, axis, tiltDegrees);
    return TurnedAbout(turned, pivot, axis, tilt * kRadiansPerDegree);
}

Camera ZoomToward(const Camera& camera, Vector3 point, float notches) {
    const Vector3 offset = camera.Position() - point;
    const float distance = Length(offset);
    if (!(distance > 0)) return camera;
    float wanted = distance * std::pow(1 - kZoomSharePerNotch, notches);
    if (notches > 0)
        wanted = std::max(wanted, std::min(distance, ClosestDistance(camera)));
    else
        wanted = std::min(wanted, std::max(distance, kFarthestShareOfView * camera.farDistance));
    Camera moved = camera;
    moved.SetPosition(point + offset * (wanted / distance));
    return moved;
}

CameraKey ArrivalPose(const Camera& camera, Vector3 point) {
    const Vector3 ahead = point - camera.Position();
    const float distance = Length(ahead);
    const double level = std::hypot(ahead.x, ahead.z);
    CameraKey pose;
    // Straight above the point the camera keeps its heading.
    pose.heading =
        level > 1e-3 * distance ? Degrees(std::atan2(ahead.x, ahead.z)) : PoseOfCameraWorld(camera.world).heading;
    pose.pitch = std::clamp(Degrees(std::atan2(ahead.y, level)), -kSteepestView, -kLeastArrivalDownward);
    const double end = std::max(double(kArrivalShare * distance), double(std::min(distance, ClosestDistance(camera))));
    const Vector3 forward = Column(CameraWorldOfPose(pose), 2);
    pose.x = point.x - end * forward.x;
    pose.y = point.y - end * forward.y;
    pose.z = point.z - end * forward.z;
    return pose;
}

CameraKey EasedPose(const CameraKey& from, const CameraKey& to, double share) {
    const double s = Eased(share);
    auto along = [s](double a, double b) { return a + (b - a) * s; };
    auto turn = [s](double a, double b) { return a + ShortTurn(a, b) * s; };
    CameraKey pose;
    pose.time = along(from.time, to.time);
    pose.x = along(from.x, to.x);
    pose.y = along(from.y, to.y);
    pose.z = along(from.z, to.z);
    pose.heading = turn(from.heading, to.heading);
    pose.pitch = turn(from.pitch, to.pitch);
    pose.roll = turn(from.roll, to.roll);
    return pose;
}
