// The life of a map: construction, building, sizes that are refused,
// heightmap files, generation, release and rebuilding.
#include <gtest/gtest.h>

#include <cmath>
#include "resources/material_manager.h"
#include "terrain/heightmap.h"
#include "terrain/index_lists.h"
#include "terrain/vertex_buffer.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

// Heights range about 20000 ± 15000, so every sample stays within uint16 and neighbouring patches
// get different minima and maxima.
RawHeight Hills() {
    return [](int c, int r) { return uint16_t(20000 + 15000 * std::sin(c * 0.11) * std::cos(r * 0.07)); };
}

// A freshly made terrain has only its controls; no map exists until Generate or LoadHeightmap
// succeeds.
TEST_F(TerrainTest, ConstructionStartsWithTheDocumentedSettingsAndNoMap) {
    Terrain& t = Make();
    EXPECT_FALSE(t.HasMap());
    EXPECT_FLOAT_EQ(t.Controls().lod.lodThreshold, 0.45f);
    EXPECT_FLOAT_EQ(t.Controls().lod.lodStep, 25.0f);
    EXPECT_TRUE(t.Controls().drawWater && t.Controls().lod.mode == LodMode::ErrorRule);
    EXPECT_EQ(t.Controls().lod.fixedLod, 0);
}

// Only the case with buffer objects on and unaligned buffer objects off gives the float layout;
// each Make reads the settings current at that moment.
TEST_F(TerrainTest, CompactLayoutUnlessFloatsFitBufferObjects) {
    struct Case {
        int useVbo, unaligned;
        bool compact;
    };
    for (Case c : {Case{0, 0, true}, Case{0, 1, true}, Case{1, 1, true}, Case{1, 0, false}}) {
        UseBuffers(c.useVbo, c.unaligned);
        EXPECT_EQ(Make().Map().compactLayout, c.compact) << c.useVbo << c.unaligned;
    }
}

// Make comes first so the construction messages are cleared before Generate writes the report that
// is compared line by line.
TEST_F(TerrainTest, Map256Patch16BuildsTheTreeAndPrintsTheReport) {
    Make();
    ResetConsoleLog();
    terrain->Generate(256, 16, Far());
    const Terrain& t = *terrain;
    EXPECT_EQ(t.Map().PatchesPerSide(), 16);
    EXPECT_EQ(t.Map().lodCount, 9);
    EXPECT_EQ(t.Map().chunkCount, 1);
    // 16 x 16 patches give a four-way tree of 5 levels: 1 + 4 + 16 + 64 = 85 inner nodes come
    // before the 256 leaves, and 85 + 256 = 341 nodes in all.
    EXPECT_EQ(t.Map().quadTree.firstLeaf, 85u);
    std::vector<std::string> expected = {
        "Built QuadTree: Nodes: 341, Levels: 5",
        "LoD set to 0",
        "Terrain created",
        "  Vertex Buffer: 72.25kb",
        "  Index Buffers: 4.00kb",
        "  Heightmap: 129.00kb",
        "  Patch Array: 10.00kb",
        "  Quadtree: 4.01kb",
        "  Total Memory used: 219.26kb",
    };
    std::vector<std::string> lines = LogLinesFrom("Built QuadTree");
    // Texture and program complaints of the empty folder come in between.
    std::vector<std::string> ours;
    for (const std::string& line : lines)
        if (line.rfind("ERROR", 0) != 0) ours.push_back(line);
    EXPECT_EQ(ours, expected);
    // The log starts with this line because Generate logs it first, after the log was reset.
    EXPECT_EQ(ConsoleLog().rfind("Creating Terrain...\n", 0), 0u);
}

// The 8 x 8 patches of a 128 map must be stored in the order of the tree's leaves, with the four
// neighbour pointers and bounding spheres matching their grid places.
TEST_F(TerrainTest, PatchesLieInLeafOrderWithTheirNeighboursAndBounds) {
    const int mapSize = 128, patchSize = 16, n = 8, half = 64;
    Terrain& t = BuildFrom(mapSize, patchSize, Hills());
    std::vector<uint16_t> raw = RawSamples(mapSize, Hills());
    for (uint32_t leaf = t.Map().quadTree.firstLeaf; leaf < t.Map().quadTree.nodeCount; ++leaf) {
        // Leaf k of the tree owns patch k - firstLeaf, so patches are indexed by leaf order, not
        // by row.
        const TerrainPatch& p = t.Map().patches[leaf - t.Map().quadTree.firstLeaf];
        const QuadTreeNode& node = t.Map().quadTree.nodes[leaf];
        // Node centres are in map space centred on the origin: the patch with origin 0 and size 16
        // in a 128 map has centre 0 + 8 - 64 = -56.
        EXPECT_EQ(p.originX + patchSize / 2 - half, node.centerX);
        EXPECT_EQ(p.originZ + patchSize / 2 - half, node.centerZ);
        EXPECT_EQ(p.originY, 0);
        const int pc = p.originX / patchSize, pr = p.originZ / patchSize;
        // Side order is +x, +z, -x, -z; a patch on the map edge keeps nullptr on that side.
        const TerrainPatch* expectedNeighbours[4] = {nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(t.Map().patches.size(), size_t(n * n));
        for (const TerrainPatch* q = t.Map().patches.data(); q < t.Map().patches.data() + n * n; ++q) {
            const int qc = q->originX / patchSize, qr = q->originZ / patchSize;
            if (qr == pr && qc == pc + 1) expectedNeighbours[0] = q;
            if (qc == pc && qr == pr + 1) expectedNeighbours[1] = q;
            if (qr == pr && qc == pc - 1) expectedNeighbours[2] = q;
            if (qc == pc && qr == pr - 1) expectedNeighbours[3] = q;
        }
        for (int side = 0; side < 4; ++side) EXPECT_EQ(p.neighbours[side], expectedNeighbours[side]) << side;

        // Culling tests spheres: every ancestor's sphere holds the patch's
        // box of exact heights, up to the unit its whole-unit extent can lose
        // at the bottom.
        float low = 1e9f, high = -1e9f;
        for (int r = 0; r <= patchSize; ++r)
            for (int c = 0; c <= patchSize; ++c) {
                // Samples are row-major with mapSize + 1 per row, and a height in world units is
                // the sample divided by 512.
                float h = raw[size_t(p.originZ + r) * (mapSize + 1) + p.originX + c] / 512.0f;
                low = std::fmin(low, h);
                high = std::fmax(high, h);
            }
        // The parent of node i is (i - 1) / 4; the loop breaks at the root because on uint32 (0 -
        // 1) / 4 would index far outside the tree.
        for (uint32_t i = leaf;; i = (i - 1) / 4) {
            const QuadTreeNode& a = t.Map().quadTree.nodes[i];
            EXPECT_GE(a.centerY + a.halfHeight, high) << i;
            for (float y : {low, high})
                for (int dx : {0, patchSize})
                    for (int dz : {0, patchSize}) {
                        Vector3 corner{float(p.originX + dx - half), y, float(p.originZ + dz - half)};
                        Vector3 d = corner - Vector3{float(a.centerX), float(a.centerY), float(a.centerZ)};
                        // Each of the eight corners of the exact-height box must lie within the
                        // radius plus one unit.
                        EXPECT_LE(Length(d), a.radius + 1.0f) << "node " << i;
                    }
            if (i == 0) break;
        }
        // A new map starts every patch at level 0, whose error is 0.
        EXPECT_EQ(p.lod, 0);
        ASSERT_NE(p.errors, nullptr);
        EXPECT_EQ(p.errors[0], 0.0f);
    }
}

// With mapSize equal to patchSize the tree is a single root, which is also the first and only
// leaf.
TEST_F(TerrainTest, AMapOfOnePatchHasOneNodeAndNoNeighbours) {
    Terrain& t = BuildFrom(16, 16, Hills());
    EXPECT_EQ(t.Map().quadTree.nodeCount, 1u);
    EXPECT_EQ(t.Map().quadTree.firstLeaf, 0u);
    for (const TerrainPatch* neighbour : t.Map().patches[0].neighbours) EXPECT_EQ(neighbour, nullptr);
    EXPECT_NE(ConsoleLog().find("Built QuadTree: Nodes: 1, Levels: 1\n"), std::string::npos);
}

// Each of 1, 0 and -5 is replaced by 2; an 8 map with patch 2 then has 3 levels.
TEST_F(TerrainTest, PatchSizeOneOrLessIsCorrectedToTwo) {
    for (int patchSize : {1, 0, -5}) {
        ResetConsoleLog();
        Make().Generate(8, patchSize, Far());
        EXPECT_EQ(terrain->Map().patchSize, 2);
        EXPECT_EQ(terrain->Map().lodCount, 3);
        EXPECT_TRUE(terrain->HasMap());
        EXPECT_NE(ConsoleLog().find("ERROR: PatchSize too small, corrected to 2!\n"), std::string::npos);
    }
}

// Each case runs through both Generate and LoadHeightmap, and each must be refused before any
// loading starts, leaving the first map's buffers in place.
TEST_F(TerrainTest, SizesTheStructuresCannotHoldAreRefusedAndTheMapStays) {
    struct Case {
        int mapSize, patchSize;
        const char* message;
    };
    const Case cases[] = {
        {0, 16, "ERROR: Map size 0 must be a power of two"},
        {-64, 16, "ERROR: Map size -64 must be a power of two"},
        {300, 16, "ERROR: Map size 300 must be a power of two"},
        {65536, 16, "ERROR: Map size 65536 must be a power of two from 2 to 32768"},
        {1 << 30, 16, "ERROR: Map size 1073741824 must be"},
        {256, 24, "ERROR: Patch size 24 must be a power of two"},
        {256, 256, "ERROR: Patch size 256 must be a power of two"},
        {16, 32, "ERROR: Patch size 32 must be"},
        {32768, 2, "ERROR: Map size 32768 needs about"},
    };
    // The map that must survive: 33 samples per side, patch size 8.
    Terrain& t = BuildFrom(32, 8, Hills());
    const uint16_t* heightmap = t.Map().heightmap.get();
    const TerrainPatch* patches = t.Map().patches.data();
    std::vector<uint16_t> raw = RawSamples(32, Hills());
    // The file exists and holds valid data, so the only cause of a refusal on the load path is the
    // size.
    WriteRawFile("other.raw", raw, raw.size() * 2);
    for (const Case& c : cases) {
        for (bool generate : {true, false}) {
            ResetConsoleLog();
            if (generate)
                t.Generate(c.mapSize, c.patchSize, Far());
            else
                t.LoadHeightmap("other.raw", c.mapSize, c.patchSize, Far());
            EXPECT_NE(ConsoleLog().find(c.message), std::string::npos) << ConsoleLog();
            // No loading message means the sizes are checked before the file is opened.
            EXPECT_EQ(ConsoleLog().find("Loading Terrain"), std::string::npos);
            EXPECT_EQ(t.Map().heightmap.get(), heightmap);
            EXPECT_EQ(t.Map().patches.data(), patches);
            EXPECT_EQ(t.Map().samplesPerSide, 33);
            EXPECT_EQ(t.Map().patchSize, 8);
        }
    }
    // The old heightmap contents are still intact after all eighteen refused calls.
    EXPECT_EQ(t.Map().heightmap[5 * 33 + 7], raw[5 * 33 + 7]);
}

// With one chunk covering the whole map, a 32768 map of patch 2 is refused on its chunk size, a
// different message from the default setting's memory estimate.
TEST_F(TerrainTest, ChunksThatWouldPassTwoGigabytesAreRefused) {
    settings.chunkSetting = 1 << 30;  // one chunk for the whole map
    Terrain& t = BuildFrom(32, 8, Hills());
    ResetConsoleLog();
    t.Generate(32768, 2, Far());
    EXPECT_NE(ConsoleLog().find("ERROR: Map size 32768 makes vertex buffer chunks above 2 GB"), std::string::npos)
        << ConsoleLog();
    EXPECT_EQ(t.Map().samplesPerSide, 33);
}

// Rows differ by 4096 and columns by 300, so a swapped row and column or an offset of one sample
// changes every checked value; the largest, row 8 column 8, is 32768 + 2400 + 7 = 35175.
TEST_F(TerrainTest, LoadingReadsTheFileRowByRow) {
    const int mapSize = 8;
    RawHeight ramp = [](int c, int r) { return uint16_t(r * 4096 + c * 300 + 7); };
    Terrain& t = BuildFrom(mapSize, 2, ramp);
    EXPECT_NE(ConsoleLog().find("Loading Terrain map.raw...\n"), std::string::npos);
    // The loading message precedes the tree report, since the file is read before the tree is
    // built.
    EXPECT_LT(ConsoleLog().find("Loading Terrain"), ConsoleLog().find("Built QuadTree"));
    std::vector<uint16_t> raw = RawSamples(mapSize, ramp);
    for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(t.Map().heightmap[i], raw[i]) << i;
}

// The file holds a 17 x 17 map, but an 8 map takes the first 9 x 9 = 81 samples as one flat run,
// not a corner of the wider grid, and raises no complaint.
TEST_F(TerrainTest, AFileLongerThanTheMapIsReadOnlyUpToTheMap) {
    std::vector<uint16_t> raw = RawSamples(16, [](int c, int r) { return uint16_t(c + 17 * r); });
    WriteRawFile("long.raw", raw, raw.size() * 2);
    Make();
    ResetConsoleLog();
    terrain->LoadHeightmap("long.raw", 8, 4, Far());
    ASSERT_TRUE(terrain->HasMap());
    for (int i = 0; i < 81; ++i) ASSERT_EQ(terrain->Map().heightmap[i], raw[i]);
    EXPECT_EQ(ConsoleLog().find("ERROR: Heightmap"), std::string::npos) << ConsoleLog();
}

// A failed open logs exactly one line and keeps the 16 map with 17 samples per side.
TEST_F(TerrainTest, AMissingFileLeavesTheMapAsItWas) {
    Terrain& t = BuildFrom(16, 4, Hills());
    const TerrainPatch* patches = t.Map().patches.data();
    ResetConsoleLog();
    t.LoadHeightmap("nowhere.raw", 64, 16, Far());
    EXPECT_EQ(ConsoleLog(), "ERROR: Could not load heightmap nowhere.raw!\n");
    EXPECT_EQ(t.Map().patches.data(), patches);
    EXPECT_EQ(t.Map().samplesPerSide, 17);

    // On a terrain without a map, the same failure leaves it without one.
    Make().LoadHeightmap("nowhere.raw", 64, 16, Far());
    EXPECT_FALSE(terrain->HasMap());
}

TEST_F(TerrainTest, AShortFileIsFilledUpWithZeroAndReported) {
    std::vector<uint16_t> raw(11, 40000);
    // 21 bytes give 10 whole samples; the odd byte is not counted, so samples 10 to 80 of the 81
    // are zero.
    WriteRawFile("short.raw", raw, 10 * 2 + 1);  // and half a sample
    Make().LoadHeightmap("short.raw", 8, 4, Far());
    ASSERT_TRUE(terrain->HasMap());
    for (int i = 0; i < 81; ++i) EXPECT_EQ(terrain->Map().heightmap[i], i < 10 ? 40000 : 0) << i;
    EXPECT_NE(ConsoleLog().find("ERROR: Heightmap short.raw holds 10 of 81 samples, the rest set to 0!\n"),
              std::string::npos);
    EXPECT_NE(ConsoleLog().find("Terrain created\n"), std::string::npos);
}

// A 64 map has 65 samples per side; the last row repeats the first and the last column repeats the
// first, so the map tiles, and two generations give different heights.
TEST_F(TerrainTest, GeneratedMapsAreSeamlessAndDifferEachTime) {
    Make().Generate(64, 8, Far());
    const int w = 65;
    std::vector<uint16_t> first(terrain->Map().heightmap.get(), terrain->Map().heightmap.get() + w * w);
    for (int i = 0; i < w; ++i) {
        EXPECT_EQ(first[64 * w + i], first[i]);
        EXPECT_EQ(first[i * w + 64], first[i * w]);
    }
    terrain->Generate(64, 8, Far());
    std::vector<uint16_t> second(terrain->Map().heightmap.get(), terrain->Map().heightmap.get() + w * w);
    EXPECT_NE(first, second);
}

// Controls set before a rebuild survive it; the fixed level 8 is above the maximum of 4 for patch
// size 4, so it is clamped and the clamp is logged before the report.
TEST_F(TerrainTest, ARebuildKeepsTheSettingsAndClampsTheFixedLevel) {
    Terrain& t = BuildFrom(64, 16, Hills());
    t.Controls().lod.lodThreshold = 1.5f;
    t.Controls().lod.lodStep = 40;
    t.Controls().drawWater = false;
    t.Controls().lod.mode = LodMode::FixedThenDistanceRule;
    t.SetLod(8);
    ResetConsoleLog();
    t.Generate(64, 4, Far());
    EXPECT_FLOAT_EQ(t.Controls().lod.lodThreshold, 1.5f);
    EXPECT_FLOAT_EQ(t.Controls().lod.lodStep, 40);
    EXPECT_TRUE(!t.Controls().drawWater && t.Controls().lod.mode == LodMode::FixedThenDistanceRule);
    EXPECT_EQ(t.Controls().lod.fixedLod, 4);
    EXPECT_NE(ConsoleLog().find("Invalid LoD (max 4)\nLoD set to 4\nTerrain created\n"), std::string::npos);
}

// Capacities of 0 show the memory was freed, not only cleared, and the second Release must find
// nothing left to free.
TEST_F(TerrainTest, ReleaseEmptiesEverythingAndCanRunTwice) {
    UseBuffers(1, 0);
    Terrain& t = BuildFrom(64, 8, Hills());
    t.Release();
    t.Release();
    EXPECT_FALSE(t.HasMap());
    EXPECT_EQ(t.Map().heightmap, nullptr);
    EXPECT_EQ(t.Map().gridBuffer, nullptr);
    EXPECT_EQ(t.Map().indexBuffer, nullptr);
    EXPECT_EQ(t.Map().patches.capacity(), 0u);
    EXPECT_EQ(t.Map().chunkBuffers.capacity(), 0u);
    EXPECT_EQ(t.Map().chunkCount, 0);
    EXPECT_EQ(t.Map().lodTable.capacity(), 0u);
    EXPECT_EQ(t.Map().quadTree.nodes.capacity(), 0u);
    EXPECT_EQ(t.Map().quadTree.nodeCount, 0u);
    // Release also clears the binding record of both targets.
    EXPECT_EQ(BoundVertexBuffer(0), nullptr);
    EXPECT_EQ(BoundVertexBuffer(1), nullptr);
    // Culling a released terrain must not create a visible list.
    t.Cull(MainCamera().Frustum(), 0);
    EXPECT_EQ(t.Map().visibleList, nullptr);
}

// Offsets are in bytes, two per 16-bit index; each level's lists come first, then for each of the
// four sides one range per coarser level, all packed one after the other.
TEST_F(TerrainTest, IndexTableRangesFollowEachOtherInTheBuffer) {
    Terrain& t = BuildFrom(32, 8, Hills());
    int expectedOffset = 0;
    for (int i = 0; i < t.Map().lodCount; ++i) {
        for (const IndexRange& range : t.Map().lodTable[i].lists) {
            EXPECT_EQ(range.offset, expectedOffset);
            expectedOffset += 2 * range.count;
        }
        for (int side = 0; side < 4; ++side)
            for (int j = 0; j < t.Map().lodCount - i - 1; ++j) {
                const IndexRange& range = t.Map().lodTable[i].sides[side][j];
                EXPECT_EQ(range.offset, expectedOffset);
                // A side range is empty exactly when the coarser level has the same edge class as
                // level i, so no transition indices are needed.
                EXPECT_EQ(range.count == 0, EdgeClass(i + 1 + j) == EdgeClass(i));
                expectedOffset += 2 * range.count;
            }
    }
    EXPECT_LE(expectedOffset, IndexBufferSize(8, t.Map().lodCount));
    // The buffer holds what the writers produce.
    std::vector<uint16_t> list(6 * 64);
    list.resize(WriteLevelList(8, 2, 5, list.data()));
    const uint8_t* buffer = t.Map().indexBuffer->memory.get();
    // The stored run at level 2, list 5 must equal what WriteLevelList writes for the same
    // arguments.
    const uint16_t* stored = reinterpret_cast<const uint16_t*>(buffer + t.Map().lodTable[2].lists[5].offset);
    EXPECT_EQ(std::vector<uint16_t>(stored, stored + list.size()), list);
}

TEST_F(TerrainTest, SetBaseMapSwapsTheCachedTexture) {
    // 1 x 1 uncompressed true-colour TGA images.
    for (const char* name : {"a.tga", "b.tga"}) {
        const unsigned char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
        FILE* file = fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        fwrite(tga, 1, sizeof tga, file);
        fclose(file);
    }
    Terrain& t = BuildFrom(16, 8, Hills());
    // Setting a new base map drops the terrain's hold on the old one, so the cache forgets a.tga;
    // a missing file leaves baseMap 0 and still releases b.tga.
    t.SetBaseMap("a.tga");
    EXPECT_NE(t.Look().baseMap, 0u);
    EXPECT_EQ(MaterialManager::GetState().textures.count("a.tga"), 1u);
    t.SetBaseMap("b.tga");
    EXPECT_NE(t.Look().baseMap, 0u);
    EXPECT_EQ(MaterialManager::GetState().textures.count("a.tga"), 0u);
    t.SetBaseMap("missing.tga");
    EXPECT_EQ(t.Look().baseMap, 0u);
    EXPECT_EQ(MaterialManager::GetState().textures.count("b.tga"), 0u);
}

// The base map may be a texture that others (the sparks) loaded by the
// same name: a rebuild releases only the terrain's own hold on it.
TEST_F(TerrainTest, RebuildKeepsABaseMapTextureOthersStillHold) {
    const unsigned char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
    FILE* file = fopen("spark.tga", "wb");
    ASSERT_NE(file, nullptr);
    fwrite(tga, 1, sizeof tga, file);
    fclose(file);
    // The texture is loaded first for the sparks, so the terrain's SetBaseMap shares this name
    // instead of making its own.
    const GLuint sparks = MaterialManager::LoadTexture("spark.tga", true, GL_CLAMP_TO_EDGE);
    ASSERT_NE(sparks, 0u);
    Terrain& t = BuildFrom(16, 8, Hills());
    t.SetBaseMap("spark.tga");
    EXPECT_EQ(t.Look().baseMap, sparks);
    t.Generate(16, 8, Far());
    // After the rebuild the texture and its cache entry remain, because the sparks still hold it.
    EXPECT_TRUE(glIsTexture(sparks));
    EXPECT_EQ(MaterialManager::GetState().textures.at("spark.tga"), sparks);
    MaterialManager::ReleaseTexture(sparks);
    // Releasing the sparks' hold deletes it, which shows the rebuild gave up the terrain's hold
    // exactly once.
    EXPECT_FALSE(glIsTexture(sparks));
}

}  // namespace
