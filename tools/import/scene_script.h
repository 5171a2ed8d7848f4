// NAME.csf: the console script that shows the imported land: it loads the
// map, sets its base map and a fog for its size, and places the camera where
// it sees across most of the land, facing the land's centre. Scripts cannot
// type a minus sign, so the pose is written with positive values only.
#pragma once

#include <string>

#include "formats/scene.h"
#include "tools/data/heightmap.h"

struct CameraPose {
    double x = 0, y = 0, z = 0;  // centred world coordinates
    double yaw = 0;              // degrees about the camera's up axis, from +z toward +x
    double pitch = 0;            // degrees about its side axis, downward
};

struct SceneSetup {
    std::string name;
    int mapSize = 0;
    int patchSize = 0;
    double fogDensity = 0;
    CameraPose camera;
};

// The start view's window: the shipped config.cfg's 1024 x 768.
constexpr double kStartAspect = 4.0 / 3.0;

// 16 up to a 1024 map, 32 up to 4096, 64 beyond (never above the map size).
int PatchSizeFor(int mapSize);
// Haze that takes half the colour at the far side of the map.
double FogDensityFor(int mapSize);

// The share of the land (the samples above the water plane, or every sample
// when none is) that lies in the start view from the pose and is not hidden
// by the ground in front of it, estimated on about 32 x 32 of them.
double VisibleLandShare(const Heightmap& map, const CameraPose& pose);

// The camera stands on the north or east side of the map or of the land, or
// on the corner between them (the part of the map a script can reach), a
// sixteenth to a quarter of the map's size above the highest land, facing the
// land's centre: of those poses, the nearest to the land's centre that sees
// at least 80 % as much land as the best one.
CameraPose ChooseCameraPose(const Heightmap& map);

SceneSetup MakeSceneSetup(const std::string& name, const Heightmap& map);
std::string SceneScript(const SceneSetup& setup);
