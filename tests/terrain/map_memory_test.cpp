// The memory guard's readers and its estimate: what a map takes, and what
// the process may still get under its limits.
#include "terrain/map_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>
#include "terrain/chunks.h"
#include "terrain/index_lists.h"
#include "terrain/vertex_buffer.h"

namespace {

TEST(MapMemoryTest, ReadsTheFieldsOfProcFilesAndCgroupLimits) {
    const std::string meminfo = "MemTotal:       24683520 kB\nMemFree:        22343336 kB\nMemAvailable:   23694464 kB\n";
    EXPECT_EQ(MeminfoBytes(meminfo, "MemAvailable:"), 23694464LL * 1024);
    EXPECT_EQ(MeminfoBytes(meminfo, "SwapFree:"), -1);
    const std::string status = "Name:\tquadscape\nVmPeak:\t  813472 kB\nVmSize:\t  765272 kB\nVmData:\t 1024 kB\n";
    EXPECT_EQ(StatusBytes(status, "VmSize:"), 765272LL * 1024);
    EXPECT_EQ(StatusBytes(status, "VmData:"), 1024LL * 1024);
    // A field name inside another line's value does not count.
    EXPECT_EQ(StatusBytes("Name:\tVmSize: 5 kB\n", "VmSize:"), -1);
    EXPECT_EQ(CgroupBytes("max\n"), INT64_MAX);
    EXPECT_EQ(CgroupBytes("9223372036854771712\n"), INT64_MAX);
    EXPECT_EQ(CgroupBytes("536870912\n"), 536870912);
    EXPECT_EQ(CgroupBytes(""), -1);
}

// What a child process finds available with a limit of extraBytes above
// what it uses (the test's own limits stay as they are).
int64_t AvailableUnderLimit(int resource, int64_t extraBytes, const char* usedField) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -2;
    pid_t child = fork();
    if (child == 0) {
        FILE* status = fopen("/proc/self/status", "r");
        std::string text(8192, '\0');
        text.resize(fread(&text[0], 1, text.size(), status));
        fclose(status);
        rlimit limit{};
        getrlimit(resource, &limit);
        limit.rlim_cur = rlim_t(StatusBytes(text, usedField) + extraBytes);
        int64_t room = setrlimit(resource, &limit) == 0 ? AvailableMemory() : -3;
        ssize_t written = write(pipeFds[1], &room, sizeof room);
        _exit(written == sizeof room ? 0 : 1);
    }
    close(pipeFds[1]);
    int64_t room = -4;
    if (read(pipeFds[0], &room, sizeof room) != sizeof room) room = -5;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return room;
}

TEST(MapMemoryTest, TheProcessLimitsBoundWhatIsAvailable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory fills the address space";
#endif
    const int64_t mb = 1 << 20;
    const int64_t unlimited = AvailableMemory();
    ASSERT_GT(unlimited, 64 * mb);
    for (auto [resource, field] : {std::pair<int, const char*>{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}}) {
        const int64_t room = AvailableUnderLimit(resource, 40 * mb, field);
        // The child used a little more after reading its own size.
        EXPECT_LE(room, 40 * mb) << field;
        EXPECT_GT(room, 30 * mb) << field;
    }
}

TEST(MapMemoryTest, EstimateCountsTheDriversCopiesAndItsWorkingMemory) {
    const int64_t patchRecord = 72;
    for (int mapSize : {1024, 8192}) {
        const MapMemory compactMemory = EstimateMapMemory(mapSize, 16, true, false, patchRecord, 5000);
        const MapMemory compactBuffers = EstimateMapMemory(mapSize, 16, true, true, patchRecord, 5000);
        const MapMemory floatBuffers = EstimateMapMemory(mapSize, 16, false, true, patchRecord, 5000);
        const int64_t n = mapSize / 16, heights = n * n * 289;
        // Heights, indices and the grid leave the viewer's memory for the
        // driver's, which holds more than one copy.
        const int64_t moved = heights + IndexBufferSize(16, 9) +
                              int64_t(ChunkGridBytes(16, ComputeChunkLayout(mapSize, 16, true).patchesPerSide, true));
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
    auto drawing = [&](float far) { return EstimateMapMemory(32768, 128, true, false, patchRecord, far).drawing; };
    EXPECT_NEAR(double(drawing(4000) - drawing(1000)), 15.0 * double(drawing(1000) - drawing(0)),
                0.001 * double(drawing(4000)));
    EXPECT_GT(drawing(1e5f), drawing(4000));
    EXPECT_EQ(drawing(1e6f), drawing(1e5f));
}

}  // namespace
