// A path of points over a land measured from its source: its length along
// the ellipsoid (PROJ's geodesic routines on WGS 84), its length along the
// ground, the height between its ends, its steepest slope, and its
// elevation profile, sampled along each segment about once per grid
// sample. Land without latitude and longitude is measured in its own
// units in the plane of its coordinates.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "raster/point_probe.h"

// A point of the land's north-up grid: samples at whole numbers, row 0 north.
struct GridPoint {
    double column = 0, row = 0;
};

struct ProfileSample {
    double distance = 0;  // along the path from its first point
    ProbedPoint point;
};

struct PathMeasure {
    bool geodesic = false;  // lengths in metres on the ellipsoid; else in the land's units
    double length = 0;      // along the ellipsoid (or the plane), point to point
    double groundLength = 0;
    double rise = NAN;    // elevation of the last point less that of the first
    double steepest = 0;  // largest rise over run between neighbouring samples
    std::vector<ProfileSample> profile;
};

using ProbeAt = std::function<ProbedPoint(double column, double row)>;

// Along the path's segments, at most this many samples each.
constexpr int kMostSamplesPerSegment = 2048;

// The distance between two probed points: geodesic on WGS 84 when both
// have latitude and longitude, else in the plane of (x, y).
double DistanceBetween(const ProbedPoint& a, const ProbedPoint& b, bool geodesic);

PathMeasure MeasurePath(const std::vector<GridPoint>& points, const ProbeAt& probe, bool geodesic);

// The profile as CSV: distance, x, y, latitude, longitude, elevation (the
// latitude and longitude columns only with a geodesic measure).
std::string ProfileCsv(const PathMeasure& measure);
