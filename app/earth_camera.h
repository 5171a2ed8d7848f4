// The camera over land on the globe (base/earth.h): keeping the world frame's
// anchor under it, level flight around a curved Earth, the view distances
// and the speed by the height above the ground, and poses given on the
// Earth. Pure functions of frames, world matrices and heights; no OpenGL.
#pragma once
#include "app/flight_path.h"
#include "base/earth.h"
#include "base/math3d.h"

// The anchor follows the camera once it strays this far from it
// horizontally: near enough that floats around the anchor keep millimetres
// and that the Earth falls away by under a metre (d²/2R), so the frame's y
// is the height over the ground within that.
constexpr double kAnchorFollowDistance = 3000;

// Whether the camera at a world position has strayed from the anchor.
bool StrayedFromAnchor(Vector3 position);
// The frame anchored on the ellipsoid under a world position.
EarthFrame FrameUnder(const EarthFrame& frame, Vector3 position);
// A world matrix carried from one frame into another: the same place and
// the same directions on the Earth, so the picture does not move.
Matrix4 CarriedToFrame(const Matrix4& world, const EarthFrame& from, const EarthFrame& to);

// The local vertical (the ellipsoid's normal) under a world position, in
// the frame's axes.
Vector3 VerticalUnder(const EarthFrame& frame, Vector3 position);
// The camera turned about its position by the least rotation that takes
// one vertical to another (both in the frame's axes): flown from where the
// first holds to where the second does, level flight stays level and the
// horizon does not tilt.
Matrix4 TransportedBetween(const Matrix4& world, Vector3 fromVertical, Vector3 toVertical);

struct ViewDistances {
    float nearDistance = 0, farDistance = 0;
};
// The tallest land on the Earth, metres above the ellipsoid, with a margin.
constexpr double kHighestLand = 9000;
// Far over near at most: a 24-bit depth buffer resolves about far/near /
// 2^24 of a distance at the far plane (z² / (near · 2^24) at z), so at this
// ratio anything is told apart from what lies 0.6% beyond it.
constexpr double kMostFarOverNear = 1e5;
// The near and far planes of an eye (ECEF) this high above the ground: the
// near plane well under the ground beneath, the far one past the horizon
// over the ellipsoid and the highest land's beyond it (from far out, the
// whole globe's visible side); far over near bounded as above, where the
// far plane gives way. An eye above no number of ground measures from the
// ellipsoid.
ViewDistances GlobeViewDistances(Vec3d eye, double aboveGround, double highestLand = kHighestLand);

// Metres a second the flying keys move at this height above the ground:
// half the height a second, so that a descent from orbit takes seconds,
// and at least walking pace.
float SpeedByHeight(double aboveGround);

// The whole globe in view: from this many Earth radii off its centre it
// fits the start-up field of view's height with a margin.
constexpr double kWholeGlobeDistance = 2.7;
// Over the frame's anchor, looking straight down, north up the picture.
CameraKey WholeGlobePose();

// A pose on the Earth: where (latitude, longitude, height above the
// ellipsoid) and where to, heading degrees clockwise from north, pitch up
// from level, roll, in the tangent frame there.
struct EarthPose {
    Geodetic place;
    double heading = 0, pitch = 0, roll = 0;
};
// The frame under a pose and the camera's world matrix in it.
struct FramedCamera {
    EarthFrame frame;
    Matrix4 world;
};
FramedCamera CameraAtPose(const EarthPose& pose);
// A world matrix of one frame, carried into the frame anchored under it.
FramedCamera CameraUnderAnchor(const Matrix4& world, const EarthFrame& frame);
// A pose in metres of a frame (x east, y up, z north at its anchor, the
// angles to its axes), moved under an anchor of its own, exactly in double
// precision however far from the first anchor it lies.
FramedCamera CameraAtFramePose(const CameraKey& key, const EarthFrame& frame);
