// The terrain object: construction, the reset / fill / build life of a map
// (loading or generating the heightmap, then the grid, quadtree, chunk
// buffers, patches, index lists and errors built from it), the sizes a map
// may have, release and the memory report.
#include "terrain/terrain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include "base/available_memory.h"
#include "app/config.h"
#include "base/timer.h"
#include "base/log.h"
#include "formats/data_files.h"
#include "formats/heightmap_raw.h"
#include "resources/material_manager.h"
#include "resources/shader_program.h"
#include "terrain/build_workers.h"
#include "terrain/build_progress.h"
#include "terrain/chunks.h"
#include "terrain/heightmap.h"
#include "terrain/map_memory.h"

Terrain* currentTerrain = nullptr;
bool drawBoundingBoxes = false;
bool drawQuadtree = false;
bool wireframeEnabled = false;

namespace {

// Patch origins are signed 16-bit grid units.
constexpr int kMaxMapSize = 32768;
// Patch vertex numbers must fit the 16-bit indices, and the index buffer is
// sized for lists up to this patch size.
constexpr int kMaxPatchSize = 128;

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int Log2(int value) {
    int log = 0;
    while ((1 << (log + 1)) <= value) ++log;
    return log;
}

int64_t Megabytes(int64_t bytes) { return (bytes + (1 << 20) - 1) >> 20; }

// Progress is reported from the start of a load or generation to its end.
struct ProgressScope {
    ProgressScope() { BuildProgress::Begin(); }
    ~ProgressScope() { BuildProgress::End(); }
};

// Reads up to `wanted` samples in blocks, reporting progress; returns how
// many whole samples the file held.
size_t ReadSamples(FILE* file, uint16_t* out, size_t wanted) {
    constexpr size_t kBlock = size_t(8) << 20;
    size_t got = 0;
    while (got < wanted) {
        BuildProgress::Advance(double(got) / wanted);
        size_t block = std::min(kBlock, wanted - got), read = fread(out + got, sizeof(uint16_t), block, file);
        got += read;
        if (read < block) break;
    }
    return got;
}

// Replaced by an empty value, not just cleared, so the memory goes back.
template <typename T>
void FreeAll(T& value) {
    value = T();
}

// Message buffers: size errors name a number, report lines one figure.
constexpr size_t kSizeErrorSize = 150;
constexpr size_t kReportLineSize = 50;

}  // namespace

Terrain::Terrain() {
    camera = &mainCamera;
    // System-memory vertex data always uses bytes; floats only in buffer
    // objects when unaligned byte attributes are not wanted.
    compactLayout = ConfigTable::Get("UseVBO") == 0 || ConfigTable::Get("UnalignedVBO") != 0;
    ready = true;
    terrainVertexProgram = ShaderProgram::Load("terrain.vsh");
    terrainFragmentProgram = MaterialManager::LoadProgram("terrain.psh");
}

Terrain::~Terrain() { Release(); }

bool Terrain::CheckSizes(int mapSize, int& newPatchSize, bool& keepOldMap) const {
    if (newPatchSize <= 1) {
        newPatchSize = 2;
        Console::Print("ERROR: PatchSize too small, corrected to 2!\n");
    }
    if (!IsPowerOfTwo(mapSize) || mapSize < 2 || mapSize > kMaxMapSize) {
        Console::Printf(kSizeErrorSize, "ERROR: Map size %d must be a power of two from 2 to 32768!\n", mapSize);
        return false;
    }
    if (!IsPowerOfTwo(newPatchSize) || newPatchSize > kMaxPatchSize || newPatchSize > mapSize) {
        Console::Printf(kSizeErrorSize,
                        "ERROR: Patch size %d must be a power of two from 2 to 128, not above the map size!\n",
                        newPatchSize);
        return false;
    }
    if (ComputeChunkLayout(mapSize, newPatchSize, compactLayout).bytesPerChunk > INT32_MAX) {
        Console::Printf(kSizeErrorSize, "ERROR: Map size %d makes vertex buffer chunks above 2 GB, lower VboChunk!\n",
                        mapSize);
        return false;
    }
    return CheckMemory(mapSize, newPatchSize, keepOldMap);
}

bool Terrain::CheckMemory(int mapSize, int newPatchSize, bool& keepOldMap) const {
    const bool bufferObjects = ConfigTable::Get("UseVBO") != 0;
    const int64_t need = EstimateMapMemory(mapSize, newPatchSize, compactLayout, bufferObjects,
                                           sizeof(TerrainPatch), camera->farDistance)
                             .Total();
    const int64_t old = HasMap() ? EstimateMapMemory(MapSize(), patchSize, compactLayout, bufferObjects,
                                                     sizeof(TerrainPatch), camera->farDistance)
                                       .Storage()
                                 : 0;
    const int64_t available = AvailableMemory();
    keepOldMap = HasMap() && need <= available;
    if (need <= available || need - available <= old) return true;
    Console::Printf(kSizeErrorSize, "ERROR: Map size %d needs about %lld MB, only %lld MB are available%s!\n",
                    mapSize, (long long)Megabytes(need), (long long)(available + old) >> 20,
                    HasMap() ? ", the old map is kept" : "");
    return false;
}

bool Terrain::Reset(int mapSize, int newPatchSize) {
    if (!ready) return false;
    bool keepOldMap = false;
    if (!CheckSizes(mapSize, newPatchSize, keepOldMap)) return false;
    glFinish();
    if (keepOldMap) {
        SetMapAside();
    } else if (HasMap()) {
        Console::Print("Not enough memory for two maps: the old map is released first.\n");
        ReleaseMapData();
    }
    ReleaseMapTextures();
    samplesPerSide = mapSize + 1;
    patchSize = newPatchSize;
    heightmap.reset(new (std::nothrow) uint16_t[size_t(samplesPerSide) * samplesPerSide]);
    if (!heightmap) {
        Console::Print(previousMap ? "ERROR: Out of memory for the heightmap, the old map is kept!\n"
                                   : "ERROR: Out of memory for the heightmap!\n");
        RestoreMapSetAside();
        return false;
    }
    return true;
}

void Terrain::SwapMap(SavedMap& saved) {
    using std::swap;
    swap(quadTree, saved.quadTree);
    swap(patches, saved.patches);
    swap(chunkBuffers, saved.chunkBuffers);
    swap(gridBuffer, saved.gridBuffer);
    swap(indexBuffer, saved.indexBuffer);
    swap(lodTable, saved.lodTable);
    swap(heightmap, saved.heightmap);
    swap(batch, saved.batch);
    swap(patchSize, saved.patchSize);
    swap(lodCount, saved.lodCount);
    swap(chunkCount, saved.chunkCount);
    swap(chunkSide, saved.chunkSide);
    swap(samplesPerSide, saved.samplesPerSide);
    swap(compactLayout, saved.compactLayout);
    visibleList = nullptr;
}

void Terrain::SetMapAside() {
    previousMap.emplace();
    previousMap->compactLayout = compactLayout;  // the new map starts from the same layout
    SwapMap(*previousMap);
}

void Terrain::RestoreMapSetAside() {
    ReleaseMapData();
    if (!previousMap) return;
    SwapMap(*previousMap);
    previousMap.reset();
}

void Terrain::Build() {
    if (!ready || !heightmap || HasMap()) return;
    bool built = false;
    // Any allocation of the build may fail; the map it belongs to is then
    // dropped as a whole.
    try {
        built = BuildMap();
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (!built) {
        // A half-built map would be drawn from missing storage: drop it.
        Console::Print(previousMap
                           ? "ERROR: Out of memory for the terrain buffers, new map discarded, the old map is kept!\n"
                           : "ERROR: Out of memory for the terrain buffers, map discarded!\n");
        RestoreMapSetAside();
        return;
    }
    previousMap.reset();
    levelsUnsettled = true;
    SetLod(fixedLod);
    Console::Print("Terrain created\n");
    PrintMemoryReport();
}

bool Terrain::BuildMap() {
    BuildProgress::Phase("filling the patches and vertex buffers");
    int n = PatchesPerSide();
    patches.resize(size_t(n) * n);
    lodCount = 2 * Log2(patchSize) + 1;

    baseMap = MaterialManager::LoadTexture(kBaseMapFile, false, GL_CLAMP_TO_EDGE);
    blendMap = MaterialManager::LoadTexture(kBlendMapFile, false, GL_CLAMP_TO_EDGE);
    detailMap = MaterialManager::LoadTexture(kDetailMapFile, true, GL_REPEAT);
    sphereTexture = MaterialManager::LoadTexture(kSphereFile, false, GL_CLAMP_TO_EDGE);
    skyCubeMap = MaterialManager::LoadTexture(kSkyFile, false, GL_CLAMP_TO_EDGE);
    normalMap = MaterialManager::LoadTexture(kWaterNormalFile, false, GL_CLAMP_TO_EDGE);
    waterFragmentProgram = MaterialManager::LoadProgram("water.psh");
    waterVertexProgram = ShaderProgram::Load("water.vsh");

    bool built = BuildGridBuffer();
    BuildQuadTree(MapSize(), patchSize);
    if (gridBuffer) gridBuffer->Unmap();
    std::vector<uint8_t*> chunkData;
    built = built && BuildChunkBuffers(chunkData);
    if (built) FillPatches(chunkData);
    for (int k = 0; k < int(chunkData.size()); ++k)
        if (chunkData[k]) chunkBuffers[k]->Unmap();
    if (built) BuildProgress::Phase("writing the index lists");
    built = built && BuildIndexLists();
    if (built) BuildProgress::Phase("measuring the level-of-detail errors");
    if (built) ComputeLodErrors();
    return built;
}

void Terrain::FillPatches(std::vector<uint8_t*>& chunkData) {
    const int n = PatchesPerSide(), vertexSide = patchSize + 1;
    const ChunkLayout layout = ComputeChunkLayout(MapSize(), patchSize, compactLayout);
    const int P = layout.patchesPerSide, chunksPerRow = n / P, width = compactLayout ? 1 : 4;
    const float m = float(patchSize - MapSize()) / 2;
    chunkSide = P * patchSize;
    std::vector<uint32_t> leaves(size_t(n) * n);
    for (int K = 0; K < n * n; ++K) {
        const int pr = K / n, pc = K % n;
        if (pc == 0) BuildProgress::Advance(0.5 * pr / n);
        const int originX = pc * patchSize, originZ = pr * patchSize;
        const float cx = originX + m, cz = originZ + m;
        leaves[K] = quadTree.FindLeaf(cx, cz);
        TerrainPatch& patch = patches[leaves[K] - quadTree.firstLeaf];
        patch.originX = int16_t(originX);
        patch.originY = 0;
        patch.originZ = int16_t(originZ);
        patch.chunk = chunkBuffers[(pr / P) * chunksPerRow + pc / P].get();
        patch.chunkOffset = ((pr % P) * P + pc % P) * vertexSide * vertexSide * width;
        patch.errors.reset(new float[lodCount]());
        patch.lod = 0;
        if (pc < n - 1) patch.neighbours[0] = &patches[quadTree.FindLeaf(cx + patchSize, cz) - quadTree.firstLeaf];
        if (pr < n - 1) patch.neighbours[1] = &patches[quadTree.FindLeaf(cx, cz + patchSize) - quadTree.firstLeaf];
        if (pc > 0) patch.neighbours[2] = &patches[quadTree.FindLeaf(cx - patchSize, cz) - quadTree.firstLeaf];
        if (pr > 0) patch.neighbours[3] = &patches[quadTree.FindLeaf(cx, cz - patchSize) - quadTree.firstLeaf];
    }
    // Patches write their own parts of the chunks: the copies run on every
    // core. The bounds then grow in row-major order, as their rounding
    // depends on the order.
    std::vector<float> bounds(2 * size_t(n) * n);
    ForEachInParallel(n * n, [&](int begin, int end) {
        for (int K = begin; K < end; ++K) {
            if ((K - begin) % 256 == 0) BuildProgress::Advance(0.5 + 0.5 * (K - begin) / (end - begin));
            const TerrainPatch& patch = patches[leaves[K] - quadTree.firstLeaf];
            const int k = (K / n / P) * chunksPerRow + K % n / P;
            WritePatchHeights(patch, chunkData[k] + patch.chunkOffset, bounds[2 * K], bounds[2 * K + 1]);
        }
    });
    for (int K = 0; K < n * n; ++K) quadTree.ExtendBounds(leaves[K], bounds[2 * K], bounds[2 * K + 1]);
    batch.counts.reserve(5 * size_t(layout.patchesPerChunk));
    batch.offsets.reserve(5 * size_t(layout.patchesPerChunk));
    batch.baseVertices.reserve(5 * size_t(layout.patchesPerChunk));
}

void Terrain::WritePatchHeights(const TerrainPatch& patch, uint8_t* out, float& low, float& high) const {
    const int vertexSide = patchSize + 1;
    low = high = heightmap[size_t(patch.originZ) * samplesPerSide + patch.originX] / kRawPerUnit;
    for (int z = 0; z < vertexSide; ++z) {
        const uint16_t* row = &heightmap[size_t(patch.originZ + z) * samplesPerSide + patch.originX];
        for (int x = 0; x < vertexSide; ++x) {
            const float h = row[x] / kRawPerUnit;
            if (compactLayout) {
                *out++ = uint8_t(h);
            } else {
                memcpy(out, &h, sizeof h);
                out += sizeof h;
            }
            low = h < low ? h : low;
            high = h > high ? h : high;
        }
    }
}

bool Terrain::BuildGridBuffer() {
    const int P = ComputeChunkLayout(MapSize(), patchSize, compactLayout).patchesPerSide;
    if (!compactLayout) {
        gridBuffer = VertexBuffer::Create(0, int(ChunkGridBytes(patchSize, P, false)));
        if (gridBuffer && !gridBuffer->isBufferObject) {
            // Floats are only worth it in buffer objects: the whole terrain
            // goes compact before any height is written.
            gridBuffer.reset();
            compactLayout = true;
        }
    }
    if (compactLayout) gridBuffer = VertexBuffer::Create(0, int(ChunkGridBytes(patchSize, P, true)));
    if (!gridBuffer || !gridBuffer->HasStorage()) return false;
    gridBuffer->Bind();
    void* out = gridBuffer->Map();
    if (!out) return false;
    WriteChunkGrid(out, patchSize, P, compactLayout);
    return true;
}

void Terrain::BuildQuadTree(int mapSize, int newPatchSize) {
    LayoutQuadTree(quadTree, mapSize, newPatchSize);
    Console::Printf(50, "Built QuadTree: Nodes: %d, Levels: %d\n", int(quadTree.nodeCount), int(quadTree.levels));
}

bool Terrain::BuildChunkBuffers(std::vector<uint8_t*>& chunkData) {
    int setting = ConfigTable::Get("VboChunk");
    if (setting != 0 && !ChunkSettingValid(setting, patchSize)) {
        Console::Printf(150, "ERROR: VboChunk %d is not a power of two of at least the patch size, using 512!\n",
                        setting);
    }
    ChunkLayout layout = ComputeChunkLayout(MapSize(), patchSize, compactLayout);
    chunkCount = layout.count;
    chunkBuffers.resize(chunkCount);
    chunkData.assign(chunkCount, nullptr);
    for (int k = 0; k < chunkCount; ++k) {
        chunkBuffers[k] = VertexBuffer::Create(0, int(layout.bytesPerChunk));
        if (!chunkBuffers[k] || !chunkBuffers[k]->HasStorage()) return false;
        chunkBuffers[k]->Bind();
        chunkData[k] = static_cast<uint8_t*>(chunkBuffers[k]->Map());
        if (!chunkData[k]) return false;
    }
    return true;
}

bool Terrain::BuildIndexLists() {
    indexBuffer = VertexBuffer::Create(1, IndexBufferSize(patchSize, lodCount));
    if (!indexBuffer || !indexBuffer->HasStorage()) return false;
    indexBuffer->Bind();
    uint16_t* out = static_cast<uint16_t*>(indexBuffer->Map());
    if (!out) return false;
    lodTable = WriteIndexLists(patchSize, lodCount, out);
    indexBuffer->Unmap();
    return true;
}

void Terrain::ComputeLodErrors() {
    // Each patch reads the heightmap and writes only its own errors: slices
    // on every core, four patches at a time.
    ForEachInParallel(int(patches.size()), [this](int begin, int end) {
        int k = begin;
        for (; k + 4 <= end; k += 4) {
            // The calling thread's slice stands for all of them.
            if ((k - begin) % 256 == 0) BuildProgress::Advance(double(k - begin) / (end - begin));
            PatchOrigin origins[4];
            float* errors[4];
            for (int lane = 0; lane < 4; ++lane) {
                origins[lane] = {patches[k + lane].originX, patches[k + lane].originZ};
                errors[lane] = patches[k + lane].errors.get();
            }
            MeasureFourPatchErrors(heightmap.get(), samplesPerSide, patchSize, origins, lodCount, errors);
        }
        for (; k < end; ++k)
            MeasurePatchErrors(heightmap.get(), samplesPerSide, patchSize, patches[k].originX, patches[k].originZ,
                               lodCount, patches[k].errors.get());
    });
}

void Terrain::LoadHeightmap(const char* fileName, int mapSize, int newPatchSize) {
    if (!ready) return;
    ProgressScope progress;
    const char* reason = nullptr;
    FILE* file = OpenHeightmapFile(fileName, reason);
    if (!file) {
        Console::Printf(300, "ERROR: Could not load heightmap %s!%s%s\n", fileName, reason ? " " : "",
                        reason ? reason : "");
        return;
    }
    if (!Reset(mapSize, newPatchSize)) {
        fclose(file);
        return;
    }
    Console::Printf(300, "Loading Terrain %s...\n", fileName);
    BuildProgress::Phase("reading the heightmap");
    size_t wanted = size_t(samplesPerSide) * samplesPerSide;
    size_t got = ReadSamples(file, heightmap.get(), wanted);
    fclose(file);
    if (got < wanted) {
        // Never leave samples as the allocation left them.
        memset(heightmap.get() + got, 0, sizeof(uint16_t) * (wanted - got));
        Console::Printf(300, "ERROR: Heightmap %s holds %zu of %zu samples, the rest set to 0!\n", fileName, got,
                        wanted);
    }
    Build();
}

void Terrain::Generate(int mapSize, int newPatchSize) {
    Console::Print("Creating Terrain...\n");
    ProgressScope progress;
    if (!Reset(mapSize, newPatchSize)) return;
    BuildProgress::Phase("generating the heightmap");
    FillDiamondSquare(heightmap.get(), mapSize, uint32_t(Timer::ReadTicks()));
    Build();
}

void Terrain::Release() {
    ReleaseMapData();
    previousMap.reset();
    ReleaseMapTextures();
}

void Terrain::ReleaseMapData() {
    gridBuffer.reset();
    indexBuffer.reset();
    heightmap.reset();
    FreeAll(patches);
    visibleList = nullptr;
    FreeAll(chunkBuffers);
    chunkCount = 0;
    FreeAll(lodTable);
    FreeAll(quadTree);
    FreeAll(batch);
}

void Terrain::ReleaseMapTextures() {
    // The sphere and normal textures stay cached: the next build gets the
    // same names back.
    for (GLuint* texture : {&baseMap, &blendMap, &detailMap, &skyCubeMap}) {
        if (*texture) MaterialManager::ReleaseTexture(*texture);
        *texture = 0;
    }
}

void Terrain::SetBaseMap(const char* fileName) {
    MaterialManager::ReleaseTexture(baseMap);
    baseMap = MaterialManager::LoadTexture(fileName, false, GL_CLAMP_TO_EDGE);
}

void Terrain::PrintMemoryReport() const {
    double n = PatchesPerSide(), w = samplesPerSide, vertices = double(patchSize + 1) * (patchSize + 1);
    // P^2 patches in each of chunkCount chunks: all n^2 patches.
    double vertexBytes = chunkCount * vertices * (n * n / chunkCount) * (compactLayout ? 1 : 4);
    double indexCells = 0;
    for (int i = 0; i < lodCount; ++i) indexCells += (patchSize * patchSize) >> (2 * i);
    double indexBytes = 12 * indexCells, heightmapBytes = 2 * w * w, patchBytes = 40 * n * n;
    double quadtreeBytes = 12.0 * quadTree.nodeCount + 16;
    const double totalBytes = vertexBytes + indexBytes + heightmapBytes + patchBytes + quadtreeBytes;
    Console::Printf(kReportLineSize, "  Vertex Buffer: %.2fkb\n", vertexBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Index Buffers: %.2fkb\n", indexBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Heightmap: %.2fkb\n", heightmapBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Patch Array: %.2fkb\n", patchBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Quadtree: %.2fkb\n", quadtreeBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Total Memory used: %.2fkb\n", totalBytes / 1024.0);
}
