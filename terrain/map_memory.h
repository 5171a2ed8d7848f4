// How much memory a map will take and how much the process can still get.
// A map is refused before anything is touched when it would not fit: a
// failure halfway would cost the map the user has, and the driver, which
// keeps its own copy of every buffer, does not report running out but ends
// the process.
#pragma once
#include <cstdint>
#include <string>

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
MapMemory EstimateMapMemory(int mapSize, int patchSize, bool compactLayout, bool bufferObjects,
                            int64_t patchRecordBytes, float farDistance);

// Bytes the process can still allocate: the least of the system's available
// memory, the room left under the address-space and data limits and under a
// memory cgroup's limit. INT64_MAX when nothing can be read.
int64_t AvailableMemory();

// The readers behind AvailableMemory, over the text of /proc/meminfo,
// /proc/self/status and a cgroup file; -1 when the field is missing.
int64_t MeminfoBytes(const std::string& meminfo, const char* field);
int64_t StatusBytes(const std::string& status, const char* field);
// A cgroup limit file: "max" (no limit) gives INT64_MAX.
int64_t CgroupBytes(const std::string& text);
