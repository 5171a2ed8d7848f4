// NAME.csf: the console script that shows the imported land: it loads the
// map, sets its base map and a fog for its size, and places the camera above
// the land looking across it. Scripts cannot type a minus sign, so the pose
// is written with positive values only.
#pragma once

#include <string>

#include "tools/data/heightmap.h"

struct CameraPose {
    double x = 0, y = 0, z = 0;  // centred world coordinates
    double yaw = 0;              // degrees about the camera's up axis
    double pitch = 0;            // degrees about its side axis, downward
};

struct SceneSetup {
    std::string name;
    int mapSize = 0;
    int patchSize = 0;
    double fogDensity = 0;
    CameraPose camera;
};

// 16 up to a 1024 map, 32 up to 4096, 64 beyond (never above the map size).
int PatchSizeFor(int mapSize);
// Haze that takes half the colour at the far side of the map.
double FogDensityFor(int mapSize);
// In the map's corner of positive x and z, above the highest ground around
// it, looking toward the centre.
CameraPose ChooseCameraPose(const Heightmap& map);

SceneSetup MakeSceneSetup(const std::string& name, const Heightmap& map);
std::string SceneScript(const SceneSetup& setup);
