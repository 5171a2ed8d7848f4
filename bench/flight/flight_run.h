// The steps of the flight benchmark: the run folder, loading a map through
// the console, the settling look after the build and the measured loop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "bench/flight/gl_counter.h"
#include "bench/flight/terrain_timing.h"
#include "terrain/streamed_land.h"

struct MapSpec {
    std::string source;  // path of the raw file
    std::string name;    // its name in the run folder, as the console types it
    int mapSize = 0;
};

struct FrameSample {
    double wallMs = 0, cpuMs = 0;  // the frame with its closing glFinish
    double finishMs = 0;           // the closing glFinish alone: the driver's pixel work left
    TerrainTimes terrain;          // inside the frame
    LandFrameStats land;           // streamed land's figures, zero for a map
    int triangles = 0;
    GlCallCounts gl;
    std::vector<PassFragments> fragments;
};

struct Column {
    std::string mode;
    std::vector<FrameSample> frames;
};

struct MapResult {
    MapSpec map;
    int patchSize = 0;
    double buildSeconds = 0, buildCpuSeconds = 0;  // wall, and CPU of all threads
    double residentBeforeMb = 0, peakMb = 0;       // process, before the load and highest during it
    double peakSettledMb = 0;                      // highest through the load and the first 30 frames
    double reportKb = 0;                           // the memory report's total
    FrameSample first;                             // the first frame after the build
    int settledTriangles = 0;                      // the 30th frame at the same pose
    std::vector<Column> columns;
    int pixels = 0;
};

// One frame as the viewer draws it, closed by glFinish, with its counts.
FrameSample MeasuredFrame();
// Saves the frame's back buffer as a PPM in the folder the benchmark started in.
void SaveShot(const std::string& path);

bool FlightModeKnown(const std::string& mode);
// A size alone names the data kit's map, or generated land grown once into
// the benchmark's map folder; FILE:SIZE names any raw heightmap.
bool ResolveMap(const std::string& text, MapSpec& map);
// A private run folder: the build's run folder linked file by file, its
// start-up script without the map it loads, and the maps to fly over.
bool EnterRunFolder(const std::vector<MapSpec>& maps);
void LeaveRunFolder();  // removes it
bool LoadMap(const MapSpec& map, int patchSize, MapResult& result);
void SettleAtFirstPose(MapResult& result);
Column FlyLoop(const std::string& mode, int frames, int shotFrame, const std::string& label);
