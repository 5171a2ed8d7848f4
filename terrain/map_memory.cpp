// Estimating what a map takes, the driver's part included.
#include "terrain/map_memory.h"

#include <algorithm>
#include <cmath>
#include "terrain/chunks.h"
#include "terrain/index_lists.h"
#include "terrain/lod.h"
#include "terrain/vertex_buffer.h"

namespace {

// From peak memory of the viewer over maps of 1024 to 4096 (patch 16) in
// both layouts: buffer objects cost the driver about 1.4 times their size,
// and drawing a map's first frames 20 to 35 bytes per cell on top of a
// fixed part. Rounded up.
constexpr int64_t kDriverCopies = 2;
constexpr int64_t kDrawingBytesPerCell = 32;
constexpr int64_t kDrawingFixedBytes = 96 << 20;

}  // namespace

MapMemory EstimateMapMemory(int mapSize, int patchSize, bool compactLayout, bool bufferObjects, int chunkSetting,
                            int64_t patchRecordBytes, float farDistance) {
    const int64_t w = mapSize + 1, n = mapSize / patchSize, patches = n * n;
    const int64_t vertices = int64_t(patchSize + 1) * (patchSize + 1);
    const int lodCount = LevelCount(patchSize);
    const int64_t heights = patches * vertices * (compactLayout ? 1 : 4);
    // The index lists and the grid stream of one chunk ride along with the heights.
    const int patchesPerChunkSide = ComputeChunkLayout(mapSize, patchSize, compactLayout, chunkSetting).patchesPerSide;
    const int64_t shared =
        IndexBufferSize(patchSize, lodCount) + int64_t(ChunkGridBytes(patchSize, patchesPerChunkSide, compactLayout));
    // A patch record, and its error table as the allocator hands it out.
    const int64_t patchBytes = patchRecordBytes + ((4 * lodCount + 8 + 15) & ~int64_t(15));
    const int64_t nodes = (4 * patches - 1) / 3;
    MapMemory memory;
    memory.viewer = 2 * w * w + patches * patchBytes + nodes * 12;
    if (bufferObjects)
        memory.driver = (heights + shared) * kDriverCopies;
    else
        memory.viewer += heights + shared;
    const double reach = std::fmax(0.0, double(farDistance));
    const double cellsDrawn = std::fmin(double(mapSize) * mapSize, 3.1416 * reach * reach);
    memory.drawing = int64_t(cellsDrawn) * kDrawingBytesPerCell + kDrawingFixedBytes;
    return memory;
}
