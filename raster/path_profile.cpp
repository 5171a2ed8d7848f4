/*
 * Measures a path of grid points by probing the land along it. MeasurePath probes each vertex and
 * about one interior point per grid sample between neighbours, and passes every probed point, in
 * order, to AddSample. AddSample grows the profile's running distance, the ground length and the
 * steepest slope. DistanceBetween serves both the runs between samples and the vertex-to-vertex
 * length, and MeasurePath sets the geodesic flag before the first sample because AddSample reads
 * it. ProfileCsv writes the finished profile out row by row.
 */
#include "raster/path_profile.h"

#include <geodesic.h>

#include <algorithm>
#include <cstdio>

namespace {

// One ellipsoid, built on first use and shared by every later call, from WGS 84's semi-major axis
// in metres and its flattening.
const geod_geodesic& Wgs84() {
    static const geod_geodesic ellipsoid = [] {
        geod_geodesic g;
        geod_init(&g, 6378137, 1 / 298.257223563);
        return g;
    }();
    return ellipsoid;
}

// Samples of a segment: about one per grid sample, both ends included.
int SegmentSteps(const GridPoint& a, const GridPoint& b) {
    const double samples = std::hypot(b.column - a.column, b.row - a.row);
    // Intervals, not samples: from (0, 0) to (3, 4) gives 5, so four interior probes plus the end.
    // A segment of zero length still gets 1, so its end is probed.
    return std::clamp(int(std::ceil(samples)), 1, kMostSamplesPerSegment);
}

void AddSample(PathMeasure& m, const ProbedPoint& point) {
    if (m.profile.empty()) {
        m.profile.push_back({0, point});
        return;
    }
    const ProfileSample& last = m.profile.back();
    const double run = DistanceBetween(last.point, point, m.geodesic);
    const double rise = point.metres - last.point.metres;
    // A NaN elevation at either end makes the rise unknown. The ground then grows by the flat run
    // alone, and the slope is not touched.
    const bool known = std::isfinite(rise);
    m.groundLength += known ? std::hypot(run, rise) : run;
    if (known && run > 0) m.steepest = std::max(m.steepest, std::fabs(rise) / run);
    m.profile.push_back({last.distance + run, point});
}

}  // namespace

double DistanceBetween(const ProbedPoint& a, const ProbedPoint& b, bool geodesic) {
    if (!geodesic) return std::hypot(b.x - a.x, b.y - a.y);
    double distance = 0;
    geod_inverse(&Wgs84(), a.latitude, a.longitude, b.latitude, b.longitude, &distance, nullptr, nullptr);
    return distance;
}

PathMeasure MeasurePath(const std::vector<GridPoint>& points, const ProbeAt& probe, bool geodesic) {
    PathMeasure m;
    m.geodesic = geodesic;
    if (points.empty()) return m;
    ProbedPoint corner = probe(points.front().column, points.front().row);
    AddSample(m, corner);
    for (size_t i = 1; i < points.size(); ++i) {
        const GridPoint &a = points[i - 1], &b = points[i];
        const int steps = SegmentSteps(a, b);
        for (int s = 1; s < steps; ++s) {
            const double t = double(s) / steps;
            AddSample(m, probe(a.column + t * (b.column - a.column), a.row + t * (b.row - a.row)));
        }
        const ProbedPoint next = probe(b.column, b.row);
        AddSample(m, next);
        // The length joins vertices only, while the profile's distances add the runs between
        // samples, so the two can differ.
        m.length += DistanceBetween(corner, next, geodesic);
        corner = next;
    }
    m.rise = m.profile.back().point.metres - m.profile.front().point.metres;
    return m;
}

std::string ProfileCsv(const PathMeasure& m) {
    std::string csv = m.geodesic ? "distance,x,y,latitude,longitude,elevation\n" : "distance,x,y,elevation\n";
    char cell[64];
    for (const ProfileSample& s : m.profile) {
        const ProbedPoint& p = s.point;
        // Ten digits keep a millimetre of metres and of degrees alike.
        std::snprintf(cell, sizeof cell, "%.3f,%.10g,%.10g,", s.distance, p.x, p.y);
        csv += cell;
        if (m.geodesic) {
            std::snprintf(cell, sizeof cell, "%.8f,%.8f,", p.latitude, p.longitude);
            csv += cell;
        }
        // Without an elevation the last cell stays empty, so the row ends in a comma.
        if (std::isfinite(p.metres)) {
            std::snprintf(cell, sizeof cell, "%.3f", p.metres);
            csv += cell;
        }
        csv += '\n';
    }
    return csv;
}
