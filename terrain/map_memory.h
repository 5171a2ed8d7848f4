// How much memory a map will take, the driver's copy of every buffer and
// its working memory to draw included: the guard compares it with
// AvailableMemory before anything is touched.
#pragma once
#include <cstdint>

struct MapMemory {
    int64_t viewer = 0;   // heightmap, patches, errors, quadtree, system-memory buffers
    int64_t driver = 0;   // the driver's copies of the buffer objects
    int64_t drawing = 0;  // the driver's working memory to draw the first frames
    // What releasing the map gives back (drawing memory serves any map).
    int64_t Storage() const { return viewer + driver; }
    int64_t Total() const { return viewer + driver + drawing; }
};

// Over-estimates from measurements with the software rasterizer: the first
// frames draw every visible patch at its finest level, and the driver's
// working memory grows with the cells drawn (those within the far distance).
MapMemory EstimateMapMemory(int mapSize, int patchSize, bool compactLayout, bool bufferObjects, int chunkSetting,
                            int64_t patchRecordBytes, float farDistance);
