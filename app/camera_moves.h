// Camera motions that point and go: turning around a point of the land,
// moving toward a point by a share of the distance to it, and where and how
// a flight to a point goes. Pure functions of Camera values, without
// OpenGL; app/point_and_go.h applies them to the main camera.
#pragma once
#include "app/camera.h"
#include "app/flight_path.h"

// A wheel notch moves this share of the distance to the point, so that a
// turn of the wheel is as useful 10 m from the land as 100 km from it.
constexpr float kZoomSharePerNotch = 0.15f;
// A flight to a point ends at this share of the distance it starts from.
constexpr float kArrivalShare = 0.3f;
constexpr double kFlightSeconds = 1.0;

// The camera turned rigidly around a pivot: by turn degrees around the
// vertical through it (positive turns the view clockwise seen from above)
// and by tilt degrees around the level right axis through it (positive
// raises the camera). Position and axes turn alike, so the pivot keeps its
// place in the picture. The tilt stops with the camera 2 to 89 degrees
// above the pivot and the view within 89 degrees of level.
Camera OrbitAround(const Camera& camera, Vector3 pivot, float turnDegrees, float tiltDegrees);

// The camera moved along the line to a point by kZoomSharePerNotch of the
// distance per notch (positive: toward it), so the point keeps its place in
// the picture. It stays from a few near distances to most of the view
// distance away; where it is beyond those already it only moves back
// toward them.
Camera ZoomToward(const Camera& camera, Vector3 point, float notches);

// Where a flight to a point ends: at kArrivalShare of the distance (no
// nearer than the zoom goes), facing it from the side the camera sees it
// from, looking down at it at 20 degrees or more, unrolled.
CameraKey ArrivalPose(const Camera& camera, Vector3 point);

// The pose a share (0 to 1) of the way between two poses, eased in and out
// so that a flight starts and stops without a jolt; angles turn the short
// way round.
CameraKey EasedPose(const CameraKey& from, const CameraKey& to, double share);
