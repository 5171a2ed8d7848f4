// A recorded flight's camera path: keyframes read from a plain text file,
// one per line ("time x y z heading pitch roll"), and the camera pose at
// any time between them. No OpenGL: the parser and the curve are tested
// on their own.
#pragma once
#include <string>
#include <vector>

#include "base/math3d.h"

// A camera pose at a time: seconds, world metres (x east, y up, z north),
// heading degrees clockwise from north, pitch degrees up, roll degrees
// (positive lowers the right side of the picture).
struct CameraKey {
    double time = 0;
    double x = 0, y = 0, z = 0;
    double heading = 0, pitch = 0, roll = 0;
};

// Keyframes in strictly increasing time; at least one. A geodetic path's
// keys hold latitude, longitude (degrees) and height above the WGS84
// ellipsoid (metres) in x, y and z, and their angles turn from the tangent
// frame there: a flight over land on the globe.
struct FlightPath {
    std::vector<CameraKey> keys;
    bool geodetic = false;
};
// The line before the keyframes that makes a path geodetic.
constexpr const char* kGeodeticHeader = "geodetic";

// False with one line of reason that names the file and the line ("FILE:4:
// ..."): a line without exactly seven finite numbers, a time outside 0 to
// 86400 seconds (a day) or not after the one before, or no keyframe at all.
// A word that is no number is shown quoted, its unprintable bytes escaped.
// "#" starts a comment; blank lines are allowed. A line "geodetic" before
// the first keyframe makes the path geodetic: then a latitude outside -90
// to 90 or a longitude outside -180 to 180 is refused too.
bool ParseFlightPath(const std::string& text, const std::string& fileName, FlightPath& path, std::string& error);
// ParseFlightPath that takes a text without keyframes (a new file of views).
bool ParseKeyframes(const std::string& text, const std::string& fileName, FlightPath& path, std::string& error);
bool ReadFlightPath(const std::string& fileName, FlightPath& path, std::string& error);
// One keyframe line on its own; false with the reason alone (no file or
// line named), also for a blank line.
bool ParseCameraKey(const std::string& line, CameraKey& key, std::string& reason);

// Seconds from the first keyframe to the last.
double FlightDuration(const FlightPath& path);
// Frames of a recording at fps: one at the start and one every 1 / fps
// seconds up to the end.
int FlightFrameCount(const FlightPath& path, int fps);

// The pose at a time (clamped to the path): a cubic Hermite curve through
// every keyframe with Catmull-Rom tangents, for positions and angles alike;
// angles (and a geodetic path's longitude) turn the short way round
// between neighbouring keyframes.
CameraKey SampleFlightPath(const FlightPath& path, double time);

// The camera's world matrix for a pose (columns right, up, forward,
// position), as Camera::world holds it.
Matrix4 CameraWorldOfPose(const CameraKey& pose);
// The pose of a world matrix (time 0): CameraWorldOfPose's inverse. Looking
// straight up or down the heading is 0 and the roll holds the turn.
CameraKey PoseOfCameraWorld(const Matrix4& world);

// The signed turn in degrees from angle a to angle b, the short way round:
// (-180, 180].
double ShortTurn(double a, double b);
