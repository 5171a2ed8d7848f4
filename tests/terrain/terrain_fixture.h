// For the terrain core tests: a terrain in the test context, working in a
// fresh temporary folder (where heightmap files are written), with the
// buffer settings of each test and the console log captured.
#pragma once
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "app/camera.h"
#include "terrain/terrain.h"
#include "tests/support/console_capture.h"
#include "tests/support/gl_fixture.h"

// Raw heights of a test map, by column and row.
using RawHeight = std::function<uint16_t(int column, int row)>;

inline void WriteRawFile(const char* name, const std::vector<uint16_t>& samples, size_t bytes) {
    FILE* file = fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(samples.data(), 1, bytes, file);
    fclose(file);
}

inline std::vector<uint16_t> RawSamples(int mapSize, const RawHeight& height) {
    std::vector<uint16_t> samples;
    for (int row = 0; row <= mapSize; ++row)
        for (int column = 0; column <= mapSize; ++column) samples.push_back(height(column, row));
    return samples;
}

// Lines of the log after the first line that starts with `from`.
inline std::vector<std::string> LogLinesFrom(const std::string& from) {
    std::vector<std::string> lines;
    std::string log = ConsoleLog();
    size_t at = log.find(from);
    while (at != std::string::npos && at < log.size()) {
        size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : end + 1;
    }
    return lines;
}

class TerrainTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_NE(getcwd(oldDirectory_, sizeof oldDirectory_), nullptr);
        char folder[] = "/tmp/quadscape-terrain-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_EQ(chdir(folder), 0);
        settings = TerrainSettings();
        MainCamera().Init(0, 0, 0);
        MainCamera().SetProjection(256, 256, 60, 1, 5000);
        MainCamera().ApplyView();
        ResetConsoleLog();
    }

    void TearDown() override {
        terrain.reset();
        ASSERT_EQ(chdir(oldDirectory_), 0);
        std::string remove = "rm -rf " + folder_;
        EXPECT_EQ(system(remove.c_str()), 0);
    }

    // Taken by the terrains made from here on.
    void UseBuffers(int useVbo, int unalignedVbo) {
        settings.bufferObjects = useVbo != 0;
        settings.unalignedBufferObjects = unalignedVbo != 0;
    }

    Terrain& Make() {
        terrain = std::make_unique<Terrain>(settings);
        return *terrain;
    }

    // How far the test camera sees, which the memory a map needs grows with.
    static float Far() { return MainCamera().farDistance; }

    // A terrain built from raw heights, through the loader.
    Terrain& BuildFrom(int mapSize, int patchSize, const RawHeight& height) {
        if (!terrain) Make();
        std::vector<uint16_t> samples = RawSamples(mapSize, height);
        WriteRawFile("map.raw", samples, samples.size() * 2);
        terrain->LoadHeightmap("map.raw", mapSize, patchSize, Far());
        EXPECT_TRUE(terrain->HasMap());
        return *terrain;
    }

    // Camera at p looking along +z turned by yaw degrees about y.
    static void Look(Vector3 p, float yaw) {
        MainCamera().Init(p.x, p.y, p.z);
        if (yaw != 0) MainCamera().Rotate(yaw, 0, 1, 0, false);
        MainCamera().ApplyView();
    }

    TerrainSettings settings;
    std::unique_ptr<Terrain> terrain;

private:
    char oldDirectory_[PATH_MAX];
    std::string folder_;
};
