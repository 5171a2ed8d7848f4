// What surrounds land on the globe, as geometry and numbers, no OpenGL: the
// sea at height 0 as rings of points on the ellipsoid around the point under
// the eye, out to the horizon; the atmosphere's limb as circles just outside
// the ellipsoid's silhouette; and how the sky, the haze and the limb change
// as the eye climbs from the ground into space. terrain/sky_water.cpp draws
// them.
//
// Both the rings and the limb are circles about the eye's direction in the
// space where an ellipsoid is the unit ball (each axis divided by its
// semi-axis): there the horizon is one circle, and the points taken back are
// on the ellipsoid to the double's precision.
#pragma once
#include <cstdint>
#include <vector>
#include "base/earth.h"
#include "base/math3d.h"

// The sea's mesh: the point under the eye, then kSeaRings circles of
// kSeaSegments points, closer together near the eye, the last on the
// horizon.
constexpr int kSeaRings = 48, kSeaSegments = 96;
constexpr int kSeaPoints = 1 + kSeaRings * kSeaSegments;

// The sea's points (ECEF, on the ellipsoid) seen from `eye` (ECEF): the last
// ring on the horizon, or `reach` metres out when that is nearer (the view
// sees no farther) or when the eye is under the sea. Replaces `points`.
void SeaPoints(Vec3d eye, double reach, std::vector<Vec3d>& points);

// A point (ECEF) relative to the eye (ECEF) in the frame's axes, as the floats
// the drawing hands over: the subtraction is done in double, so what is near
// the eye is exact to far below a millimetre wherever on the Earth it lies.
Vector3 SeenFromEye(const EarthFrame& frame, Vec3d eye, Vec3d point);

// The outward normal of the ellipsoid at a point on it.
Vec3d EllipsoidNormal(Vec3d point);

// The limb: the silhouette of the ellipsoid grown by each shell's height, the
// glow fading outward to nothing at the last.
struct LimbShell {
    double height;  // metres above the ellipsoid
    float alpha;    // the glow's strength there
};
constexpr LimbShell kLimbShells[] = {{0, 1.0f}, {15e3, 0.7f}, {40e3, 0.35f}, {80e3, 0.12f}, {150e3, 0}};
constexpr int kLimbShellCount = sizeof kLimbShells / sizeof kLimbShells[0];
// As many as the sea's: the limb's inner circle is the sea's last ring,
// point for point, so no sliver of sky shows between them.
constexpr int kLimbSegments = kSeaSegments;

// The limb's circles seen from `eye`, kLimbSegments points for each shell,
// innermost first. An eye lower than twice the highest shell sees them
// squeezed under half its height, so that it is outside every one. Replaces
// `points`; empty when the eye is under the lowest.
void LimbPoints(Vec3d eye, std::vector<Vec3d>& points);

// Triangles between consecutive circles of `segments` points, counter-
// clockwise seen from outside the ellipsoid; with `centre`, vertex 0 is the
// middle of the first circle and a fan joins them. Replaces `indices`.
void RingIndices(int circles, int segments, bool centre, std::vector<uint32_t>& indices);

// How the air looks from a height above the ellipsoid. Up to kSpaceBegins
// it is as on flat land; from kSpaceEnds it is space: the sky near black,
// no haze over the globe, the limb at full strength.
constexpr double kSpaceBegins = 30e3, kSpaceEnds = 200e3;
struct AirLook {
    float skyBrightness = 1;  // the sky's colour is scaled by it
    float haze = 1;           // share of the fog's density in effect
    float limb = 0;           // strength of the limb's glow
};
AirLook AirAtHeight(double height);
