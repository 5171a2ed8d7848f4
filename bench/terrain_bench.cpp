// CPU cost of the terrain core: generating and building maps of 1024 and
// 4096 (patch 16), the per-patch error pass alone, and one frame's culling
// with level selection from a fixed set of camera poses on a 4096 map.
// Buffers live in system memory (the default settings), so no OpenGL context is used;
// the missing textures and programs are reported to the console and skipped.
// Counters: spheres = sphere tests per frame (against patches = one test
// per patch), visible = patches added per frame, bytes/sample = drawing
// bytes held per heightmap sample in each layout.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include "app/camera.h"
#include "terrain/chunks.h"
#include "terrain/heightmap.h"
#include "terrain/terrain.h"

namespace {

// Textures and programs are looked up by plain names: work where none exist.
void EnterEmptyFolder() {
    static bool entered = false;
    if (entered) return;
    char folder[] = "/tmp/quadscape-bench-XXXXXX";
    entered = mkdtemp(folder) && chdir(folder) == 0;
}

Terrain* Generated(int mapSize) {
    static std::map<int, std::unique_ptr<Terrain>> built;
    std::unique_ptr<Terrain>& terrain = built[mapSize];
    if (!terrain) {
        EnterEmptyFolder();
        // The same land on every run: the generator's field from a fixed seed.
        terrain = std::make_unique<Terrain>(TerrainSettings());
        terrain->Reset(mapSize, 16, MainCamera().farDistance);
        FillDiamondSquare(terrain->Map().heightmap.get(), mapSize, 12345);
        terrain->Build();
    }
    return terrain.get();
}

void BM_GenerateAndBuild(benchmark::State& state) {
    EnterEmptyFolder();
    Terrain terrain{TerrainSettings()};
    for (auto _ : state) terrain.Generate(int(state.range(0)), 16, MainCamera().farDistance);
    state.counters["patches"] = double(terrain.Map().PatchesPerSide()) * terrain.Map().PatchesPerSide();
}
BENCHMARK(BM_GenerateAndBuild)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LodErrors(benchmark::State& state) {
    const ResidentMap& map = Generated(int(state.range(0)))->Map();
    std::vector<PatchOrigin> origins;
    std::vector<float*> errors;
    for (const TerrainPatch& patch : map.patches) {
        origins.push_back({patch.originX, patch.originZ});
        errors.push_back(patch.errors.get());
    }
    for (auto _ : state)
        MeasureManyPatchErrors(map.heightmap.get(), map.samplesPerSide, map.patchSize, map.lodCount, origins, errors);
}
BENCHMARK(BM_LodErrors)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Camera poses over the map: height, yaw and pitch down, from a spread of
// places, so that some frames see a corner and some the whole breadth.
struct Pose {
    float x, y, z, yaw, pitch;
};
const Pose kPoses[] = {
    {0, 80, 0, 0, 10},      {-1500, 120, -1500, 45, 15}, {1800, 60, -900, 250, 5}, {-300, 300, 1900, 160, 30},
    {900, 40, 900, 300, 2}, {-2000, 90, 200, 90, 8},     {0, 1500, 0, 0, 89},      {1200, 200, -1800, 10, 20},
};

void PlaceCamera(const Pose& p) {
    MainCamera().Init(p.x, p.y, p.z);
    MainCamera().Rotate(p.yaw, 0, 1, 0, false);
    MainCamera().Rotate(p.pitch, 1, 0, 0, false);
    MainCamera().UpdatePlanes();
}

// Nodes the traversal tests: a node is tested when its parent intersected.
uint64_t SphereTests(const Terrain& t, uint32_t i) {
    const QuadTreeNode& n = t.Map().quadTree.nodes[i];
    Vector3 centre{float(n.centerX), float(n.centerY), float(n.centerZ)};
    if (i >= t.Map().quadTree.firstLeaf || MainCamera().TestSphere(centre, n.radius) != FrustumIntersect) return 1;
    uint64_t count = 1;
    for (uint32_t child = 4 * i + 1; child <= 4 * i + 4; ++child) count += SphereTests(t, child);
    return count;
}

void BM_CullAndSelect(benchmark::State& state) {
    Terrain* terrain = Generated(int(state.range(0)));
    terrain->Controls().lod.mode = state.range(1) != 0 ? LodMode::DistanceRule : LodMode::ErrorRule;
    MainCamera().ComputeProjection(1280, 1024, 60, 1, 5000);
    const size_t poses = sizeof kPoses / sizeof kPoses[0];
    size_t frame = 0;
    // A frame: place the camera (a few matrix products), cull and select.
    for (auto _ : state) {
        PlaceCamera(kPoses[frame++ % poses]);
        terrain->Map().visibleList = nullptr;
        terrain->Cull(MainCamera().Frustum(), 0);
        benchmark::DoNotOptimize(terrain->Map().visibleList);
    }
    uint64_t visible = 0, spheres = 0;
    for (const Pose& pose : kPoses) {
        PlaceCamera(pose);
        terrain->Map().visibleList = nullptr;
        terrain->Cull(MainCamera().Frustum(), 0);
        for (const TerrainPatch* p = terrain->Map().visibleList; p; p = p->next) ++visible;
        spheres += SphereTests(*terrain, 0);
    }
    state.counters["visible"] = double(visible) / double(poses);
    state.counters["spheres"] = double(spheres) / double(poses);
    state.counters["patches"] = double(terrain->Map().PatchesPerSide()) * terrain->Map().PatchesPerSide();
}
BENCHMARK(BM_CullAndSelect)
    ->Args({1024, 0})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

void BM_BytesPerSample(benchmark::State& state) {
    const int mapSize = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(mapSize);
    for (bool compact : {true, false}) {
        ChunkLayout layout = ComputeChunkLayout(mapSize, 16, compact, 0);
        double samples = double(mapSize + 1) * (mapSize + 1);
        state.counters[compact ? "compact" : "float"] = double(layout.count) * layout.bytesPerChunk / samples;
    }
}
BENCHMARK(BM_BytesPerSample)->Arg(1024)->Arg(4096)->Iterations(1);

}  // namespace
