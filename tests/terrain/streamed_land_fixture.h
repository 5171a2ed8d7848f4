// For the drawing tests of streamed land: a current terrain that opens land
// with a cache folder of the test's own, draws frames through the real pass
// until the land comes to rest, and places the camera over the ground.
// The land's time is the frames' own: waiting only ever waits for reads.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/stream/stream_test_support.h"
#include "tests/terrain/render_fixture.h"

class StreamedLandTest : public TerrainDrawTest {
protected:
    void SetUp() override {
        TerrainDrawTest::SetUp();
        setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    }
    void TearDown() override {
        TerrainDrawTest::TearDown();
        unsetenv("XDG_CACHE_HOME");
    }

    // Without water, under a sky of the clear colour.
    Terrain& OpenLand(LandOptions options, size_t cacheBytes = kDefaultLandCacheBytes) {
        Make();
        options.cacheBytes = cacheBytes;
        streamed = terrain->OpenLand(options);
        EXPECT_TRUE(streamed);
        terrain->Look().skyCubeMap = MagentaSky();
        terrain->Controls().drawWater = false;
        return *terrain;
    }
    Terrain& OpenLand(const std::string& path, size_t cacheBytes = kDefaultLandCacheBytes) {
        return OpenLand(stream_test::LandAt(path), cacheBytes);
    }

    // The land opened last.
    const StreamedLand& Streamed() const { return *streamed; }

    // Draws frames until every node the view wants is loaded and has
    // finished blending in from its parent. Each frame counts as the
    // longest, so blending ends within a few; between frames the reader
    // threads get the cores while reads are under way.
    // Returns the nodes uploaded meanwhile.
    int DrawUntilAtRest() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
        int uploads = 0;
        do {
            DrawFrame(true, kLongestFrameSeconds);
            const LandFrameStats stats = terrain->LandStats();
            uploads += stats.uploads;
            const bool blending = std::any_of(Streamed().Nodes().begin(), Streamed().Nodes().end(),
                                              [](const auto& entry) { return entry.second.arrival > 0; });
            if (stats.settled && stats.pendingReads == 0 && !blending) return uploads;
            if (stats.pendingReads > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "the land never came to rest";
        return uploads;
    }

    // Camera at (x, height above the ground, z), looking north and `pitch`
    // degrees down.
    void Place(float x, float above, float z, float pitch) {
        MainCamera().Init(x, terrain->HeightAt(x, z, 0) + above, z);
        MainCamera().Rotate(pitch, 1, 0, 0, false);
    }

    const StreamedLand* streamed = nullptr;
    TempDir scratch{"land-draw"};
    TempDir cache{"land-draw-cache"};
};
