// Contents: the track resampled by distance, the ground under it, and the
// keyframes' heading, pitch and time.
#include "app/follow_track.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/vector_argument.h"
#include "formats/scene.h"
#include "raster/network_files.h"
#include "stream/earth_placement.h"
#include "stream/land_vectors.h"
#include "stream/source_stack.h"

namespace {

constexpr double kKeyStep = 10;       // metres between keyframes
constexpr double kHeadingAhead = 40;  // metres: the camera heads for the track this far on
constexpr double kLookAhead = 150;    // metres: it looks down at the ground this far on
constexpr int kHeadingSmoothing = 3;  // keyframes either side averaged into each heading
constexpr double kLowestPitch = -45, kHighestPitch = 10;
constexpr double kDegrees = 180 / 3.14159265358979323846;

// The track as distances along it and the places there.
struct Measured {
    // Parallel to along: points[k] lies along[k] metres from the start, and the two always have
    // the same length.
    std::vector<TrackPoint> points;
    std::vector<double> along;  // metres from the start, rising
};

// Only horizontal distance counts, and a point equal to the one before is dropped, so along rises
// strictly and At never divides by zero: (0,0), (0,0), (3,4) gives two points at 0 and 5 m.
Measured Measure(const std::vector<TrackPoint>& track) {
    Measured m;
    for (const TrackPoint& p : track) {
        const double step = m.points.empty() ? 0 : std::hypot(p.x - m.points.back().x, p.z - m.points.back().z);
        if (!m.points.empty() && step == 0) continue;
        m.along.push_back(m.points.empty() ? 0 : m.along.back() + step);
        m.points.push_back(p);
    }
    return m;
}

// The place `distance` metres along the track (clamped to its ends).
TrackPoint At(const Measured& m, double distance) {
    distance = std::clamp(distance, 0.0, m.along.back());
    // along[0] is 0 and the distance is at least 0, so i is at least 1; i equals the size only at
    // the very end.
    const size_t i = size_t(std::upper_bound(m.along.begin(), m.along.end(), distance) - m.along.begin());
    if (i >= m.points.size()) return m.points.back();
    // Along 0, 5, 15 and distance 10 give i = 2 and t = 0.5.
    const double t = (distance - m.along[i - 1]) / (m.along[i] - m.along[i - 1]);
    return {m.points[i - 1].x + t * (m.points[i].x - m.points[i - 1].x),
            m.points[i - 1].z + t * (m.points[i].z - m.points[i - 1].z)};
}

// Headings (degrees clockwise from north) toward the track ahead, each
// following on from the one before without a jump of a turn, then averaged
// with their neighbours.
std::vector<double> Headings(const Measured& m, const std::vector<double>& distances) {
    std::vector<double> raw;
    for (double d : distances) {
        const double end = m.along.back();
        // The starting point stops kKeyStep short of the end, so the last keys still look along
        // the final stretch rather than from the end to itself.
        const TrackPoint from = At(m, std::min(d, end - kKeyStep)), to = At(m, std::min(d + kHeadingAhead, end));
        double heading = std::atan2(to.x - from.x, to.z - from.z) * kDegrees;
        // Whole turns come off so each heading lies within 180 of the one before: 170 then -175
        // becomes 185, which the average below does not blend into a heading near 0.
        if (!raw.empty()) heading -= 360 * std::round((heading - raw.back()) / 360);
        raw.push_back(heading);
    }
    std::vector<double> smooth(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        // The window is cut at the ends: k = 0 averages raw[0] to raw[3].
        const size_t first = k >= size_t(kHeadingSmoothing) ? k - kHeadingSmoothing : 0,
                     last = std::min(raw.size() - 1, k + kHeadingSmoothing);
        double sum = 0;
        for (size_t j = first; j <= last; ++j) sum += raw[j];
        smooth[k] = sum / double(last - first + 1);
    }
    return smooth;
}

}  // namespace

bool PathAlongTrack(const std::vector<TrackPoint>& track, const GroundHeight& ground, const FollowOptions& options,
                    FlightPath& path, std::string& error) {
    const Measured m = Measure(track);
    // Two distinct points and kKeyStep of length keep end - kKeyStep in Headings at 0 or more.
    if (m.points.size() < 2 || m.along.back() < kKeyStep)
        return error = "the track " + options.track + " is shorter than " + std::to_string(int(kKeyStep)) + " m", false;
    std::vector<double> distances;
    // A key every kKeyStep metres and one at the end: a 25 m track gives 0, 10, 20, 25.
    for (double d = 0; d < m.along.back(); d += kKeyStep) distances.push_back(d);
    distances.push_back(m.along.back());
    const std::vector<double> headings = Headings(m, distances);
    // 60 km/h is 16.7 m/s, so keys 10 m apart are 0.6 s apart.
    const double metresPerSecond = options.speed / 3.6;
    path.keys.clear();
    for (size_t k = 0; k < distances.size(); ++k) {
        const TrackPoint p = At(m, distances[k]), ahead = At(m, distances[k] + kLookAhead);
        const double y = ground(p.x, p.z) + options.height;
        // At the end the look-ahead point is the key's own place; the kKeyStep floor keeps the
        // pitch from resting on a zero distance.
        const double reach = std::max(kKeyStep, std::hypot(ahead.x - p.x, ahead.z - p.z));
        // Over flat ground, 30 m up and 150 m on, atan2(-30, 150) is about -11.3 degrees.
        const double pitch = std::atan2(ground(ahead.x, ahead.z) - y, reach) * kDegrees;
        CameraKey key;
        key.time = distances[k] / metresPerSecond;
        key.x = p.x, key.y = y, key.z = p.z;
        key.heading = headings[k];
        key.pitch = std::clamp(pitch, kLowestPitch, kHighestPitch);
        path.keys.push_back(key);
    }
    return true;
}

bool ReadTrack(const LandSource& source, const std::string& track, std::vector<TrackPoint>& points,
               std::string& error) {
    VectorOptions named;
    if (!ParseVectorArgument(track, named)) return error = "--follow needs TRACK[:LAYER]", false;
    RasterPlace place;
    if (!PlaceOfLand(source, place, error)) return false;
    if (IsNetworkName(named.path)) SetNetworkDefaults();
    std::vector<VectorLayer> layers;
    std::vector<std::string> refusals;
    LoadVectorLayers(GdalOpenName(named.path), named.path, named.layer, "", place, layers, refusals);
    const auto withLines =
        std::find_if(layers.begin(), layers.end(), [](const VectorLayer& l) { return !l.lines.empty(); });
    if (withLines == layers.end())
        return error = refusals.empty() ? "the track " + track + " has no line to follow" : refusals.front(), false;
    const LandLayout& layout = source.layout;
    points.clear();
    // Runs are chained in order, so the gap between two runs is flown straight; the layer's x and
    // y become world x and z.
    for (const VertexRun& run : withLines->lines)
        for (uint32_t v = run.first; v < run.first + run.count; ++v)
            points.push_back({layout.WorldX(withLines->x[v]), layout.WorldZ(withLines->y[v])});
    return true;
}

GroundHeight LandGround(const LandSource& source) {
    // Shared so every copy of the function keeps the one reader; when opening fails, every call
    // answers the water's level.
    auto reader = std::make_shared<StackReader>();
    std::string error;
    const bool open = OpenStack(source, *reader, error);
    const LandLayout layout = source.layout;
    return [reader, open, layout](double x, double z) {
        const double column = layout.ColumnAt(x), row = layout.RowAt(z);
        const int c = int(std::floor(column)), r = int(std::floor(row));
        std::vector<double> metres;
        std::string error;
        if (!open || !ReadStack(*reader, 0, c, r, 2, 2, metres, error)) return double(kWaterLevel);
        const double fc = column - c, fr = row - r;
        // At fc 0.25 and fr 0.5 the samples weigh 0.375, 0.125, 0.375 and 0.125, with metres[0]
        // and [1] taken as row r.
        const double m =
            (metres[0] * (1 - fc) + metres[1] * fc) * (1 - fr) + (metres[2] * (1 - fc) + metres[3] * fc) * fr;
        // Over water the track is flown above its surface.
        return std::max(double(LandHeight(m, layout.exaggeration)), double(kWaterLevel));
    };
}

// Land on the globe is flown on the Earth: each key's place through the
// raster's own coordinate system, its height the world height there.
bool OntoEarth(const LandSource& source, FlightPath& path, std::string& error) {
    if (!source.onGlobe) return true;
    EarthPlacement earth;
    if (!earth.Open(source.placeName, error, source.finerLevels)) return false;
    for (CameraKey& key : path.keys) {
        const Geodetic place = earth.ToGeodetic(source.layout.ColumnAt(key.x), source.layout.RowAt(key.z), key.y);
        // Latitude, longitude and height go into x, y and z; the angles stay as they are.
        key.x = place.latitude, key.y = place.longitude, key.z = place.height;
    }
    path.geodetic = true;
    return true;
}

bool FollowPath(const LandOptions& land, const FollowOptions& follow, FlightPath& path, std::string& error) {
    LandSource source;
    std::vector<TrackPoint> track;
    path = {};
    // Each step runs only after the one before succeeded, leaving the first failure's reason in
    // error.
    return OpenLandSource(land, source, error) && ReadTrack(source, follow.track, track, error) &&
           PathAlongTrack(track, LandGround(source), follow, path, error) && OntoEarth(source, path, error);
}
