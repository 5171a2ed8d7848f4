// The Earth as the frame of georeferenced land: the WGS84 ellipsoid,
// Earth-centred Earth-fixed (ECEF) positions in double precision, and the
// world frame the viewer draws in on the globe. That frame is the tangent
// frame at an anchor on the ellipsoid (x east, y up along the ellipsoid's
// normal, z north: the viewer's own axes), so everything that works in
// floats around the camera keeps working; the anchor follows the camera.
#pragma once
#include <cmath>

struct Vec3d {
    double x = 0, y = 0, z = 0;
};
inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator*(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3d operator*(double s, Vec3d a) { return a * s; }
inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d Cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3d a) { return std::sqrt(Dot(a, a)); }
inline Vec3d Normalized(Vec3d a) { return a * (1 / Length(a)); }

constexpr double kEarthEquatorRadius = 6378137.0;  // WGS84 semi-major axis, metres
constexpr double kEarthFlattening = 1 / 298.257223563;
constexpr double kEarthPolarRadius = kEarthEquatorRadius * (1 - kEarthFlattening);

// A place on the Earth: latitude and longitude in degrees, height in metres
// above the ellipsoid.
struct Geodetic {
    double latitude = 0, longitude = 0, height = 0;
};

Vec3d EcefOf(const Geodetic& place);
// Exact to well under a millimetre anywhere from the centre of the Earth out
// past the Moon; longitude in (-180, 180].
Geodetic GeodeticOf(Vec3d ecef);
// The ellipsoid's outward normal at a latitude and longitude: the local vertical.
Vec3d UpAt(double latitude, double longitude);

// The world frame on the globe: its anchor (ECEF) and its axes in ECEF.
struct EarthFrame {
    Vec3d anchor;
    Vec3d east{0, 1, 0}, up{1, 0, 0}, north{0, 0, 1};
};
// The frame tangent to the ellipsoid at a latitude and longitude, anchored
// on the ellipsoid there (height 0).
EarthFrame FrameAt(double latitude, double longitude);
// World (x east, y up, z north at the anchor) from ECEF, and back.
Vec3d ToFrame(const EarthFrame& frame, Vec3d ecef);
Vec3d FromFrame(const EarthFrame& frame, Vec3d world);
// Directions: the rotation alone.
Vec3d DirectionToFrame(const EarthFrame& frame, Vec3d ecef);
Vec3d DirectionFromFrame(const EarthFrame& frame, Vec3d world);

// Whether a sphere (ECEF centre and radius) lies wholly behind the Earth's
// limb seen from the eye: hidden by a ball of `occluderRadius` around the
// Earth's centre (the least radius of solid ground the land may dip to).
bool BehindHorizon(Vec3d eye, Vec3d centre, double radius, double occluderRadius);
// How far the eye sees over a ball of this radius: the distance to its limb,
// 0 inside it.
double DistanceToHorizon(Vec3d eye, double ballRadius);
