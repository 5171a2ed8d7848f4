// Replacing a map: the new one is built beside the old and takes its place
// only when complete; a map refused for its size or memory, or a build that
// runs out of memory, leaves the old map as it was, and the console says
// which happened.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include "base/available_memory.h"
#include "terrain/map_memory.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

RawHeight Slope() {
    return [](int c, int r) { return uint16_t(c * 40 + r * 25); };
}

int64_t OwnBytes(const char* field) {
    FILE* file = fopen("/proc/self/status", "r");
    std::string text(8192, '\0');
    text.resize(file ? fread(&text[0], 1, text.size(), file) : 0);
    if (file) fclose(file);
    return StatusBytes(text, field);
}

// Lowers the address-space limit to `room` bytes above what the process
// uses, and restores it when it goes out of scope.
class AddressSpaceRoom {
public:
    explicit AddressSpaceRoom(int64_t room) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(OwnBytes("VmSize:") + room);
        applied_ = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceRoom() { setrlimit(RLIMIT_AS, &saved_); }
    bool Applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

MapMemory Estimate(const Terrain& t, int mapSize, int patchSize) {
    return EstimateMapMemory(mapSize, patchSize, t.Map().compactLayout, t.Settings().bufferObjects,
                             t.Settings().chunkSetting, sizeof(TerrainPatch), MainCamera().farDistance);
}

// A budget of `room` bytes above what the process holds, for as long as it
// is in scope.
class ResidentRoom {
public:
    explicit ResidentRoom(int64_t room) { SetMemoryBudget(ResidentMemory() + room); }
    ~ResidentRoom() { SetMemoryBudget(0); }
};

TEST_F(TerrainTest, ANewMapIsBuiltBesideTheOldOneAndReplacesIt) {
    Terrain& t = BuildFrom(64, 16, Slope());
    ResetConsoleLog();
    t.Generate(128, 8, Far());
    EXPECT_TRUE(t.HasMap());
    EXPECT_EQ(t.Map().samplesPerSide, 129);
    EXPECT_FALSE(t.HasMapSetAside());
    EXPECT_EQ(ConsoleLog().find("the old map is released first"), std::string::npos) << ConsoleLog();
    EXPECT_NE(ConsoleLog().find("Terrain created\n"), std::string::npos);
}

TEST_F(TerrainTest, AMapBeyondTheMemoryLeftIsRefusedBeforeTheOldOneIsTouched) {
    Terrain& t = BuildFrom(64, 16, Slope());
    const TerrainPatch* patches = t.Map().patches.data();
    const uint16_t* heightmap = t.Map().heightmap.get();
    {
        ResidentRoom room(Estimate(t, 1024, 16).Total() / 2);
        for (bool generate : {true, false}) {
            ResetConsoleLog();
            if (generate)
                t.Generate(1024, 16, Far());
            else
                t.LoadHeightmap("map.raw", 1024, 16, Far());  // refused before the file is read
            EXPECT_NE(ConsoleLog().find("ERROR: Map size 1024 needs about "), std::string::npos) << ConsoleLog();
            EXPECT_NE(ConsoleLog().find(", the old map is kept!\n"), std::string::npos) << ConsoleLog();
            EXPECT_EQ(ConsoleLog().find("Loading Terrain"), std::string::npos);
        }
    }
    EXPECT_EQ(t.Map().patches.data(), patches);
    EXPECT_EQ(t.Map().heightmap.get(), heightmap);
    EXPECT_EQ(t.Map().samplesPerSide, 65);
}

TEST_F(TerrainTest, WhenTwoMapsDoNotFitTheOldOneIsReleasedFirstAndSaidSo) {
    Terrain& t = BuildFrom(1024, 16, Slope());
    {
        // Room for the new map only once the old one's storage is given back.
        const MapMemory map = Estimate(t, 1024, 16);
        ResidentRoom room(map.Total() - map.Storage() / 2);
        ResetConsoleLog();
        t.Generate(1024, 16, Far());
    }
    EXPECT_NE(ConsoleLog().find("Not enough memory for two maps: the old map is released first.\n"), std::string::npos)
        << ConsoleLog();
    EXPECT_TRUE(t.HasMap());
    EXPECT_NE(ConsoleLog().find("Terrain created\n"), std::string::npos);
}

TEST_F(TerrainTest, AnAllocationThatFailsDuringTheBuildBringsTheOldMapBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory fills the address space";
#endif
    Terrain& t = BuildFrom(64, 16, Slope());
    ASSERT_TRUE(t.Reset(8192, 16, Far()));  // passes the check: the old map is set aside
    std::fill(t.Map().heightmap.get(), t.Map().heightmap.get() + 8193 * 8193, uint16_t(0));
    // In a child, with no room for the patch array (19 MB, more than the
    // heap keeps free): the build's allocations fail there, and only there.
    pid_t child = fork();
    if (child == 0) {
        AddressSpaceRoom room(256 << 10);
        ResetConsoleLog();
        t.Build();
        bool kept = t.HasMap() && t.Map().samplesPerSide == 65 && t.Map().heightmap[65 * 3 + 5] == Slope()(5, 3) &&
                    ConsoleLog().find("new map discarded, the old map is kept!\n") != std::string::npos &&
                    ConsoleLog().find("Terrain created") == std::string::npos;
        if (!kept) fprintf(stderr, "%s", ConsoleLog().c_str());
        _exit(kept ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TerrainTest, AFileWithNoSampleOrNotARegularFileIsRefusedAndTheMapStays) {
    Terrain& t = BuildFrom(16, 4, Slope());
    const TerrainPatch* patches = t.Map().patches.data();
    const std::vector<uint16_t> one(1, 7);
    WriteRawFile("empty.raw", one, 0);
    WriteRawFile("half.raw", one, 1);
    ASSERT_EQ(mkdir("folder.raw", 0700), 0);
    ASSERT_EQ(mkfifo("pipe.raw", 0600), 0);
    struct Case {
        const char *name, *line;
    };
    const Case cases[] = {
        {"empty.raw", "ERROR: Could not load heightmap empty.raw! It holds no sample.\n"},
        {"half.raw", "ERROR: Could not load heightmap half.raw! It holds no sample.\n"},
        {"folder.raw", "ERROR: Could not load heightmap folder.raw! It is not a regular file.\n"},
        {"pipe.raw", "ERROR: Could not load heightmap pipe.raw! It is not a regular file.\n"},
        {"/dev/zero", "ERROR: Could not load heightmap /dev/zero! It is not a regular file.\n"},
    };
    for (const Case& c : cases) {
        ResetConsoleLog();
        t.LoadHeightmap(c.name, 8, 4, Far());
        EXPECT_EQ(ConsoleLog(), c.line);
        EXPECT_EQ(t.Map().patches.data(), patches);
        EXPECT_EQ(t.Map().samplesPerSide, 17);
    }
}

}  // namespace
