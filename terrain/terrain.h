// The terrain: a square 16-bit heightmap cut into patches held in an
// implicit quadtree, with per-patch level of detail, crack-free stitching,
// vertex buffers and the textures and programs that draw it.
//
// The members listed here are the terrain's face to the shell and the
// console commands; the terrain's own files add the rest.
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "app/camera.h"
#include "terrain/index_lists.h"
#include "terrain/lod.h"
#include "terrain/quadtree.h"
#include "terrain/vertex_buffer.h"

// Debug switches flipped by console commands and read by the drawing.
extern bool drawBoundingBoxes;
extern bool drawQuadtree;
extern bool wireframeEnabled;

struct TerrainPatch {
    TerrainPatch* next = nullptr;
    TerrainPatch* neighbours[4] = {};  // +x, +z, -x, -z
    VertexBuffer* chunk = nullptr;
    std::unique_ptr<float[]> errors;
    int32_t chunkOffset = 0;
    int16_t originX = 0, originY = 0, originZ = 0;
    uint8_t lod = 0;
};

// Index ranges of the visible patches of one chunk, drawn with one call.
// Room for every range of a full chunk is made by the build.
struct RangeBatch {
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    std::vector<GLint> baseVertices;
};

// A map's storage, kept aside while a new map is built beside it.
struct SavedMap {
    QuadTree quadTree;
    std::vector<TerrainPatch> patches;
    std::vector<std::unique_ptr<VertexBuffer>> chunkBuffers;
    std::unique_ptr<VertexBuffer> gridBuffer;
    std::unique_ptr<VertexBuffer> indexBuffer;
    std::vector<LodTable> lodTable;
    std::unique_ptr<uint16_t[]> heightmap;
    RangeBatch batch;
    int32_t patchSize = 0, lodCount = 0, chunkCount = 0, chunkSide = 0, samplesPerSide = 0;
    bool compactLayout = true;
};

class Terrain {
public:
    Terrain();
    ~Terrain();

    // Life of a map. Reset refuses sizes the structures or the memory cannot
    // hold (one "ERROR: ..." line, the current map untouched) and then
    // returns false. Otherwise the current map is set aside, or released
    // first when two maps would not fit, until Build completes the new one;
    // a build that fails brings the set-aside map back.
    bool Reset(int mapSize, int patchSize);
    void Build();
    void Release();
    void LoadHeightmap(const char* fileName, int mapSize, int patchSize);
    void Generate(int mapSize, int patchSize);
    void SetBaseMap(const char* fileName);

    // Per frame: culling and level selection. The visible list runs from
    // the nearest patch to the farthest, so the land is drawn front to back.
    void CullNode(uint32_t node);
    void AddVisiblePatch(TerrainPatch* patch);
    void SelectLod(TerrainPatch* patch);
    // Every patch to the level the error rule settles on from where the
    // camera is; the first culling after a build does it.
    void SettleLevels();
    void SetLod(int level);
    void SetThreshold(float value);

    // Drawing and queries
    int Render();
    int DrawQuadTree();
    float HeightAt(float x, float z, int radius) const;

    // Steps of Build; each false return has printed why.
    bool CheckSizes(int mapSize, int& patchSize, bool& keepOldMap) const;
    bool CheckMemory(int mapSize, int patchSize, bool& keepOldMap) const;
    bool BuildMap();
    // Trades the map's storage with a saved one.
    void SwapMap(SavedMap& saved);
    void SetMapAside();
    void RestoreMapSetAside();
    void ReleaseMapData();
    void ReleaseMapTextures();
    bool BuildGridBuffer();
    void BuildQuadTree(int mapSize, int patchSize);
    bool BuildChunkBuffers(std::vector<uint8_t*>& chunkData);
    // chunkData: the write pointer of every chunk buffer.
    void FillPatches(std::vector<uint8_t*>& chunkData);
    // One patch's heights in the layout, and their lowest and highest value.
    void WritePatchHeights(const TerrainPatch& patch, uint8_t* out, float& low, float& high) const;
    bool BuildIndexLists();
    void ComputeLodErrors();
    void PrintMemoryReport() const;

    bool HasMap() const { return !patches.empty(); }
    int MapSize() const { return samplesPerSide - 1; }
    int PatchesPerSide() const { return patchSize > 0 ? MapSize() / patchSize : 0; }

    Camera* camera = nullptr;
    QuadTree quadTree;
    std::vector<TerrainPatch> patches;
    TerrainPatch* visibleList = nullptr;
    GLuint terrainVertexProgram = 0, terrainFragmentProgram = 0;
    GLuint waterFragmentProgram = 0, waterVertexProgram = 0;
    GLuint baseMap = 0, blendMap = 0, sphereTexture = 0, detailMap = 0, normalMap = 0, skyCubeMap = 0;
    float lodThreshold = 0.45f;
    std::vector<std::unique_ptr<VertexBuffer>> chunkBuffers;
    std::unique_ptr<VertexBuffer> gridBuffer;
    std::unique_ptr<VertexBuffer> indexBuffer;
    std::vector<LodTable> lodTable;
    int32_t patchSize = 0;
    int32_t lodCount = 0;
    int32_t chunkCount = 0;
    int32_t chunkSide = 0;  // grid units along a chunk's square
    int32_t fixedLod = 0;
    bool ready = false;
    bool compactLayout = true;
    int32_t samplesPerSide = 0;
    bool drawWater = true;
    bool dynamicLod = true;
    bool distanceLod = false;
    float lodStep = 25.0f;
    std::unique_ptr<uint16_t[]> heightmap;

    // The map replaced by the build under way, until it completes.
    std::optional<SavedMap> previousMap;

    // The distance rule's bands, remade when lodStep or the level count
    // changes.
    DistanceBands distanceBands;
    // Set by a build: the patches still stand at level 0.
    bool levelsUnsettled = false;
    // Each patch with its own origin, attribute pointer and one draw per
    // range, as drivers without base-vertex draws need (and the flight
    // benchmark's baseline); otherwise one draw per chunk.
    bool drawPatchByPatch = false;
    RangeBatch batch;
};

// The border mask a patch is drawn with this frame.
int PatchBorderMask(const TerrainPatch& patch);

extern Terrain* currentTerrain;
