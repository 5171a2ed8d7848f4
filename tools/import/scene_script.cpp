#include "tools/import/scene_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"

namespace {

// Where the fog program takes half the colour: density × 10 (d / far)² = ln 2.
constexpr double kHalfFog = 0.0693147;
constexpr double kDegrees = 180 / 3.14159265358979323846;
constexpr int kLandSamplesPerSide = 32;
// A camera that sees this share of what the best pose sees will do, and the
// nearest such shows the land largest and its relief best.
constexpr double kEnoughOfTheBest = 0.8;

struct Point {
    double x = 0, y = 0, z = 0;  // centred world coordinates
};

std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The ground's height at a world point, bilinear between samples.
double GroundAt(const Heightmap& map, double x, double z) {
    const double half = map.mapSize / 2.0;
    const double column = std::clamp(x + half, 0.0, double(map.mapSize));
    const double row = std::clamp(z + half, 0.0, double(map.mapSize));
    const int c = std::min(static_cast<int>(column), map.mapSize - 1),
              r = std::min(static_cast<int>(row), map.mapSize - 1);
    const double fc = column - c, fr = row - r;
    const double south = map.HeightAt(c, r) + (map.HeightAt(c + 1, r) - map.HeightAt(c, r)) * fc;
    const double north = map.HeightAt(c, r + 1) + (map.HeightAt(c + 1, r + 1) - map.HeightAt(c, r + 1)) * fc;
    return south + (north - south) * fr;
}

// The samples above the water plane on a coarse grid, or all of them when none is.
std::vector<Point> LandPoints(const Heightmap& map) {
    const int stride = std::max(1, map.mapSize / kLandSamplesPerSide);
    const double half = map.mapSize / 2.0;
    std::vector<Point> dry, all;
    for (int row = 0; row <= map.mapSize; row += stride)
        for (int column = 0; column <= map.mapSize; column += stride) {
            const Point p{column - half, map.HeightAt(column, row), row - half};
            all.push_back(p);
            if (p.y > kWaterLevel) dry.push_back(p);
        }
    return dry.empty() ? all : dry;
}

Point Centre(const std::vector<Point>& points) {
    Point centre;
    for (const Point& p : points) centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    const double count = static_cast<double>(points.size());
    return {centre.x / count, centre.y / count, centre.z / count};
}

double Dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Inside the start view's frustum (the far plane aside: the map is nearer).
bool InView(const CameraPose& pose, const Point& p) {
    const double yaw = pose.yaw / kDegrees, pitch = pose.pitch / kDegrees;
    const Point forward{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Point right{std::cos(yaw), 0, -std::sin(yaw)};
    const Point up{std::sin(yaw) * std::sin(pitch), std::cos(pitch), std::cos(yaw) * std::sin(pitch)};
    const Point d{p.x - pose.x, p.y - pose.y, p.z - pose.z};
    const double depth = Dot(d, forward);
    const double tanV = std::tan(kStartFieldOfView / 2 / kDegrees);
    return depth > 0 && std::abs(Dot(d, right)) <= depth * tanV * kStartAspect && std::abs(Dot(d, up)) <= depth * tanV;
}

// The ground rises above the sight line somewhere between the eye and p.
bool Hidden(const Heightmap& map, const CameraPose& eye, const Point& p) {
    const double across = std::hypot(p.x - eye.x, p.z - eye.z);
    const double step = std::max(1.0, map.mapSize / 128.0);
    // The last step is p's own ground, which a sight line grazing a slope
    // would otherwise meet.
    for (double travelled = step; travelled < across - step; travelled += step) {
        const double t = travelled / across;
        const double sight = eye.y + (p.y - eye.y) * t;
        if (GroundAt(map, eye.x + (p.x - eye.x) * t, eye.z + (p.z - eye.z) * t) > sight) return true;
    }
    return false;
}

double VisibleShare(const Heightmap& map, const CameraPose& pose, const std::vector<Point>& land) {
    size_t seen = 0;
    for (const Point& p : land) seen += InView(pose, p) && !Hidden(map, pose, p);
    return static_cast<double>(seen) / land.size();
}

// At (x, y, z), looking at the target; angles in tenths of a degree, as
// the script writes them.
CameraPose Facing(double x, double y, double z, const Point& target) {
    CameraPose pose;
    pose.x = x;
    pose.y = y;
    pose.z = z;
    const double yaw = std::atan2(target.x - x, target.z - z) * kDegrees;
    pose.yaw = std::round((yaw < 0 ? yaw + 360 : yaw) * 10) / 10;
    const double pitch = std::atan2(y - target.y, std::max(std::hypot(target.x - x, target.z - z), 1.0)) * kDegrees;
    pose.pitch = std::clamp(std::round(pitch * 10) / 10, 0.0, 89.0);
    return pose;
}

}  // namespace

int PatchSizeFor(int mapSize) {
    const int patch = mapSize <= 1024 ? 16 : mapSize <= 4096 ? 32 : 64;
    return std::min(patch, mapSize);
}

double FogDensityFor(int mapSize) {
    const double ratio = kFarDistance / mapSize;
    return std::min(50.0, kHalfFog * ratio * ratio);
}

double VisibleLandShare(const Heightmap& map, const CameraPose& pose) {
    return VisibleShare(map, pose, LandPoints(map));
}

CameraPose ChooseCameraPose(const Heightmap& map) {
    const std::vector<Point> land = LandPoints(map);
    const Point centre = Centre(land);
    const double half = map.mapSize / 2.0;
    const double top = *std::max_element(map.raw.begin(), map.raw.end()) / kRawPerUnit;
    // The north and east sides and the corner between them, of the map and
    // of the land's own bounds (where a script can reach them).
    double east = 0, north = 0;
    for (const Point& p : land) east = std::max(east, p.x), north = std::max(north, p.z);
    const double middleX = std::clamp(centre.x, 0.0, half), middleZ = std::clamp(centre.z, 0.0, half);
    const double places[][2] = {{middleX, half},  {half, half},  {half, middleZ},
                                {middleX, north}, {east, north}, {east, middleZ}};
    std::vector<CameraPose> poses;
    std::vector<double> shares;
    for (double rise : {1.0 / 16, 1.0 / 8, 1.0 / 4})
        for (const auto& place : places) {
            poses.push_back(Facing(place[0], top + std::max(2.0, rise * map.mapSize), place[1], centre));
            shares.push_back(VisibleShare(map, poses.back(), land));
        }
    const double most = *std::max_element(shares.begin(), shares.end());
    // Of the poses that see nearly as much as the best, the nearest to the
    // land's centre: the land fills more of the view, its relief shows.
    size_t chosen = 0;
    double nearest = HUGE_VAL;
    for (size_t i = 0; i < poses.size(); ++i) {
        const double distance = std::hypot(poses[i].x - centre.x, poses[i].y - centre.y, poses[i].z - centre.z);
        if (shares[i] >= kEnoughOfTheBest * most && distance < nearest) chosen = i, nearest = distance;
    }
    return poses[chosen];
}

SceneSetup MakeSceneSetup(const std::string& name, const Heightmap& map) {
    SceneSetup setup;
    setup.name = name;
    setup.mapSize = map.mapSize;
    setup.patchSize = PatchSizeFor(setup.mapSize);
    setup.fogDensity = FogDensityFor(setup.mapSize);
    setup.camera = ChooseCameraPose(map);
    return setup;
}

std::string SceneScript(const SceneSetup& s) {
    const CameraPose& c = s.camera;
    std::string script = "# " + s.name + ".csf, written by quadscape-import. Type \"script " + s.name + "\" in the\n";
    script += "# console right after start-up: the turns below assume the start view.\n";
    script += "terloadmap " + s.name + ".raw " + std::to_string(s.mapSize) + " " + std::to_string(s.patchSize) + "\n";
    script += "tersetbasemap " + s.name + "-base.tga\n";
    script += Format("setfogdensity %.4f\n", s.fogDensity);
    script += Format("# Undo the start view of autoexec.csf (%.0f degrees down, %.0f about up), last\n", kStartPitch,
                     kStartYaw);
    script += "# turn first, then turn to look across the land toward its centre.\n";
    script += Format("camrotate %.0f 1 0 0\n", 360 - kStartPitch);
    script += Format("camrotate %.0f 0 1 0\n", 360 - kStartYaw);
    script += Format("camsetposition %.1f %.1f %.1f\n", c.x, c.y, c.z);
    script += Format("camrotate %.1f 0 1 0\n", c.yaw);
    script += Format("camrotate %.1f 1 0 0\n", c.pitch);
    return script;
}
