// --follow TRACK: a flight along a line layer (a GPX track, a KML or
// GeoJSON line) at a height above the ground and a speed, looking ahead
// along the way, as keyframes of a flight path.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/flight_path.h"
#include "stream/land_source.h"

constexpr double kDefaultFollowHeight = 30;  // metres above the ground
constexpr double kDefaultFollowSpeed = 60;   // km/h

struct FollowOptions {
    std::string track;  // FILE[:LAYER] as --vector names it; empty: no flight along a track
    double height = kDefaultFollowHeight;
    double speed = kDefaultFollowSpeed;
};

// A place along the track in world metres (x east, z north).
struct TrackPoint {
    double x = 0, z = 0;
};

// The ground's world height at a world place.
using GroundHeight = std::function<double(double x, double z)>;

// Keyframes every few metres along the track: `height` above the ground
// there, at `speed` km/h, heading at a point some tens of metres ahead
// (smoothed, so bends are turned through), pitched to look at the ground
// further ahead. False with a reason for a track shorter than a keyframe step.
bool PathAlongTrack(const std::vector<TrackPoint>& track, const GroundHeight& ground, const FollowOptions& options,
                    FlightPath& path, std::string& error);

// The lines of the track's first layer that has any, joined in order, in
// world metres over the opened land. False with one line of reason.
bool ReadTrack(const LandSource& source, const std::string& track, std::vector<TrackPoint>& points, std::string& error);

// The land's world height under a place from its finest samples, bilinear;
// the water's level where the land lies below it or outside.
GroundHeight LandGround(const LandSource& source);

// ReadTrack, LandGround and PathAlongTrack over the land of `options`.
bool FollowPath(const LandOptions& land, const FollowOptions& follow, FlightPath& path, std::string& error);
