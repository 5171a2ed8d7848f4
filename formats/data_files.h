// The files the viewer reads by name from its working directory: the ones
// the data kit writes, and the programs written by hand in data/.
#pragma once
#include <string>

constexpr const char* kConsoleFontFile = "verdana.glf";
constexpr const char* kSmallFontFile = "verdanasmall.glf";
constexpr const char* kConsoleBackgroundFile = "console.dds";
constexpr const char* kAnimationFile = "ani.dds";
constexpr const char* kEngineSoundFile = "idle.wav";
constexpr const char* kBaseMapFile = "test.tga";
constexpr const char* kBlendMapFile = "blend.tga";
constexpr const char* kDetailMapFile = "detail.tga";
constexpr const char* kSphereFile = "sphere.dds";
constexpr const char* kSkyFile = "sky.dds";
constexpr const char* kWaterNormalFile = "normal.dds";
constexpr const char* kSparkFile = "spark.tga";
constexpr const char* kParticleProgramFile = "Particle.vsh";

// The data kit's heightmaps of the same land at several sizes.
inline std::string HeightmapFileName(int mapSize) { return "terrain" + std::to_string(mapSize) + ".raw"; }

constexpr const char* kTerrainVertexProgramFile = "terrain.vsh";
constexpr const char* kTerrainFragmentProgramFile = "terrain.psh";
constexpr const char* kWaterVertexProgramFile = "water.vsh";
constexpr const char* kWaterFragmentProgramFile = "water.psh";
constexpr const char* kLandVertexProgramFile = "land.vsh";
constexpr const char* kLandGlobeVertexProgramFile = "land_globe.vsh";
constexpr const char* kLandFragmentProgramFile = "land.psh";
