/*
 * Drawing tests of the terrain pass on a 256 map of Relief. They check that no fixed, distance or
 * error level, and no random mix of neighbour levels, leaves holes. They also check that chunk
 * batches match drawing patch by patch, the triangle counts Render returns (sky and water add two
 * each), how wireframe treats polygon mode and culling, the state left after a frame, and shading
 * and fog. RenderTest puts every patch on the visible list at chosen levels, finds a patch by its
 * grid cell, and counts clear-colour pixels. Many tests write the visible list themselves and skip
 * Cull with DrawFrame(false).
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include "terrain/index_lists.h"
#include "terrain/render.h"
#include "tests/terrain/render_fixture.h"

namespace {

// Steep hills with a short ripple on top: a crack at any level shows.
float Relief(int column, int row) {
    // Heights stay between 4 and 124 world units. At 512 per unit in Build, the largest sample is
    // 63488, inside the uint16 range, so no sample is clamped.
    return 64 + 40 * std::sin(column * 0.23f) * std::cos(row * 0.19f) + 20 * std::sin(column * 0.9f + row * 0.7f);
}

class RenderTest : public TerrainDrawTest {
protected:
    // Every patch at one level, all of them on the visible list.
    void ListAllPatches(const std::function<int(int patch)>& level) {
        // samplesPerSide is mapSize + 1, so a 256 map with patch size 16 gives (257 - 1) / 16 = 16
        // patches a side.
        const int n = (terrain->Map().samplesPerSide - 1) / terrain->Map().patchSize;
        // Any earlier list is dropped. Each patch is pushed on the front, so the list ends in
        // reverse index order.
        terrain->Map().visibleList = nullptr;
        for (int i = 0; i < n * n; ++i) {
            terrain->Map().patches[i].lod = uint8_t(level(i));
            terrain->Map().patches[i].next = terrain->Map().visibleList;
            terrain->Map().visibleList = &terrain->Map().patches[i];
        }
    }

    TerrainPatch& PatchAt(int column, int row) {
        ResidentMap& map = terrain->Map();
        // Half is 257 >> 1 = 128. A cell's centre is column * p + p / 2 - half, so cell (8, 8) at
        // p = 16 lies at world (8, 8). The leaf index minus firstLeaf indexes the patches, which
        // relies on patches being stored in leaf order.
        const int half = map.samplesPerSide >> 1, p = map.patchSize;
        return map
            .patches[map.quadTree.FindLeaf(column * p + p / 2 - half, row * p + p / 2 - half) - map.quadTree.firstLeaf];
    }

    float LowestHeight() const {
        const int w = terrain->Map().samplesPerSide;
        // The smallest sample, turned back into world units by Build's scale of 512.
        return *std::min_element(terrain->Map().heightmap.get(), terrain->Map().heightmap.get() + w * w) / 512.0f;
    }

    // Pixels that kept the clear colour inside the terrain's footprint: the
    // square at its lowest height as seen from a camera above it, one pixel
    // in from the edges. Every ray through it crosses the surface.
    int HolesInFootprint(std::string& where) {
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The footprint is taken at the lowest height: with the camera above, the square there
        // projects no larger than the surface it lies under.
        const double half = terrain->Map().samplesPerSide >> 1, low = LowestHeight();
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        // Projects the four corners and keeps their bounding rectangle in window coordinates.
        for (double x : {-half, half})
            for (double z : {-half, half}) {
                GLdouble sx, sy, sz;
                gluProject(x, low, z, model, projection, viewport, &sx, &sy, &sz);
                x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
            }
        // The rectangle is shrunk by one pixel inward and clamped to the window, so edge pixels
        // that are only partly covered are not counted.
        const int left = std::max(0, int(std::ceil(x0)) + 1), right = std::min(kViewSize - 1, int(x1) - 1);
        const int bottom = std::max(0, int(std::ceil(y0)) + 1), top = std::min(kViewSize - 1, int(y1) - 1);
        const std::vector<Rgba> pixels = ReadFrame();
        int holes = 0;
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x <= right; ++x)
                if (SameColor(pixels[y * kViewSize + x], kMagenta) && holes++ == 0)
                    where = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return holes;
    }

    int CountPixels(Rgba color) {
        const std::vector<Rgba> pixels = ReadFrame();
        return int(std::count_if(pixels.begin(), pixels.end(), [&](Rgba p) { return SameColor(p, color); }));
    }
};

// ---- cracks ----------------------------------------------------------------

struct CrackCase {
    const char* name;
    int useVbo, unalignedVbo;
    int patchSize;
};

class RenderCrackTest : public RenderTest, public ::testing::WithParamInterface<CrackCase> {
protected:
    void ExpectNoHoles(const std::string& rule) {
        std::string where;
        EXPECT_EQ(HolesInFootprint(where), 0) << rule << ", " << where;
    }
};

struct View {
    float x, y, z;
};
// Three heights and offsets, so patches fall at many distances and the levels differ across the
// view.
const View kViews[] = {{0, 140, 0}, {37, 260, -53}, {-61, 420, 22}};

TEST_P(RenderCrackTest, NoPixelOfTheFootprintKeepsTheClearColour) {
    const CrackCase& c = GetParam();
    settings.bufferObjects = c.useVbo != 0;
    settings.unalignedBufferObjects = c.unalignedVbo != 0;
    Build(256, c.patchSize, Relief);
    terrain->Controls().drawWater = false;
    for (const View& v : kViews) {
        LookDown(v.x, v.y, v.z);
        SCOPED_TRACE("camera at height " + std::to_string(int(v.y)));

        // Each level from 0 to lodCount - 1 is drawn in turn with every patch fixed at it.
        terrain->Controls().lod.mode = LodMode::FixedThenErrorRule;
        for (int level = 0; level < terrain->Map().lodCount; ++level) {
            terrain->SetLod(level);
            DrawFrame();
            ExpectNoHoles("fixed level " + std::to_string(level));
        }
        terrain->Controls().lod.mode = LodMode::DistanceRule;
        for (float step : {4.0f, 12.0f}) {
            terrain->Controls().lod.lodStep = step;
            DrawFrame();
            ExpectNoHoles("distance step " + std::to_string(step));
        }
        terrain->Controls().lod.mode = LodMode::ErrorRule;
        for (float threshold : {0.45f, 4.0f}) {
            terrain->SetThreshold(threshold);
            DrawFrame();
            ExpectNoHoles("error threshold " + std::to_string(threshold));
        }
        // Neighbours at any pair of levels.
        for (unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 random(seed);
            ListAllPatches([&](int) { return int(random() % terrain->Map().lodCount); });
            DrawFrame(false);
            ExpectNoHoles("random levels, seed " + std::to_string(seed));
        }
    }
}

// Each parameter's name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, RenderCrackTest,
                         ::testing::Values(CrackCase{"SystemMemoryBytes", 0, 0, 16},
                                           CrackCase{"BufferObjectBytes", 1, 1, 16},
                                           CrackCase{"BufferObjectFloats", 1, 0, 16},
                                           CrackCase{"SystemMemoryBytesPatch32", 0, 0, 32},
                                           CrackCase{"BufferObjectFloatsPatch8", 1, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Chunk by chunk in one draw each, or patch by patch: the same triangles,
// the same pixels, in every layout and with many chunks in view.
TEST_F(RenderTest, PatchByPatchAndChunkBatchesDrawTheSamePicture) {
    // Batched drawing calls this entry point. It is null when the driver does not provide it.
    ASSERT_NE(glMultiDrawElementsBaseVertex, nullptr);
    // Each row gives buffer objects, unaligned buffers and the chunk setting. Every row is built
    // afresh.
    const struct { int useVbo, unalignedVbo, chunk; } layouts[] = {{0, 0, 64}, {1, 1, 64}, {1, 0, 128}, {1, 0, 0}};
    for (const auto& setting : layouts) {
        settings.bufferObjects = setting.useVbo != 0;
        settings.unalignedBufferObjects = setting.unalignedVbo != 0;
        settings.chunkSetting = setting.chunk;
        Build(256, 16, Relief);
        SCOPED_TRACE(std::to_string(setting.useVbo) + std::to_string(setting.unalignedVbo) + " chunk " +
                     std::to_string(setting.chunk));
        const View views[] = {{0, 260, 0}, {-40, 90, 30}};
        for (const View& v : views) {
            LookDown(v.x, v.y, v.z);
            MainCamera().Rotate(-35, 1, 0, 0, false);  // towards the horizon: near and far chunks
            std::mt19937 random(7);
            std::vector<uint8_t> levels(terrain->Map().patches.size());
            // One seed per view, so both draws get the same per-patch levels.
            for (uint8_t& level : levels) level = uint8_t(random() % terrain->Map().lodCount);
            terrain->Controls().lod.mode = LodMode::FixedThenErrorRule;
            const auto drawAtLevels = [&](bool patchByPatch) {
                terrain->Controls().drawPatchByPatch = patchByPatch;
                MainCamera().ApplyView();
                // Cull runs before each draw because Render empties the visible list, as
                // CountsTheTrianglesOfEveryPatchDrawn checks. The levels are then overwritten, so
                // the distance rule does not decide them.
                terrain->Cull(MainCamera().Frustum(), 0);  // the visible list, nearest first
                for (size_t k = 0; k < levels.size(); ++k) terrain->Map().patches[k].lod = levels[k];
                return DrawFrame(false);
            };
            const int batchedTriangles = drawAtLevels(false);
            const std::vector<Rgba> batched = ReadFrame();
            // Both draws must return the same count and match pixel for pixel with no tolerance.
            EXPECT_EQ(drawAtLevels(true), batchedTriangles);
            const std::vector<Rgba> patchByPatch = ReadFrame();
            EXPECT_TRUE(std::equal(batched.begin(), batched.end(), patchByPatch.begin(),
                                   [](Rgba a, Rgba b) { return SameColor(a, b); }))
                << "view at " << v.y;
            // More than sky and water's 4, so terrain was drawn.
            EXPECT_GT(batchedTriangles, 4);
        }
    }
}

TEST_F(RenderTest, CrackCheckSeesAMissingPatch) {
    Build(256, 16, Relief);
    terrain->Controls().drawWater = false;
    LookDown(0, 260, 0);
    // Every patch but the one under the camera.
    TerrainPatch* missing = &PatchAt(8, 8);
    ListAllPatches([](int) { return 0; });
    // Walks the links by pointer to pointer, so unlinking works the same for the head and for a
    // later patch.
    for (TerrainPatch** p = &terrain->Map().visibleList; *p; p = &(*p)->next)
        if (*p == missing) {
            *p = missing->next;
            break;
        }
    DrawFrame(false);
    std::string where;
    // A missing 16 x 16 patch seen from 260 up must leave well over 100 clear pixels, which shows
    // that HolesInFootprint detects a real gap.
    EXPECT_GT(HolesInFootprint(where), 100);
}

// ---- triangle counts -------------------------------------------------------

TEST_F(RenderTest, TerrainWithoutMapDrawsNothing) {
    Make();
    LookDown(0, 100, 0);
    // Without a map not even the sky is drawn: the count is 0 and every pixel keeps the clear
    // colour.
    EXPECT_EQ(DrawFrame(), 0);
    EXPECT_EQ(CountPixels(kMagenta), kViewSize * kViewSize);
}

TEST_F(RenderTest, SkyAndWaterCountTwoTrianglesEach) {
    Build(256, 16, Relief);
    LookDown(0, 200, 0);
    // A count of 4 means no patch was drawn, only two triangles of sky and two of water.
    EXPECT_EQ(DrawFrame(false), 4);
    terrain->Controls().drawWater = false;
    EXPECT_EQ(DrawFrame(false), 2);
}

TEST_F(RenderTest, CountsTheTrianglesOfEveryPatchDrawn) {
    Build(256, 16, Relief);
    LookDown(0, 200, 0);
    ListAllPatches([](int) { return 0; });
    // 256 patches of 16 x 16 cells, two triangles each, sky and water.
    EXPECT_EQ(DrawFrame(false), 256 * 512 + 4);
    // Render consumes the visible list.
    EXPECT_EQ(terrain->Map().visibleList, nullptr);
    ListAllPatches([&](int) { return terrain->Map().lodCount - 1; });
    // At the coarsest level each patch is two triangles.
    EXPECT_EQ(DrawFrame(false), 256 * 2 + 4);
}

TEST_F(RenderTest, StitchesOnlyAgainstACoarserEdgeClass) {
    Build(256, 16, Relief);
    LookDown(0, 200, 0);
    // From these cases, the side table index grows with the coarser neighbour's level: 3 picks 0
    // and 5 picks 2.
    const LodTable& level2 = terrain->Map().lodTable[2];
    struct Case {
        int neighbourLevel;
        int expectedIndices;
    };
    const Case cases[] = {
        {5, level2.lists[1].count + level2.sides[0][2].count},  // +x flagged, stitched against level 5
        {3, level2.lists[1].count + level2.sides[0][0].count},
        {2, level2.lists[0].count},  // same edge class: nothing to stitch
        {1, level2.lists[0].count},  // finer neighbour: it stitches, not us
    };
    for (const Case& c : cases) {
        ListAllPatches([](int) { return 2; });
        TerrainPatch& patch = PatchAt(5, 7);
        // Only neighbour 0 changes level. The list is then cut to this one patch, so the
        // neighbour's level is read but the neighbour is not drawn.
        patch.neighbours[0]->lod = uint8_t(c.neighbourLevel);
        patch.next = nullptr;
        terrain->Map().visibleList = &patch;
        // Indices over 3 give the triangles, and 4 more come from sky and water.
        EXPECT_EQ(DrawFrame(false), c.expectedIndices / 3 + 4) << "neighbour level " << c.neighbourLevel;
    }
    // Guards that the level-5 case really adds stitching indices, so it differs from the plain
    // list.
    EXPECT_GT(level2.sides[0][2].count, 0);
}

TEST_F(RenderTest, QuadTreeDrawingCoversEveryNode) {
    Build(256, 16, Relief);
    // Quadtree drawing adds 682 = 2 * 341, two triangles per node. Boxes add pixels but no count.
    ASSERT_EQ(terrain->Map().quadTree.nodeCount, 341u);
    terrain->Controls().drawWater = false;
    LookDown(0, 400, 0);
    struct Case {
        bool quadtree, boxes;
        int expected;
    };
    for (const Case& c :
         {Case{false, false, 2}, Case{true, false, 2 + 682}, Case{false, true, 2}, Case{true, true, 2 + 682}}) {
        TerrainDebug().quadtree = c.quadtree;
        TerrainDebug().boundingBoxes = c.boxes;
        EXPECT_EQ(DrawFrame(false), c.expected) << c.quadtree << c.boxes;
        // Nothing but the debug drawing covers the sky here.
        EXPECT_EQ(CountPixels(kMagenta) < kViewSize * kViewSize, c.quadtree || c.boxes) << c.quadtree << c.boxes;
    }
}

// ---- wireframe -------------------------------------------------------------

TEST_F(RenderTest, WireframeThroughPolygonModeRestoresFillAndCulling) {
    Build(256, 16, [](int, int) { return 0.0f; });
    terrain->Controls().drawWater = false;
    TerrainDebug().wireframe = true;
    LookDown(0, 150, 0);
    ListAllPatches([](int) { return 2; });
    // Level 2 patches of 128 triangles, 256 of them, plus the sky's two with the water off.
    EXPECT_EQ(DrawFrame(false), 256 * 128 + 2);
    const Rgba white{255, 255, 255, 255};
    // White lines with the sky between them.
    EXPECT_GT(CountPixels(white), 1000);
    EXPECT_GT(CountPixels(kMagenta), 1000);
    // Every pixel is either line white or sky magenta, so no triangle was filled.
    EXPECT_EQ(CountPixels(white) + CountPixels(kMagenta), kViewSize * kViewSize);
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    // After the pass, fill mode and face culling are back for whatever draws next.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    // Fill mode is back before the water: over ground at height 0 the water
    // covers every pixel.
    terrain->Controls().drawWater = true;
    ListAllPatches([](int) { return 2; });
    DrawFrame(false);
    // Any pixel left magenta would mean the water was drawn in line mode.
    EXPECT_EQ(CountPixels(kMagenta), 0);
}

TEST_F(RenderTest, WireframeAsLinesLeavesPolygonModeAndCullingAlone) {
    // Lines are drawn without touching polygon mode, so the back-face point mode and the disabled
    // culling set below must survive the pass.
    settings.wireframeAsLines = true;
    Build(256, 16, [](int, int) { return 20.0f; });
    terrain->Controls().drawWater = false;
    TerrainDebug().wireframe = true;
    LookDown(0, 150, 0);
    glPolygonMode(GL_BACK, GL_POINT);
    MaterialManager::Disable(MaterialManager::Capability::CullFace);
    ListAllPatches([](int) { return 2; });
    EXPECT_EQ(DrawFrame(false), 256 * 128 + 2);
    const Rgba white{255, 255, 255, 255};
    EXPECT_GT(CountPixels(white), 1000);
    EXPECT_EQ(CountPixels(white) + CountPixels(kMagenta), kViewSize * kViewSize);
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_POINT);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Puts back the baseline state this test changed.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    MaterialManager::Enable(MaterialManager::Capability::CullFace);
}

// ---- state and shading -----------------------------------------------------

TEST_F(RenderTest, LeavesTheSharedStateAsItFoundIt) {
    settings.bufferObjects = true;
    Build(256, 16, Relief);
    TerrainDebug().quadtree = true;
    LookDown(0, 300, 0);
    // DrawFrame also compares baseline mismatches before and after the pass.
    DrawFrame();  // checks the frame's baseline
    GLfloat view[16], model[16];
    EXPECT_EQ(RenderState::BaselineMismatches(), "");
    EXPECT_EQ(terrain->Map().visibleList, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Starting at 1 means a binding left in place fails the check.
    GLint arrayBuffer = 1, elementBuffer = 1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &elementBuffer);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);
    // The plain view again.
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    MainCamera().ApplyView();
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(model[i], view[i]) << i;
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, model);
    glMatrixMode(GL_MODELVIEW);
    // Indices 0, 5, 10 and 15 are the diagonal, so the texture matrix must be the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(model[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(RenderTest, ShadesWithTheBaseBlendAndDetailMaps) {
    Build(64, 16, [](int, int) { return 30.0f; });
    terrain->Controls().drawWater = false;
    LookDown(0, 60, 0);
    const Rgba red{255, 0, 0, 255}, grey{64, 64, 64, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
    struct Case {
        Rgba base, blend, detail, expected;
    };
    // From the expected values, detail scales the colour by twice its value: grey 64 with white
    // gives 128, with black gives 0, and with mid grey 128 stays near 64. The tolerance of 3
    // covers rounding.
    const Case cases[] = {
        {red, {255, 0, 0, 255}, black, red},                      // base map only, no detail
        {grey, {255, 255, 0, 255}, white, {128, 128, 128, 255}},  // full detail doubles
        {grey, {255, 255, 0, 255}, black, black},                 // full detail darkens to black
        {grey, {255, 128, 0, 255}, {128, 128, 128, 255}, grey},   // mid grey detail changes nothing
    };
    for (const Case& c : cases) {
        terrain->Look().baseMap = SolidTexture(c.base);
        terrain->Look().blendMap = SolidTexture(c.blend);
        terrain->Look().detailMap = SolidTexture(c.detail);
        DrawFrame();
        const Rgba p = Center();
        EXPECT_TRUE(SameColor(p, c.expected, 3)) << int(p.r) << " " << int(p.g) << " " << int(p.b);
    }
    // Without a blend map the ground is coloured by its height.
    terrain->Look().blendMap = 0;
    terrain->Look().baseMap = SolidTexture(red);
    DrawFrame();
    EXPECT_FALSE(SameColor(Center(), red, 40));
    EXPECT_FALSE(SameColor(Center(), black, 40));
    // SolidTexture names outlive the test, so they are unset here to keep them out of later tests.
    terrain->Look().baseMap = terrain->Look().blendMap = terrain->Look().detailMap = 0;
}

TEST_F(RenderTest, FogTakesTheTerrainColourAndTheSetDensity) {
    Build(64, 16, [](int, int) { return 30.0f; });
    terrain->Controls().drawWater = false;
    LookDown(0, 60, 0);
    const float other[4] = {1, 0, 0, 1};
    glFogfv(GL_FOG_COLOR, other);  // replaced by the pass
    // The fog colour the pass sets, in place of the red above.
    const Rgba fog{135, 191, 252, 255};
    glFogf(GL_FOG_DENSITY, 0.0f);
    DrawFrame();
    const Rgba clear = Center();
    EXPECT_FALSE(SameColor(clear, fog, 20));
    // A huge density brings the centre to the fog colour.
    glFogf(GL_FOG_DENSITY, 1e6f);
    DrawFrame();
    EXPECT_TRUE(SameColor(Center(), fog, 2)) << int(Center().r) << " " << int(Center().g) << " " << int(Center().b);
    // A little fog lies between the two.
    glFogf(GL_FOG_DENSITY, 500.0f);
    DrawFrame();
    const Rgba some = Center();
    EXPECT_FALSE(SameColor(some, fog, 2));
    EXPECT_FALSE(SameColor(some, clear, 2));
    // Puts back the fixture's fog density of zero.
    glFogf(GL_FOG_DENSITY, 0.0f);
}

}  // namespace
