// The resident map: a whole square heightmap held in memory, cut into
// patches that are the leaves of an implicit quadtree, with the vertex
// buffers, index lists and per-level errors built from it. All of its
// storage is this one record, so a map under construction can stand beside
// the one in use and take its place by a swap.
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "terrain/index_lists.h"
#include "terrain/lod.h"
#include "terrain/quadtree.h"
#include "terrain/vertex_buffer.h"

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

struct ResidentMap {
    QuadTree quadTree;
    std::vector<TerrainPatch> patches;  // patch of leaf k at k - quadTree.firstLeaf
    std::vector<std::unique_ptr<VertexBuffer>> chunkBuffers;
    std::unique_ptr<VertexBuffer> gridBuffer;
    std::unique_ptr<VertexBuffer> indexBuffer;
    std::vector<LodTable> lodTable;
    std::unique_ptr<uint16_t[]> heightmap;  // samplesPerSide rows of samplesPerSide raw heights
    RangeBatch batch;
    int32_t patchSize = 0;
    int32_t lodCount = 0;
    int32_t chunkCount = 0;
    int32_t chunkSide = 0;  // grid units along a chunk's square
    int32_t samplesPerSide = 0;
    // Heights as bytes rather than floats; a map starts from the layout of
    // the map before it.
    bool compactLayout = true;
    // This frame's visible patches, nearest first; drawing empties it.
    TerrainPatch* visibleList = nullptr;
    // Set by a build: the patches still stand at level 0.
    bool levelsUnsettled = false;
    // The distance rule's bands, remade when the step or the level count changes.
    DistanceBands distanceBands;

    bool HasMap() const { return !patches.empty(); }
    int MapSize() const { return samplesPerSide - 1; }
    int PatchesPerSide() const { return patchSize > 0 ? MapSize() / patchSize : 0; }
};

// The border mask a patch is drawn with this frame.
int PatchBorderMask(const TerrainPatch& patch);
