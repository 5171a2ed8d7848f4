#include "tools/import/scene_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The viewer's far plane at start-up.
constexpr double kFarDistance = 5000;
// Where the fog program takes half the colour: density × 10 (d / far)² = ln 2.
constexpr double kHalfFog = 0.0693147;

std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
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

CameraPose ChooseCameraPose(const Heightmap& map) {
    const int mapSize = map.mapSize, half = mapSize / 2;
    CameraPose pose;
    const int corner = static_cast<int>(std::lround(0.3 * mapSize));
    const int reach = std::max(2, mapSize / 16);
    float highest = 0;
    for (int y = std::max(0, half + corner - reach); y <= std::min(mapSize, half + corner + reach); ++y)
        for (int x = std::max(0, half + corner - reach); x <= std::min(mapSize, half + corner + reach); ++x)
            highest = std::max(highest, map.HeightAt(x, y));
    pose.x = pose.z = corner;
    pose.y = std::ceil(highest + std::max(2.0, mapSize / 40.0));
    pose.yaw = 225;  // from the +x, +z corner toward the centre
    const double across = std::hypot(pose.x, pose.z);
    const double drop = pose.y - map.HeightAt(half, half);
    pose.pitch =
        std::clamp(std::round(std::atan2(drop, std::max(across, 1.0)) * 1800 / 3.14159265358979323846) / 10, 0.0, 60.0);
    return pose;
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
    script += "# Undo the start view of autoexec.csf (4 degrees down, 215 about up), last\n";
    script += "# turn first, then turn to look across the land toward its centre.\n";
    script += "camrotate 356 1 0 0\n";
    script += "camrotate 145 0 1 0\n";
    script += Format("camsetposition %.1f %.1f %.1f\n", c.x, c.y, c.z);
    script += Format("camrotate %.1f 0 1 0\n", c.yaw);
    script += Format("camrotate %.1f 1 0 0\n", c.pitch);
    return script;
}
