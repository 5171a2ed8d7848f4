// The terrain object and the life of its land: for the resident map the
// sizes a map may have and the memory it needs, reset / fill / build
// (loading or generating the heightmap, then the grid, quadtree, chunk
// buffers, patches, index lists and errors built from it), setting a map
// aside while its successor is built, release and the memory report; and
// the opening of streamed land. Each puts its kind of land behind the face
// the frames use.
#include "terrain/terrain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include "base/available_memory.h"
#include "base/int_math.h"
#include "base/log.h"
#include "base/timer.h"
#include "formats/config_file.h"
#include "formats/heightmap_raw.h"
#include "terrain/build_progress.h"
#include "terrain/build_workers.h"
#include "terrain/chunks.h"
#include "terrain/heightmap.h"
#include "terrain/map_memory.h"
#include "terrain/resident_land.h"

namespace {

// Patch origins are signed 16-bit grid units.
constexpr int kMaxMapSize = 32768;
// Patch vertex numbers must fit the 16-bit indices, and the index buffer is
// sized for lists up to this patch size.
constexpr int kMaxPatchSize = 128;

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

// ---- sizes and memory ------------------------------------------------------

// What the terrain asks of a new map before anything is touched.
struct MapRequest {
    int mapSize;
    int patchSize;
    float farDistance;
};

bool CheckMemory(const ResidentMap& map, const TerrainSettings& settings, const MapRequest& request, bool& keepOldMap) {
    const int64_t need =
        EstimateMapMemory(request.mapSize, request.patchSize, map.compactLayout, settings.bufferObjects,
                          settings.chunkSetting, sizeof(TerrainPatch), request.farDistance)
            .Total();
    const int64_t old = map.HasMap()
                            ? EstimateMapMemory(map.MapSize(), map.patchSize, map.compactLayout, settings.bufferObjects,
                                                settings.chunkSetting, sizeof(TerrainPatch), request.farDistance)
                                  .Storage()
                            : 0;
    const int64_t available = AvailableMemory();
    keepOldMap = map.HasMap() && need <= available;
    if (need <= available || need - available <= old) return true;
    Console::Printf(kSizeErrorSize, "ERROR: Map size %d needs about %lld MB, only %lld MB are available%s!\n",
                    request.mapSize, (long long)Megabytes(need), (long long)(available + old) >> 20,
                    map.HasMap() ? ", the old map is kept" : "");
    return false;
}

// Corrects a patch size below 2 (and says so); false, having said why, for
// sizes the structures cannot hold.
bool CheckSizes(const ResidentMap& map, const TerrainSettings& settings, MapRequest& request, bool& keepOldMap) {
    if (request.patchSize <= 1) {
        request.patchSize = 2;
        Console::Print("ERROR: PatchSize too small, corrected to 2!\n");
    }
    const int mapSize = request.mapSize, patchSize = request.patchSize;
    if (!IsPowerOfTwo(mapSize) || mapSize < 2 || mapSize > kMaxMapSize) {
        Console::Printf(kSizeErrorSize, "ERROR: Map size %d must be a power of two from 2 to 32768!\n", mapSize);
        return false;
    }
    if (!IsPowerOfTwo(patchSize) || patchSize > kMaxPatchSize || patchSize > mapSize) {
        Console::Printf(kSizeErrorSize,
                        "ERROR: Patch size %d must be a power of two from 2 to 128, not above the map size!\n",
                        patchSize);
        return false;
    }
    if (ComputeChunkLayout(mapSize, patchSize, map.compactLayout, settings.chunkSetting).bytesPerChunk > INT32_MAX) {
        Console::Printf(kSizeErrorSize, "ERROR: Map size %d makes vertex buffer chunks above 2 GB, lower VboChunk!\n",
                        mapSize);
        return false;
    }
    return CheckMemory(map, settings, request, keepOldMap);
}

// Frees the map's storage; its sizes and layout stay.
void ReleaseStorage(ResidentMap& map) {
    map.gridBuffer.reset();
    map.indexBuffer.reset();
    map.heightmap.reset();
    FreeAll(map.patches);
    map.visibleList = nullptr;
    FreeAll(map.chunkBuffers);
    map.chunkCount = 0;
    FreeAll(map.lodTable);
    FreeAll(map.quadTree);
    FreeAll(map.batch);
}

// ---- the build steps ---------------------------------------------------------

bool BuildGridBuffer(ResidentMap& map, const TerrainSettings& settings) {
    const int patchSize = map.patchSize;
    const int patchesPerChunkSide =
        ComputeChunkLayout(map.MapSize(), patchSize, map.compactLayout, settings.chunkSetting).patchesPerSide;
    if (!map.compactLayout) {
        map.gridBuffer =
            VertexBuffer::Create(0, int(ChunkGridBytes(patchSize, patchesPerChunkSide, false)), settings.bufferObjects);
        if (map.gridBuffer && !map.gridBuffer->isBufferObject) {
            // Floats are only worth it in buffer objects: the whole terrain
            // goes compact before any height is written.
            map.gridBuffer.reset();
            map.compactLayout = true;
        }
    }
    if (map.compactLayout)
        map.gridBuffer =
            VertexBuffer::Create(0, int(ChunkGridBytes(patchSize, patchesPerChunkSide, true)), settings.bufferObjects);
    if (!map.gridBuffer || !map.gridBuffer->HasStorage()) return false;
    map.gridBuffer->Bind();
    void* out = map.gridBuffer->Map();
    if (!out) return false;
    WriteChunkGrid(out, patchSize, patchesPerChunkSide, map.compactLayout);
    return true;
}

void BuildQuadTree(ResidentMap& map) {
    LayoutQuadTree(map.quadTree, map.MapSize(), map.patchSize);
    Console::Printf(50, "Built QuadTree: Nodes: %d, Levels: %d\n", int(map.quadTree.nodeCount),
                    int(map.quadTree.levels));
}

// chunkData: the write pointer of every chunk buffer.
bool BuildChunkBuffers(ResidentMap& map, const TerrainSettings& settings, std::vector<uint8_t*>& chunkData) {
    const int setting = settings.chunkSetting;
    if (setting != 0 && !ChunkSettingValid(setting, map.patchSize)) {
        Console::Printf(150, "ERROR: VboChunk %d is not a power of two of at least the patch size, using %d!\n",
                        setting, kDefaultChunkSide);
    }
    const ChunkLayout layout = ComputeChunkLayout(map.MapSize(), map.patchSize, map.compactLayout, setting);
    map.chunkCount = layout.count;
    map.chunkBuffers.resize(map.chunkCount);
    chunkData.assign(map.chunkCount, nullptr);
    for (int chunk = 0; chunk < map.chunkCount; ++chunk) {
        std::unique_ptr<VertexBuffer>& buffer = map.chunkBuffers[chunk];
        buffer = VertexBuffer::Create(0, int(layout.bytesPerChunk), settings.bufferObjects);
        if (!buffer || !buffer->HasStorage()) return false;
        buffer->Bind();
        chunkData[chunk] = static_cast<uint8_t*>(buffer->Map());
        if (!chunkData[chunk]) return false;
    }
    return true;
}

// One patch's heights in the layout, and their lowest and highest value.
void WritePatchHeights(const ResidentMap& map, const TerrainPatch& patch, uint8_t* out, float& low, float& high) {
    const int vertexSide = map.patchSize + 1, rowLength = map.samplesPerSide;
    const uint16_t* heightmap = map.heightmap.get();
    low = high = heightmap[size_t(patch.originZ) * rowLength + patch.originX] / kRawPerUnit;
    for (int z = 0; z < vertexSide; ++z) {
        const uint16_t* row = &heightmap[size_t(patch.originZ + z) * rowLength + patch.originX];
        for (int x = 0; x < vertexSide; ++x) {
            const float h = row[x] / kRawPerUnit;
            if (map.compactLayout) {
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

TerrainPatch& PatchAt(ResidentMap& map, float x, float z) {
    return map.patches[map.quadTree.FindLeaf(x, z) - map.quadTree.firstLeaf];
}

// Places every patch (origin, chunk, neighbours) and writes its heights
// into the chunks; patchLeaves receives each patch's leaf, by patch number.
void PlacePatches(ResidentMap& map, int patchesPerChunkSide, std::vector<uint32_t>& patchLeaves) {
    const int patchSize = map.patchSize, patchesPerSide = map.PatchesPerSide(), vertexSide = patchSize + 1;
    const int chunksPerRow = patchesPerSide / patchesPerChunkSide, bytesPerHeight = map.compactLayout ? 1 : 4;
    // From a patch's lowest sample to its centre in centred coordinates.
    const float toCentre = float(patchSize - map.MapSize()) / 2;
    for (int patchNumber = 0; patchNumber < patchesPerSide * patchesPerSide; ++patchNumber) {
        const int row = patchNumber / patchesPerSide, column = patchNumber % patchesPerSide;
        if (column == 0) BuildProgress::Advance(0.5 * row / patchesPerSide);
        const int originX = column * patchSize, originZ = row * patchSize;
        const float cx = originX + toCentre, cz = originZ + toCentre;
        patchLeaves[patchNumber] = map.quadTree.FindLeaf(cx, cz);
        TerrainPatch& patch = map.patches[patchLeaves[patchNumber] - map.quadTree.firstLeaf];
        patch.originX = int16_t(originX);
        patch.originY = 0;
        patch.originZ = int16_t(originZ);
        const int chunk = (row / patchesPerChunkSide) * chunksPerRow + column / patchesPerChunkSide;
        const int inChunk = (row % patchesPerChunkSide) * patchesPerChunkSide + column % patchesPerChunkSide;
        patch.chunk = map.chunkBuffers[chunk].get();
        patch.chunkOffset = inChunk * vertexSide * vertexSide * bytesPerHeight;
        patch.errors.reset(new float[map.lodCount]());
        patch.lod = 0;
        if (column < patchesPerSide - 1) patch.neighbours[0] = &PatchAt(map, cx + patchSize, cz);
        if (row < patchesPerSide - 1) patch.neighbours[1] = &PatchAt(map, cx, cz + patchSize);
        if (column > 0) patch.neighbours[2] = &PatchAt(map, cx - patchSize, cz);
        if (row > 0) patch.neighbours[3] = &PatchAt(map, cx, cz - patchSize);
    }
}

// chunkData: the write pointer of every chunk buffer.
void FillPatches(ResidentMap& map, const TerrainSettings& settings, std::vector<uint8_t*>& chunkData) {
    const int patchesPerSide = map.PatchesPerSide(), patchCount = patchesPerSide * patchesPerSide;
    const ChunkLayout layout =
        ComputeChunkLayout(map.MapSize(), map.patchSize, map.compactLayout, settings.chunkSetting);
    const int patchesPerChunkSide = layout.patchesPerSide, chunksPerRow = patchesPerSide / patchesPerChunkSide;
    map.chunkSide = patchesPerChunkSide * map.patchSize;
    std::vector<uint32_t> leaves(patchCount);
    PlacePatches(map, patchesPerChunkSide, leaves);
    // Patches write their own parts of the chunks: the copies run on every
    // core. The bounds then grow in row-major order, as their rounding
    // depends on the order.
    std::vector<float> bounds(2 * size_t(patchCount));
    ForEachInParallel(patchCount, [&](int begin, int end) {
        for (int patchNumber = begin; patchNumber < end; ++patchNumber) {
            if ((patchNumber - begin) % 256 == 0)
                BuildProgress::Advance(0.5 + 0.5 * (patchNumber - begin) / (end - begin));
            const TerrainPatch& patch = map.patches[leaves[patchNumber] - map.quadTree.firstLeaf];
            const int row = patchNumber / patchesPerSide, column = patchNumber % patchesPerSide;
            const int chunk = (row / patchesPerChunkSide) * chunksPerRow + column / patchesPerChunkSide;
            WritePatchHeights(map, patch, chunkData[chunk] + patch.chunkOffset, bounds[2 * patchNumber],
                              bounds[2 * patchNumber + 1]);
        }
    });
    for (int patchNumber = 0; patchNumber < patchCount; ++patchNumber)
        map.quadTree.ExtendBounds(leaves[patchNumber], bounds[2 * patchNumber], bounds[2 * patchNumber + 1]);
    map.batch.counts.reserve(5 * size_t(layout.patchesPerChunk));
    map.batch.offsets.reserve(5 * size_t(layout.patchesPerChunk));
    map.batch.baseVertices.reserve(5 * size_t(layout.patchesPerChunk));
}

bool BuildIndexLists(ResidentMap& map, const TerrainSettings& settings) {
    map.indexBuffer = VertexBuffer::Create(1, IndexBufferSize(map.patchSize, map.lodCount), settings.bufferObjects);
    if (!map.indexBuffer || !map.indexBuffer->HasStorage()) return false;
    map.indexBuffer->Bind();
    uint16_t* out = static_cast<uint16_t*>(map.indexBuffer->Map());
    if (!out) return false;
    map.lodTable = WriteIndexLists(map.patchSize, map.lodCount, out);
    map.indexBuffer->Unmap();
    return true;
}

void ComputeLodErrors(ResidentMap& map) {
    std::vector<PatchOrigin> origins;
    std::vector<float*> errors;
    origins.reserve(map.patches.size());
    errors.reserve(map.patches.size());
    for (TerrainPatch& patch : map.patches) {
        origins.push_back({patch.originX, patch.originZ});
        errors.push_back(patch.errors.get());
    }
    MeasureManyPatchErrors(map.heightmap.get(), map.samplesPerSide, map.patchSize, map.lodCount, origins, errors);
}

// Every structure of the map from its filled heightmap; false when an
// allocation or a buffer failed.
bool BuildMap(ResidentMap& map, TerrainLook& look, const TerrainSettings& settings) {
    BuildProgress::Phase("filling the patches and vertex buffers");
    const int patchesPerSide = map.PatchesPerSide();
    map.patches.resize(size_t(patchesPerSide) * patchesPerSide);
    map.lodCount = LevelCount(map.patchSize);
    LoadMapLook(look);

    bool built = BuildGridBuffer(map, settings);
    BuildQuadTree(map);
    if (map.gridBuffer) map.gridBuffer->Unmap();
    std::vector<uint8_t*> chunkData;
    built = built && BuildChunkBuffers(map, settings, chunkData);
    if (built) FillPatches(map, settings, chunkData);
    for (int chunk = 0; chunk < int(chunkData.size()); ++chunk)
        if (chunkData[chunk]) map.chunkBuffers[chunk]->Unmap();
    if (built) BuildProgress::Phase("writing the index lists");
    built = built && BuildIndexLists(map, settings);
    if (built) BuildProgress::Phase("measuring the level-of-detail errors");
    if (built) ComputeLodErrors(map);
    return built;
}

void PrintMemoryReport(const ResidentMap& map) {
    const int patchSize = map.patchSize;
    double n = map.PatchesPerSide(), w = map.samplesPerSide, vertices = double(patchSize + 1) * (patchSize + 1);
    // P^2 patches in each of chunkCount chunks: all n^2 patches.
    double vertexBytes = map.chunkCount * vertices * (n * n / map.chunkCount) * (map.compactLayout ? 1 : 4);
    double indexCells = 0;
    for (int i = 0; i < map.lodCount; ++i) indexCells += (patchSize * patchSize) >> (2 * i);
    double indexBytes = 12 * indexCells, heightmapBytes = 2 * w * w, patchBytes = 40 * n * n;
    double quadtreeBytes = 12.0 * map.quadTree.nodeCount + 16;
    const double totalBytes = vertexBytes + indexBytes + heightmapBytes + patchBytes + quadtreeBytes;
    Console::Printf(kReportLineSize, "  Vertex Buffer: %.2fkb\n", vertexBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Index Buffers: %.2fkb\n", indexBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Heightmap: %.2fkb\n", heightmapBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Patch Array: %.2fkb\n", patchBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Quadtree: %.2fkb\n", quadtreeBytes / 1024.0);
    Console::Printf(kReportLineSize, "  Total Memory used: %.2fkb\n", totalBytes / 1024.0);
}

}  // namespace

Terrain::Terrain(const TerrainSettings& settings) : settings_(settings) {
    // System-memory vertex data always uses bytes; floats only in buffer
    // objects when unaligned byte attributes are not wanted.
    map_.compactLayout = !settings.bufferObjects || settings.unalignedBufferObjects;
    LoadLandPrograms(look_);
}

Terrain::~Terrain() { Release(); }

bool Terrain::Reset(int mapSize, int patchSize, float farDistance) {
    MapRequest request{mapSize, patchSize, farDistance};
    bool keepOldMap = false;
    if (!CheckSizes(map_, settings_, request, keepOldMap)) return false;
    // No frame draws the land until the new map is built or the old one is back.
    land_.reset();
    glFinish();
    if (keepOldMap) {
        SetMapAside();
    } else if (HasMap()) {
        Console::Print("Not enough memory for two maps: the old map is released first.\n");
        ReleaseStorage(map_);
    }
    ReleaseMapTextures(look_);
    map_.samplesPerSide = mapSize + 1;
    map_.patchSize = request.patchSize;
    map_.heightmap.reset(new (std::nothrow) uint16_t[size_t(map_.samplesPerSide) * map_.samplesPerSide]);
    if (!map_.heightmap) {
        Console::Print(previousMap_ ? "ERROR: Out of memory for the heightmap, the old map is kept!\n"
                                    : "ERROR: Out of memory for the heightmap!\n");
        RestoreMapSetAside();
        return false;
    }
    return true;
}

void Terrain::SetMapAside() {
    previousMap_.emplace();
    previousMap_->compactLayout = map_.compactLayout;  // the new map starts from the same layout
    std::swap(map_, *previousMap_);
    map_.visibleList = nullptr;
}

void Terrain::RestoreMapSetAside() {
    ReleaseStorage(map_);
    if (!previousMap_) return;
    std::swap(map_, *previousMap_);
    map_.visibleList = nullptr;
    previousMap_.reset();
    ShowResidentMap();
}

void Terrain::ShowResidentMap() { land_ = std::make_unique<ResidentLand>(map_, settings_.wireframeAsLines); }

void Terrain::Build() {
    if (!map_.heightmap || HasMap()) return;
    bool built = false;
    // Any allocation of the build may fail; the map it belongs to is then
    // dropped as a whole.
    try {
        built = BuildMap(map_, look_, settings_);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (!built) {
        // A half-built map would be drawn from missing storage: drop it.
        Console::Print(previousMap_
                           ? "ERROR: Out of memory for the terrain buffers, new map discarded, the old map is kept!\n"
                           : "ERROR: Out of memory for the terrain buffers, map discarded!\n");
        RestoreMapSetAside();
        return;
    }
    previousMap_.reset();
    map_.levelsUnsettled = true;
    ShowResidentMap();
    SetLod(controls_.lod.fixedLod);
    Console::Print("Terrain created\n");
    PrintMemoryReport(map_);
}

void Terrain::LoadHeightmap(const char* fileName, int mapSize, int patchSize, float farDistance) {
    ProgressScope progress;
    const char* reason = nullptr;
    FILE* file = OpenHeightmapFile(fileName, reason);
    if (!file) {
        Console::Printf(300, "ERROR: Could not load heightmap %s!%s%s\n", fileName, reason ? " " : "",
                        reason ? reason : "");
        return;
    }
    if (!Reset(mapSize, patchSize, farDistance)) {
        fclose(file);
        return;
    }
    Console::Printf(300, "Loading Terrain %s...\n", fileName);
    BuildProgress::Phase("reading the heightmap");
    size_t wanted = size_t(map_.samplesPerSide) * map_.samplesPerSide;
    size_t got = ReadSamples(file, map_.heightmap.get(), wanted);
    fclose(file);
    if (got < wanted) {
        // Never leave samples as the allocation left them.
        memset(map_.heightmap.get() + got, 0, sizeof(uint16_t) * (wanted - got));
        Console::Printf(300, "ERROR: Heightmap %s holds %zu of %zu samples, the rest set to 0!\n", fileName, got,
                        wanted);
    }
    Build();
}

void Terrain::Generate(int mapSize, int patchSize, float farDistance) {
    Console::Print("Creating Terrain...\n");
    ProgressScope progress;
    if (!Reset(mapSize, patchSize, farDistance)) return;
    BuildProgress::Phase("generating the heightmap");
    FillDiamondSquare(map_.heightmap.get(), mapSize, uint32_t(Timer::ReadTicks()));
    Build();
}

const StreamedLand* Terrain::OpenLand(const LandOptions& options) {
    // Opening is quick unless the raster's overviews are built first: that
    // one-time build gets the progress screen of a long map build.
    ProgressScope progress;
    BuildProgress::Phase("opening the land");
    std::string error;
    std::unique_ptr<StreamedLand> land = StreamedLand::Open(options, BuildProgress::Advance, error);
    if (!land) {
        Console::PrintfLine(400, "ERROR: Could not open land %s: %s\n", options.path.c_str(), error.c_str());
        return nullptr;
    }
    if (!land->Source().droppedImage.empty())
        Console::PrintfLine(400, "ERROR: Could not drape image %s (the land opens without it): %s\n",
                            options.imagePath.c_str(), land->Source().droppedImage.c_str());
    Release();
    const StreamedLand* opened = land.get();
    land_ = std::move(land);
    LoadStreamedLandPrograms(look_);
    LoadMapLook(look_);
    const LandLayout& layout = opened->Layout();
    Console::PrintfLine(400, "Streaming land %s: %d x %d samples, %.6g x %.6g m apart, %d levels\n",
                        options.path.c_str(), layout.width, layout.height, layout.spacingX, layout.spacingZ,
                        layout.levels);
    return opened;
}

void Terrain::Release() {
    land_.reset();
    ReleaseStorage(map_);
    previousMap_.reset();
    ReleaseMapTextures(look_);
}

void Terrain::SetBaseMap(const char* fileName) { ::SetBaseMap(look_, fileName); }
