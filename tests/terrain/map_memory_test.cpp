// The memory guard's estimate of what a map takes.
#include "terrain/map_memory.h"

#include <gtest/gtest.h>

#include "terrain/chunks.h"
#include "terrain/index_lists.h"
#include "terrain/vertex_buffer.h"

namespace {

TEST(MapMemoryTest, EstimateCountsTheDriversCopiesAndItsWorkingMemory) {
    const int64_t patchRecord = 72;
    for (int mapSize : {1024, 8192}) {
        const MapMemory compactMemory = EstimateMapMemory(mapSize, 16, true, false, 0, patchRecord, 5000);
        const MapMemory compactBuffers = EstimateMapMemory(mapSize, 16, true, true, 0, patchRecord, 5000);
        const MapMemory floatBuffers = EstimateMapMemory(mapSize, 16, false, true, 0, patchRecord, 5000);
        const int64_t n = mapSize / 16, heights = n * n * 289;
        // Heights, indices and the grid leave the viewer's memory for the
        // driver's, which holds more than one copy.
        const int patchesPerChunkSide = ComputeChunkLayout(mapSize, 16, true, 0).patchesPerSide;
        const int64_t moved = heights + IndexBufferSize(16, 9) + int64_t(ChunkGridBytes(16, patchesPerChunkSide, true));
        EXPECT_EQ(compactMemory.viewer - compactBuffers.viewer, moved);
        EXPECT_GT(compactBuffers.driver - compactMemory.driver, moved);
        EXPECT_GT(floatBuffers.driver - compactMemory.driver, 4 * heights);
        // Never below the heightmap, the heights and the patch records.
        const int64_t w = mapSize + 1;
        EXPECT_GT(compactMemory.Storage(), 2 * w * w + heights + n * n * patchRecord);
        EXPECT_EQ(compactMemory.drawing, floatBuffers.drawing);
    }
    // Drawing memory grows with the cells within the far distance, up to
    // the whole map.
    auto drawing = [&](float far) { return EstimateMapMemory(32768, 128, true, false, 0, patchRecord, far).drawing; };
    EXPECT_NEAR(double(drawing(4000) - drawing(1000)), 15.0 * double(drawing(1000) - drawing(0)),
                0.001 * double(drawing(4000)));
    EXPECT_GT(drawing(1e5f), drawing(4000));
    EXPECT_EQ(drawing(1e6f), drawing(1e5f));
}

}  // namespace
