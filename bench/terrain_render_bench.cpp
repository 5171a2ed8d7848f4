// Frame cost of the terrain pass in a hidden 1024x768 window (run it under an
// X server): a fixed flight over 1024 and 2048 maps (synthetic ridges and
// the data kit's land, read from the run folder with its textures), drawn with
// the level-of-detail selection and brute force (every patch at level 0),
// and the throughput limit of the same pass drawing a few large static
// patches. Each iteration is one frame: cull, draw, wait for the driver.
// Counters: tris = triangles per frame, tri/s = triangles per second.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include "app/camera.h"
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "terrain/terrain.h"
#include "formats/data_files.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// Opens the window once; false when there is no display.
bool EnsureContext() {
    static GLFWwindow* window = nullptr;
    if (window) return true;
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    window = glfwCreateWindow(kWidth, kHeight, "quadscape-terrain-bench", nullptr, nullptr);
    if (!window) return false;
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK) return false;
    MaterialManager::Init();
    glViewport(0, 0, kWidth, kHeight);
    RenderState::SetBaseline();
    glFogf(GL_FOG_DENSITY, 1.0f);
    MainCamera().SetProjection(kWidth, kHeight, 45, 0.5f, 5000);
    // Programs, textures and heightmaps are read by their plain names from
    // the run folder, as the viewer reads them.
    return chdir(QS_RUN_DIR) == 0;
}

// Rolling hills with ridges, the same on every run.
float Land(int column, int row, int mapSize) {
    const float u = float(column) / mapSize, v = float(row) / mapSize;
    float h = 0, amplitude = 40, frequency = 3;
    for (int octave = 0; octave < 6; ++octave) {
        h += amplitude * (1 - std::fabs(std::sin(u * frequency * 6.283f + octave) * std::cos(v * frequency * 5.71f)));
        amplitude *= 0.5f;
        frequency *= 2.03f;
    }
    return h;
}

// Kind of land: the data kit's map of that size, or the synthetic ridges.
enum LandKind { kSyntheticLand = 0, kDataKitLand = 1 };

Terrain* TerrainOf(int mapSize, int patchSize, int kind) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<Terrain>> built;
    std::unique_ptr<Terrain>& terrain = built[{mapSize, patchSize, kind}];
    if (terrain) return terrain.get();
    terrain = std::make_unique<Terrain>(TerrainSettings());
    if (kind == kDataKitLand) {
        const std::string file = HeightmapFileName(mapSize);
        terrain->LoadHeightmap(file.c_str(), mapSize, patchSize, MainCamera().farDistance);
        return terrain->HasMap() ? terrain.get() : nullptr;
    }
    if (!terrain->Reset(mapSize, patchSize, MainCamera().farDistance)) return nullptr;
    for (int row = 0; row <= mapSize; ++row)
        for (int column = 0; column <= mapSize; ++column)
            terrain->Map().heightmap[row * (mapSize + 1) + column] = uint16_t(Land(column, row, mapSize) * 512);
    terrain->Build();
    return terrain->HasMap() ? terrain.get() : nullptr;
}

// Eight points of a loop across the map, 30 units above the ground, looking
// ahead and 15 degrees down.
void PlaceCamera(const Terrain& terrain, int frame) {
    const float half = float(terrain.SamplesPerSide() >> 1);
    const float angle = (frame % 8) * 6.283f / 8;
    const float x = std::cos(angle) * half * 0.6f, z = std::sin(angle) * half * 0.6f;
    MainCamera().Init(x, terrain.HeightAt(x, z, 1) + 30, z);
    MainCamera().Rotate(angle * 57.2958f + 180, 0, 1, 0, false);
    MainCamera().Rotate(15, 1, 0, 0, false);
}

int DrawFrame(Terrain& terrain) {
    glClear(GL_DEPTH_BUFFER_BIT);
    MainCamera().ApplyView();
    terrain.Cull(MainCamera().Frustum(), 0);
    const int triangles = terrain.Render(MainCamera().Frustum(), TerrainDebugView());
    glFinish();
    return triangles;
}

void Report(benchmark::State& state, int64_t triangles) {
    const double perFrame = double(triangles) / double(state.iterations());
    state.counters["tris"] = perFrame;
    state.counters["tri/s"] = benchmark::Counter(double(triangles), benchmark::Counter::kIsRate);
}

// Arguments: map size, 0 = level-of-detail selection, 1 = brute force,
// and the kind of land.
void BM_TerrainFlight(benchmark::State& state) {
    if (!EnsureContext()) return state.SkipWithError("no OpenGL context (is DISPLAY set?)");
    Terrain* terrain = TerrainOf(int(state.range(0)), 16, int(state.range(2)));
    if (!terrain) return state.SkipWithError("terrain not built");
    const bool bruteForce = state.range(1) == 1;
    terrain->Controls().lod.mode = bruteForce ? LodMode::FixedThenErrorRule : LodMode::ErrorRule;
    terrain->SetLod(0);
    int64_t triangles = 0;
    int frame = 0;
    for (auto _ : state) {
        PlaceCamera(*terrain, frame++);
        triangles += DrawFrame(*terrain);
    }
    Report(state, triangles);
}
BENCHMARK(BM_TerrainFlight)
    ->ArgsProduct({{1024, 2048}, {0, 1}, {kSyntheticLand, kDataKitLand}})
    ->ArgNames({"map", "brute", "kit"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The limit of the same pass: four patches of 128 x 128 cells at level 0,
// all in view, so per-patch work is negligible next to the triangles.
void BM_StaticLimit(benchmark::State& state) {
    if (!EnsureContext()) return state.SkipWithError("no OpenGL context (is DISPLAY set?)");
    Terrain* terrain = TerrainOf(256, 128, kSyntheticLand);
    if (!terrain) return state.SkipWithError("terrain not built");
    terrain->Controls().lod.mode = LodMode::FixedThenErrorRule;
    terrain->SetLod(0);
    MainCamera().Init(0, 260, -60);
    MainCamera().Rotate(80, 1, 0, 0, false);
    int64_t triangles = 0;
    for (auto _ : state) triangles += DrawFrame(*terrain);
    Report(state, triangles);
}
BENCHMARK(BM_StaticLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
