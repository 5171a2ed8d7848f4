// Estimating a map's memory, and reading what the process may still get.
#include "terrain/map_memory.h"

#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "terrain/chunks.h"
#include "terrain/index_lists.h"
#include "terrain/vertex_buffer.h"

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "r");
    if (!file) return text;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0 && text.size() < 65536) text.append(block, got);
    fclose(file);
    return text;
}

// The number after "field" on its line, times the unit that follows ("kB").
int64_t FieldBytes(const std::string& text, const char* field) {
    size_t at = 0;
    const size_t length = strlen(field);
    while ((at = text.find(field, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            const char* value = text.c_str() + at + length;
            char* end = nullptr;
            long long number = strtoll(value, &end, 10);
            if (end == value) return -1;
            while (*end == ' ' || *end == '\t') ++end;
            return strncmp(end, "kB", 2) == 0 ? number * 1024 : number;
        }
        at += length;
    }
    return -1;
}

// Room left under a resource limit for a process that already uses `used`.
int64_t RoomUnderLimit(int resource, int64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || used < 0) return INT64_MAX;
    return std::max<int64_t>(0, int64_t(limit.rlim_cur) - used);
}

// Room left in the process's memory cgroup (version 2, then version 1).
int64_t RoomInCgroup() {
    const std::string groups = ReadSmallFile("/proc/self/cgroup");
    const char* const layouts[][3] = {
        {"0::", "/sys/fs/cgroup", "memory.max memory.current"},
        {":memory:", "/sys/fs/cgroup/memory", "memory.limit_in_bytes memory.usage_in_bytes"},
    };
    for (const auto& layout : layouts) {
        size_t at = groups.find(layout[0]);
        if (at == std::string::npos || (at > 0 && groups[at - 1] != '\n' && layout[0][0] == '0')) continue;
        at += strlen(layout[0]);
        std::string path = groups.substr(at, groups.find('\n', at) - at);
        std::string files = layout[2], limitFile = files.substr(0, files.find(' ')),
                    usageFile = files.substr(files.find(' ') + 1);
        // Inside a container the group's own folder is often the root.
        for (const std::string& folder : {layout[1] + path, std::string(layout[1])}) {
            std::string limitText = ReadSmallFile(folder + "/" + limitFile);
            if (limitText.empty()) continue;
            int64_t limit = CgroupBytes(limitText), usage = CgroupBytes(ReadSmallFile(folder + "/" + usageFile));
            if (limit == INT64_MAX || usage < 0) return INT64_MAX;
            return std::max<int64_t>(0, limit - usage);
        }
    }
    return INT64_MAX;
}

// From peak memory of the viewer over maps of 1024 to 4096 (patch 16) in
// both layouts: buffer objects cost the driver about 1.4 times their size,
// and drawing a map's first frames 20 to 35 bytes per cell on top of a
// fixed part. Rounded up.
constexpr int64_t kDriverCopies = 2;
constexpr int64_t kDrawingBytesPerCell = 32;
constexpr int64_t kDrawingFixedBytes = 96 << 20;

int Log2(int value) {
    int log = 0;
    while ((1 << (log + 1)) <= value) ++log;
    return log;
}

}  // namespace

int64_t MeminfoBytes(const std::string& meminfo, const char* field) { return FieldBytes(meminfo, field); }
int64_t StatusBytes(const std::string& status, const char* field) { return FieldBytes(status, field); }

int64_t CgroupBytes(const std::string& text) {
    if (text.compare(0, 3, "max") == 0) return INT64_MAX;
    char* end = nullptr;
    long long value = strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return -1;
    // Version 1 writes "no limit" as the largest page-aligned number.
    return value >= (INT64_MAX & ~int64_t(0xfffff)) ? INT64_MAX : value;
}

int64_t AvailableMemory() {
    const std::string status = ReadSmallFile("/proc/self/status");
    int64_t room = MeminfoBytes(ReadSmallFile("/proc/meminfo"), "MemAvailable:");
    if (room < 0) room = INT64_MAX;
    room = std::min(room, RoomUnderLimit(RLIMIT_AS, StatusBytes(status, "VmSize:")));
    room = std::min(room, RoomUnderLimit(RLIMIT_DATA, StatusBytes(status, "VmData:")));
    return std::min(room, RoomInCgroup());
}

MapMemory EstimateMapMemory(int mapSize, int patchSize, bool compactLayout, bool bufferObjects,
                            int64_t patchRecordBytes, float farDistance) {
    const int64_t w = mapSize + 1, n = mapSize / patchSize, patches = n * n;
    const int64_t vertices = int64_t(patchSize + 1) * (patchSize + 1);
    const int lodCount = 2 * Log2(patchSize) + 1;
    const int64_t heights = patches * vertices * (compactLayout ? 1 : 4);
    // The index lists and the grid stream of one chunk ride along with the heights.
    const int64_t shared = IndexBufferSize(patchSize, lodCount) +
                           int64_t(ChunkGridBytes(patchSize, ComputeChunkLayout(mapSize, patchSize, compactLayout)
                                                                 .patchesPerSide, compactLayout));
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
