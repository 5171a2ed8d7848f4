#include "app/earth_camera.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3d Wide(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Narrow(Vec3d v) { return {float(v.x), float(v.y), float(v.z)}; }

Vec3d Column(const Matrix4& world, int column) {
    return {world.m[column * 4], world.m[column * 4 + 1], world.m[column * 4 + 2]};
}

void SetColumn(Matrix4& world, int column, Vec3d v) {
    world.m[column * 4] = float(v.x);
    world.m[column * 4 + 1] = float(v.y);
    world.m[column * 4 + 2] = float(v.z);
}

// The rotation about a unit axis by an angle of this cosine and sine.
Vec3d Rotated(Vec3d v, Vec3d axis, double c, double s) {
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

// Axes kept of length 1 and square to the forward one, so that many small
// turns do not skew them.
void Orthonormalize(Vec3d& right, Vec3d& up, Vec3d& forward) {
    forward = Normalized(forward);
    right = Normalized(right - forward * Dot(right, forward));
    up = Normalized(up - forward * Dot(up, forward) - right * Dot(up, right));
}

}  // namespace

bool StrayedFromAnchor(Vector3 position) {
    return std::hypot(double(position.x), double(position.z)) > kAnchorFollowDistance;
}

EarthFrame FrameUnder(const EarthFrame& frame, Vector3 position) {
    const Geodetic under = GeodeticOf(FromFrame(frame, Wide(position)));
    return FrameAt(under.latitude, under.longitude);
}

Matrix4 CarriedToFrame(const Matrix4& world, const EarthFrame& from, const EarthFrame& to) {
    Matrix4 carried = world;
    for (int column = 0; column < 3; ++column)
        SetColumn(carried, column, DirectionToFrame(to, DirectionFromFrame(from, Column(world, column))));
    SetColumn(carried, 3, ToFrame(to, FromFrame(from, Column(world, 3))));
    return carried;
}

Vector3 VerticalUnder(const EarthFrame& frame, Vector3 position) {
    const Geodetic under = GeodeticOf(FromFrame(frame, Wide(position)));
    return Narrow(DirectionToFrame(frame, UpAt(under.latitude, under.longitude)));
}

Matrix4 TransportedBetween(const Matrix4& world, Vector3 fromVertical, Vector3 toVertical) {
    const Vec3d a = Normalized(Wide(fromVertical)), b = Normalized(Wide(toVertical));
    const Vec3d axis = Cross(a, b);
    const double s = Length(axis), c = Dot(a, b);
    if (!(s > 0) || !std::isfinite(s)) return world;
    const Vec3d unit = axis * (1 / s);
    Vec3d right = Rotated(Column(world, 0), unit, c, s);
    Vec3d up = Rotated(Column(world, 1), unit, c, s);
    Vec3d forward = Rotated(Column(world, 2), unit, c, s);
    Orthonormalize(right, up, forward);
    Matrix4 turned = world;
    SetColumn(turned, 0, right);
    SetColumn(turned, 1, up);
    SetColumn(turned, 2, forward);
    return turned;
}

ViewDistances GlobeViewDistances(Vec3d eye, double aboveGround, double highestLand) {
    // The ground beneath is at least aboveGround away, and looking level it
    // meets the lower edge of the picture several times farther.
    constexpr double kNearShare = 0.5, kLeastNear = 0.1;
    // Without a ground to measure from (no number), the ellipsoid is the ground.
    const double height = std::isfinite(aboveGround) ? aboveGround : GeodeticOf(eye).height;
    const double nearDistance = std::max(kNearShare * height, kLeastNear);
    // The ellipsoid as the ball through the ground under the eye; the
    // highest land stands out over the horizon by the tangent from its top.
    const double radius = Length(EcefOf({GeodeticOf(eye).latitude, GeodeticOf(eye).longitude, 0}));
    const double overHorizon =
        std::sqrt(std::max(0.0, (radius + highestLand) * (radius + highestLand) - radius * radius));
    constexpr double kMargin = 1.05;
    const double horizon = kMargin * (DistanceToHorizon(eye, radius) + overHorizon);
    const double farDistance = std::min(std::max(horizon, 2 * nearDistance), kMostFarOverNear * nearDistance);
    return {float(nearDistance), float(farDistance)};
}

float SpeedByHeight(double aboveGround) {
    constexpr double kWalkingPace = 1.4, kShareOfHeight = 0.5;
    return float(std::max(kWalkingPace, kShareOfHeight * aboveGround));
}

CameraKey WholeGlobePose() {
    CameraKey key;
    key.y = (kWholeGlobeDistance - 1) * kEarthEquatorRadius;
    key.pitch = -90;
    return key;
}

FramedCamera CameraAtPose(const EarthPose& pose) {
    CameraKey key;
    key.y = pose.place.height;
    key.heading = pose.heading;
    key.pitch = pose.pitch;
    key.roll = pose.roll;
    return {FrameAt(pose.place.latitude, pose.place.longitude), CameraWorldOfPose(key)};
}

FramedCamera CameraUnderAnchor(const Matrix4& world, const EarthFrame& frame) {
    const EarthFrame under = FrameUnder(frame, {world.m[12], world.m[13], world.m[14]});
    return {under, CarriedToFrame(world, frame, under)};
}

FramedCamera CameraAtFramePose(const CameraKey& key, const EarthFrame& frame) {
    CameraKey turn = key;
    turn.x = turn.y = turn.z = 0;
    const Vec3d place = FromFrame(frame, {key.x, key.y, key.z});
    const Geodetic under = GeodeticOf(place);
    FramedCamera camera{FrameAt(under.latitude, under.longitude), {}};
    camera.world = CarriedToFrame(CameraWorldOfPose(turn), frame, camera.frame);
    SetColumn(camera.world, 3, ToFrame(camera.frame, place));
    return camera;
}
