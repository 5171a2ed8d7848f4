#include "base/earth.h"

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180;
constexpr double kE2 = kEarthFlattening * (2 - kEarthFlattening);  // first eccentricity squared

}  // namespace

Vec3d EcefOf(const Geodetic& place) {
    const double lat = place.latitude * kDegrees, lon = place.longitude * kDegrees;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double primeVertical = kEarthEquatorRadius / std::sqrt(1 - kE2 * sinLat * sinLat);
    const double across = (primeVertical + place.height) * cosLat;
    return {across * std::cos(lon), across * std::sin(lon), (primeVertical * (1 - kE2) + place.height) * sinLat};
}

// Bowring's closed form for the latitude, refined by Newton steps on the
// height: a few iterations reach the double's precision at any distance.
Geodetic GeodeticOf(Vec3d ecef) {
    Geodetic place;
    const double across = std::hypot(ecef.x, ecef.y);
    place.longitude = across > 0 ? std::atan2(ecef.y, ecef.x) / kDegrees : 0;
    if (across < 1e-9) {  // on the axis: a pole, or the centre
        place.latitude = ecef.z >= 0 ? 90 : -90;
        place.height = std::fabs(ecef.z) - kEarthPolarRadius;
        return place;
    }
    double lat = std::atan2(ecef.z, across * (1 - kE2));
    for (int i = 0; i < 4; ++i) {
        const double sinLat = std::sin(lat);
        const double primeVertical = kEarthEquatorRadius / std::sqrt(1 - kE2 * sinLat * sinLat);
        lat = std::atan2(ecef.z + kE2 * primeVertical * sinLat, across);
    }
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double primeVertical = kEarthEquatorRadius / std::sqrt(1 - kE2 * sinLat * sinLat);
    place.latitude = lat / kDegrees;
    // Whichever of the two forms divides by the larger number.
    place.height =
        std::fabs(cosLat) > 0.5 ? across / cosLat - primeVertical : ecef.z / sinLat - primeVertical * (1 - kE2);
    return place;
}

Vec3d UpAt(double latitude, double longitude) {
    const double lat = latitude * kDegrees, lon = longitude * kDegrees;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

EarthFrame FrameAt(double latitude, double longitude) {
    const double lon = longitude * kDegrees;
    EarthFrame frame;
    frame.anchor = EcefOf({latitude, longitude, 0});
    frame.up = UpAt(latitude, longitude);
    frame.east = {-std::sin(lon), std::cos(lon), 0};
    frame.north = Cross(frame.up, frame.east);
    return frame;
}

Vec3d DirectionToFrame(const EarthFrame& frame, Vec3d ecef) {
    return {Dot(ecef, frame.east), Dot(ecef, frame.up), Dot(ecef, frame.north)};
}

Vec3d DirectionFromFrame(const EarthFrame& frame, Vec3d world) {
    return frame.east * world.x + frame.up * world.y + frame.north * world.z;
}

Vec3d ToFrame(const EarthFrame& frame, Vec3d ecef) { return DirectionToFrame(frame, ecef - frame.anchor); }

Vec3d FromFrame(const EarthFrame& frame, Vec3d world) { return frame.anchor + DirectionFromFrame(frame, world); }

// The ball hides what lies inside the cone of its shadow behind the plane
// of its limb. A sphere is hidden when its nearest point to the eye's side
// is past that plane and its whole extent is inside the cone.
bool BehindHorizon(Vec3d eye, Vec3d centre, double radius, double occluderRadius) {
    const double eyeDistance = Length(eye);
    if (eyeDistance <= occluderRadius) return false;
    const Vec3d toEye = eye * (1 / eyeDistance);
    // The limb's plane lies at r² / d from the Earth's centre along the eye's direction.
    const double limbPlane = occluderRadius * occluderRadius / eyeDistance;
    if (Dot(centre, toEye) + radius > limbPlane) return false;
    // The cone from the eye touching the ball: half-angle asin(r / d).
    const Vec3d toCentre = centre - eye;
    const double centreDistance = Length(toCentre);
    if (centreDistance <= radius) return false;
    const double coneHalf = std::asin(occluderRadius / eyeDistance);
    const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, -Dot(toCentre, toEye) / centreDistance)));
    const double sphereHalf = std::asin(std::fmin(1.0, radius / centreDistance));
    return angle + sphereHalf <= coneHalf;
}

double DistanceToHorizon(Vec3d eye, double ballRadius) {
    const double d = Length(eye);
    return d > ballRadius ? std::sqrt(d * d - ballRadius * ballRadius) : 0;
}
