// Culling the quadtree against the camera and choosing each visible patch's
// level by the fixed, distance and error rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include "terrain/culling_lod.h"
#include "terrain/lod.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

// Raw height 0 at every sample, so every patch is flat and all its level errors are 0.
RawHeight Flat() {
    return [](int, int) { return uint16_t(0); };
}

// Walks the culled patches through their next links, in the order the cull linked them; empty when
// visibleList is null.
std::vector<const TerrainPatch*> Visible(const Terrain& t) {
    std::vector<const TerrainPatch*> list;
    for (const TerrainPatch* p = t.Map().visibleList; p; p = p->next) list.push_back(p);
    return list;
}

// Rank of child c of node `parent` seen from the eye: 0 for the child whose
// square holds the eye's ground point, 2 for the one across from it, 1 for
// the two beside it.
int NearnessRank(const QuadTree& tree, uint32_t parent, uint32_t c, Vector3 eye) {
    const QuadTreeNode& node = tree.nodes[parent];
    // Child offsets use bit 0 for the +x half and bit 1 for the +z half, so the child holding the
    // eye is picked bit by bit; an eye exactly on a centre line counts as the lower half.
    const uint32_t nearest = (eye.x > node.centerX ? 1 : 0) + (eye.z > node.centerZ ? 2 : 0);
    // Children of node n sit at 4n + 1 to 4n + 4, so subtracting gives an offset from 0 to 3.
    const uint32_t offset = c - (4 * parent + 1);
    // Flipping both bits gives the diagonal child: with eye.x above and eye.z below the centre,
    // nearest is 1, across is 2, and 0 and 3 rank 1.
    return offset == nearest ? 0 : offset == (nearest ^ 3) ? 2 : 1;
}

// Patches come nearest first: for two patches in a row, the branches they
// take where their paths through the tree part are in near-to-far order.
void ExpectNearestFirst(const Terrain& t, const std::vector<const TerrainPatch*>& list, Vector3 eye) {
    const QuadTree& tree = t.Map().quadTree;
    for (size_t i = 1; i < list.size(); ++i) {
        // Leaf node index from the patch's place in the array: patch k is node firstLeaf + k.
        uint32_t a = uint32_t(list[i - 1] - t.Map().patches.data()) + tree.firstLeaf;
        uint32_t b = uint32_t(list[i] - t.Map().patches.data()) + tree.firstLeaf;
        // (n - 1) / 4 is the parent in this layout; both climb together until they are siblings,
        // which needs every leaf at the same depth. Example: leaves 5 and 9 have parents 1 and 2,
        // whose common parent is the root 0.
        while ((a - 1) / 4 != (b - 1) / 4) {
            a = (a - 1) / 4;
            b = (b - 1) / 4;
        }
        const uint32_t parent = (a - 1) / 4;
        // Equal ranks pass, as the two side children are equally near.
        EXPECT_LE(NearnessRank(tree, parent, a, eye), NearnessRank(tree, parent, b, eye)) << "at " << i;
    }
}

TEST_F(TerrainTest, CullingListsTheVisiblePatchesNearestFirst) {
    // 256 samples in patches of 16 give 16 x 16 = 256 patches, the count expected when the whole
    // map is seen.
    Terrain& t = BuildFrom(256, 16, Flat());
    t.Controls().lod.fixedLod = 3;
    // Fixed level 3 for every patch, checked after each cull below.
    t.Controls().lod.mode = LodMode::FixedThenErrorRule;
    // From high above every node is inside (its leaves go in untested); from
    // low down nodes cut the frustum's sides and are refined.
    const struct {
        Vector3 eye;
        float yaw, pitch;
        size_t patches;
    } views[] = {{{0, 2000, 0}, 0, 90, 256}, {{-70, 1500, 50}, 0, 90, 256}, {{30, 20, -90}, 20, 10, 0}};
    for (const auto& view : views) {
        Look(view.eye, view.yaw);
        MainCamera().Rotate(view.pitch, 1, 0, 0, false);
        MainCamera().ApplyView();
        // Emptied before each cull so the list holds this view's patches only.
        t.Map().visibleList = nullptr;
        t.Cull(MainCamera().Frustum(), 0);
        const std::vector<const TerrainPatch*> list = Visible(t);
        if (view.patches)
            ASSERT_EQ(list.size(), view.patches);
        else
            ASSERT_GT(list.size(), 10u);
        ExpectNearestFirst(t, list, view.eye);
        for (const TerrainPatch* p : list) EXPECT_EQ(p->lod, 3);
    }
}

TEST_F(TerrainTest, CullingLooksAwayFromTheMapFindsNothing) {
    Terrain& t = BuildFrom(256, 16, Flat());
    Look({0, 10, -400}, 180);  // beyond the -z edge, facing -z
    t.Cull(MainCamera().Frustum(), 0);
    EXPECT_EQ(t.Map().visibleList, nullptr);
}

TEST_F(TerrainTest, CullingKeepsEveryPatchInViewAndOnlyPatchesNearIt) {
    // Bumps from 0 to 39 times 512, so leaves differ in height and bounding sphere.
    Terrain& t = BuildFrom(256, 16, [](int c, int r) { return uint16_t((c * 97 + r * 41) % 40 * 512); });
    for (float yaw : {0.0f, 30.0f, 135.0f, 250.0f}) {
        Look({-100, 30, -60}, yaw);
        t.Map().visibleList = nullptr;
        t.Cull(MainCamera().Frustum(), 0);
        std::vector<const TerrainPatch*> list = Visible(t);
        std::set<const TerrainPatch*> visible(list.begin(), list.end());
        EXPECT_EQ(visible.size(), list.size()) << "a patch was added twice";
        int inView = 0;
        for (uint32_t leaf = t.Map().quadTree.firstLeaf; leaf < t.Map().quadTree.nodeCount; ++leaf) {
            const QuadTreeNode& n = t.Map().quadTree.nodes[leaf];
            const TerrainPatch* p = &t.Map().patches[leaf - t.Map().quadTree.firstLeaf];
            Vector3 centre{float(n.centerX), float(n.centerY), float(n.centerZ)};
            // A leaf whose centre point alone is inside must be listed: nothing in view may be
            // dropped.
            if (MainCamera().TestSphere(centre, 0) == FrustumInside) {
                ++inView;
                EXPECT_TRUE(visible.count(p)) << "yaw " << yaw << " leaf " << leaf;
            }
            if (visible.count(p)) {
                // A listed leaf's bounding sphere must reach the frustum, so only patches near the
                // view are kept.
                EXPECT_NE(MainCamera().TestSphere(centre, float(n.radius)), FrustumOutside);
            }
        }
        EXPECT_GT(inView, 0) << yaw;
        // Fewer than all 256 shows the cull removed something at every yaw.
        EXPECT_LT(list.size(), 256u) << yaw;
    }
}

TEST_F(TerrainTest, ATerrainWithoutAMapCullsNothing) {
    // Make gives a terrain with no map built, and the cull must leave the list empty.
    Terrain& t = Make();
    t.Cull(MainCamera().Frustum(), 0);
    EXPECT_EQ(t.Map().visibleList, nullptr);
}

// Camera placed `distance` from the lowest corner of the first patch.
void CameraFromCorner(const Terrain& t, const TerrainPatch& p, float distance) {
    // Half of samplesPerSide is taken from the patch origin to reach its lowest corner; the camera
    // sits `distance` further along -x at height 0.
    int half = t.Map().samplesPerSide >> 1;
    MainCamera().Init(float(p.originX - half) - distance, 0, float(p.originZ - half));
}

TEST_F(TerrainTest, DistanceRuleUsesBandsThatEndStrictlyBelowEachBound) {
    Terrain& t = BuildFrom(256, 16, Flat());
    t.Controls().lod.mode = LodMode::DistanceRule;
    TerrainPatch& p = t.Map().patches[0];
    struct Case {
        float distance, step;
        int level;
    };
    // With a step of 25, levels 1, 2, 3 and 8 begin at 4, 6, 9 and 39 steps (100, 150, 225, 975);
    // a distance just below a bound stays on the level before, and 8 is the last level of a 256
    // map in patches of 16.
    const Case cases[] = {
        {0, 25, 0},   {99, 25, 0},   {100, 25, 1},    {120, 25, 1},     {149.9f, 25, 1}, {150, 25, 2},
        {224, 25, 2}, {225, 25, 3},  {974, 25, 7},    {975, 25, 8},     {5000, 25, 8},   {150, 0, 8},
        {50, -25, 0}, {120, -25, 8}, {120, 1e30f, 1}, {1e6f, 1e30f, 1},
    };
    for (const Case& c : cases) {
        t.Controls().lod.lodStep = c.step;
        // Reset to 5 in each case: the distance rule sets the level outright, so 0 at distance 0
        // shows it does not step one level at a time.
        p.lod = 5;
        CameraFromCorner(t, p, c.distance);
        SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
        EXPECT_EQ(p.lod, c.level) << "distance " << c.distance << " step " << c.step;
    }
}

TEST_F(TerrainTest, ErrorRuleMovesOneLevelPerFrameTowardTheThreshold) {
    Terrain& t = BuildFrom(256, 16, Flat());
    TerrainPatch& p = t.Map().patches[0];
    // Level i's error is 2^i, and level 0 is exact.
    for (int i = 0; i < t.Map().lodCount; ++i) p.errors[i] = i == 0 ? 0 : float(1 << i);  // 0, 2, 4, ..., 256
    // 0.45 x 40 = 18: levels up to 4 (error 16) are good enough.
    CameraFromCorner(t, p, 40);
    std::vector<int> levels;
    // Starting from level 0 after the build, each frame steps one level coarser until level 5
    // (error 32) would exceed 18.
    for (int frame = 0; frame < 6; ++frame) {
        SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
        levels.push_back(p.lod);
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4, 4, 4}));
    // Closer: 0.45 x 10 = 4.5 allows level 2.
    CameraFromCorner(t, p, 10);
    levels.clear();
    // From level 4 the patch steps finer one level per frame, to 3 and then 2, where error 4 fits
    // under 4.5.
    for (int frame = 0; frame < 4; ++frame) {
        SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
        levels.push_back(p.lod);
    }
    EXPECT_EQ(levels, (std::vector<int>{3, 2, 2, 2}));
    // A threshold of 0 steps every patch with an error toward level 0.
    t.SetThreshold(0);
    // Two frames take level 2 down to 0, the only level with error 0.
    SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
    SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
    EXPECT_EQ(p.lod, 0);
}

TEST(ErrorRule, SettlesWhereTheOneLevelStepsWouldEnd) {
    float errors[9];
    for (int i = 0; i < 9; ++i) errors[i] = i == 0 ? 0 : float(1 << i);  // 0, 2, 4, ..., 256
    const struct {
        int from;
        float allowed;
        int level;
    } cases[] = {{0, 18, 4}, {8, 18, 4}, {4, 18, 4}, {0, 4.5f, 2}, {7, 4.5f, 2}, {3, 0, 0}, {0, 1000, 8}};
    // Nine single steps reach any level 0 to 8 from any start, so `stepped` must end where the
    // settled level says. For example, from 8 with 18 allowed: 7, 6, 5, 4, then it stays at 4
    // because error 16 fits.
    for (const auto& c : cases) {
        int stepped = c.from;
        for (int frame = 0; frame < 9; ++frame) stepped = ErrorRuleLevel(stepped, errors, 9, c.allowed);
        EXPECT_EQ(ErrorRuleSettledLevel(c.from, errors, 9, c.allowed), c.level) << c.from << " " << c.allowed;
        EXPECT_EQ(stepped, c.level);
    }
}

TEST(LevelErrors, FourPatchesAtOnceGiveEachPatchsOwnErrors) {
    for (int patchSize : {2, 16, 128}) {
        // lodCount follows 2 log2(patchSize) + 1, giving 3, 9 and 15 levels for the three sizes.
        const int mapSize = 256, w = mapSize + 1, lodCount = 2 * int(std::log2(patchSize)) + 1;
        // Seeded with the size, so each run draws the same heights.
        std::mt19937 random{uint32_t(patchSize)};
        std::vector<uint16_t> heights(size_t(w) * w);
        // About one sample in five takes a full random value cut to 16 bits and the rest stay
        // under 3000, giving sharp spikes.
        for (uint16_t& h : heights) h = uint16_t(random() % 5 == 0 ? random() : random() % 3000);
        // Four patches far apart (or the same one twice), and each alone.
        const int last = mapSize - patchSize;
        // The map's four corner patches, with last = 256 - patchSize as the far origin.
        const PatchOrigin origins[4] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
        std::vector<float> together(4 * lodCount, 0.0f), alone(4 * lodCount, 0.0f);
        // Each lane points at its own lodCount-long slice of `together`.
        float* const lanes[4] = {&together[0], &together[lodCount], &together[2 * lodCount], &together[3 * lodCount]};
        MeasureFourPatchErrors(heights.data(), w, patchSize, origins, lodCount, lanes);
        for (int k = 0; k < 4; ++k)
            MeasurePatchErrors(heights.data(), w, patchSize, origins[k].x, origins[k].z, lodCount,
                               &alone[k * lodCount]);
        // Exact equality: measuring four patches at once must give the same floats as four single
        // measures.
        EXPECT_EQ(together, alone) << patchSize;
        // Some error is above 0, so the match is not just of zeros.
        EXPECT_GT(*std::max_element(alone.begin(), alone.end()), 0.0f);
    }
}

RawHeight Hills() {
    // sin times cos plus 1 lies in 0 to 2, so raw heights span 0 to 30720 and fit 16 bits.
    return [](int c, int r) { return uint16_t((std::sin(c * 0.11f) * std::cos(r * 0.07f) + 1) * 30 * 512); };
}

std::vector<int> Levels(const Terrain& t) {
    std::vector<int> levels;
    for (const TerrainPatch& p : t.Map().patches) levels.push_back(p.lod);
    return levels;
}

TEST_F(TerrainTest, TheFirstFrameAfterABuildDrawsTheSettledLevels) {
    Terrain& t = BuildFrom(256, 16, Hills());
    Look({-40, 45, -120}, 10);
    t.Cull(MainCamera().Frustum(), 0);
    // Levels of every patch, seen or not, after the first cull since the build.
    const std::vector<int> first = Levels(t);
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 0);
    // Thirty more frames from the same place change no level, seen or not.
    for (int frame = 0; frame < 30; ++frame) {
        t.Map().visibleList = nullptr;
        t.Cull(MainCamera().Frustum(), 0);
    }
    EXPECT_EQ(Levels(t), first);
    // A rebuild starts over from level 0 and settles again.
    BuildFrom(256, 16, Hills());
    EXPECT_EQ(Levels(t), std::vector<int>(t.Map().patches.size(), 0));
    t.Cull(MainCamera().Frustum(), 0);
    // The same view settles to the same levels again in a single cull.
    EXPECT_EQ(Levels(t), first);
}

TEST_F(TerrainTest, AfterSettlingFlightStillMovesOneLevelPerFrame) {
    Terrain& t = BuildFrom(256, 16, Hills());
    Look({-100, 45, -120}, 30);
    t.Cull(MainCamera().Frustum(), 0);
    const std::vector<int> settled = Levels(t);
    // A new place and heading far from the first.
    Look({100, 10, 60}, 200);
    t.Map().visibleList = nullptr;
    t.Cull(MainCamera().Frustum(), 0);
    const std::vector<int> moved = Levels(t);
    int changed = 0;
    for (size_t k = 0; k < moved.size(); ++k) {
        // No patch moves more than one level in the frame after settling.
        EXPECT_LE(std::abs(moved[k] - settled[k]), 1) << k;
        changed += moved[k] != settled[k];
    }
    // Some patches did move, so the check above is not met merely by nothing changing.
    EXPECT_GT(changed, 0);
}

TEST_F(TerrainTest, SettlingWaitsUntilTheErrorRuleIsInUse) {
    Terrain& t = BuildFrom(256, 16, Hills());
    Look({-40, 45, -120}, 10);
    for (bool distanceRule : {false, true}) {
        // Frames under the fixed level 0 or the distance rule, then one under
        // the error rule: a single step from level 0 would reach level 1 at most.
        t.Controls().lod.mode = distanceRule ? LodMode::DistanceRule : LodMode::FixedThenErrorRule;
        t.Controls().lod.fixedLod = 0;
        t.Map().visibleList = nullptr;
        t.Cull(MainCamera().Frustum(), 0);
        // All levels are forced back to 0 in either mode, so the error-rule frame starts from 0.
        for (TerrainPatch& p : t.Map().patches) p.lod = 0;
        t.Controls().lod.mode = LodMode::ErrorRule;
        t.Map().visibleList = nullptr;
        t.Cull(MainCamera().Frustum(), 0);
        const std::vector<int> first = Levels(t);
        // Above 1 shows that the first error-rule frame settles rather than stepping once.
        EXPECT_GT(*std::max_element(first.begin(), first.end()), 1) << distanceRule;
        t.Map().visibleList = nullptr;
        t.Cull(MainCamera().Frustum(), 0);
        // A second frame changes nothing, because the levels are already settled.
        EXPECT_EQ(Levels(t), first) << distanceRule;
        // A fresh build before the next pass.
        BuildFrom(256, 16, Hills());
    }
}

TEST_F(TerrainTest, AFlatPatchBecomesCoarserEveryFrameUpToTheCoarsestLevel) {
    // A 64 map in patches of 16 gives 4 x 4 patches and 9 levels, 0 to 8.
    Terrain& t = BuildFrom(64, 16, Flat());
    TerrainPatch& p = t.Map().patches[0];
    for (int i = 0; i < t.Map().lodCount; ++i) EXPECT_EQ(p.errors[i], 0.0f);
    CameraFromCorner(t, p, 30);
    for (int frame = 1; frame <= 12; ++frame) {
        SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
        // Levels go 1, 2, and so on up to 8, then hold at 8 for frames 9 to 12, since a flat patch
        // is exact at every level.
        EXPECT_EQ(p.lod, std::min(frame, t.Map().lodCount - 1));
    }
}

TEST_F(TerrainTest, FixedLevelWhileDynamicLodIsOffThenTheRuleContinues) {
    Terrain& t = BuildFrom(64, 16, Flat());
    TerrainPatch& p = t.Map().patches[3];
    CameraFromCorner(t, p, 30);
    // Two error-rule frames from level 0 on a flat patch reach level 2.
    SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
    SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
    ASSERT_EQ(p.lod, 2);
    t.Controls().lod.mode = LodMode::FixedThenErrorRule;
    t.SetLod(6);
    SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
    EXPECT_EQ(p.lod, 6);
    t.Controls().lod.mode = LodMode::ErrorRule;
    SelectLod(t.Map(), t.Controls().lod, MainCamera().Position(), p);
    // The error rule resumes one step from the fixed level 6, not from 2 and not by settling,
    // which would give 8.
    EXPECT_EQ(p.lod, 7);
}

TEST_F(TerrainTest, SetLodClampsAndSaysSo) {
    Terrain& t = BuildFrom(256, 16, Flat());
    struct Case {
        int level;
        const char* log;
        int fixed;
    };
    // A 256 map in patches of 16 has levels 0 to 8: a level above 8 is refused with a message and
    // clamped, while one below 0 is clamped to 0 with no warning.
    const Case cases[] = {
        {99, "Invalid LoD (max 8)\nLoD set to 8\n", 8},
        {8, "LoD set to 8\n", 8},
        {-3, "LoD set to 0\n", 0},
        {4, "LoD set to 4\n", 4},
    };
    for (const Case& c : cases) {
        ResetConsoleLog();
        t.SetLod(c.level);
        EXPECT_EQ(ConsoleLog(), c.log);
        EXPECT_EQ(t.Controls().lod.fixedLod, c.fixed);
    }
}

TEST_F(TerrainTest, SetLodBeforeAnyMapHasNoLevelsAndStoresZero) {
    for (int level : {5, 0}) {
        // A fresh terrain with no map for each level, so it has no levels and the reported maximum
        // is -1.
        Terrain& t = Make();
        ResetConsoleLog();
        t.SetLod(level);
        EXPECT_EQ(ConsoleLog(), "Invalid LoD (max -1)\nLoD set to 0\n") << level;
        EXPECT_EQ(t.Controls().lod.fixedLod, 0) << level;
    }
}

TEST_F(TerrainTest, SetThresholdRefusesNegativeValues) {
    Terrain& t = Make();
    ResetConsoleLog();
    t.SetThreshold(-1);
    EXPECT_EQ(ConsoleLog(), "Threshold must be positive or zero!\n");
    // The refused value leaves the default 0.45 in place.
    EXPECT_FLOAT_EQ(t.Controls().lod.lodThreshold, 0.45f);
    ResetConsoleLog();
    t.SetThreshold(0);
    // Zero and positive values are taken without a message.
    t.SetThreshold(2.5f);
    EXPECT_EQ(ConsoleLog(), "");
    EXPECT_FLOAT_EQ(t.Controls().lod.lodThreshold, 2.5f);
}

TEST_F(TerrainTest, PlanesHaveNoErrorAndASingleSpikeShowsWhereItIsLost) {
    // Heights that change linearly are exact at every level.
    Terrain& t = BuildFrom(64, 16, [](int c, int r) { return uint16_t(64 * (c + 2 * r)); });
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < t.Map().lodCount; ++i) ASSERT_EQ(t.Map().patches[k].errors[i], 0.0f) << k << " " << i;

    // A spike at sample (1, 1) of the first patch is the centre of a cell of
    // 2: the four-triangle level 1 keeps it, every coarser level loses it
    // once over the patch's 289 samples.
    const float spike = 8000;
    BuildFrom(64, 16, [&](int c, int r) { return uint16_t(c == 1 && r == 1 ? spike : 0); });
    const std::vector<TerrainPatch>& patches = t.Map().patches;
    // Found by origin rather than by index, so the test does not depend on the patch order.
    const TerrainPatch& first = *std::find_if(patches.begin(), patches.end(),
                                              [](const TerrainPatch& p) { return p.originX == 0 && p.originZ == 0; });
    EXPECT_EQ(first.errors[0], 0.0f);
    EXPECT_EQ(first.errors[1], 0.0f);
    // 8000 / 289 is about 27.7, expected at each level from 2 on.
    for (int i = 2; i < t.Map().lodCount; ++i) EXPECT_FLOAT_EQ(first.errors[i], spike / 289) << i;
    // Sample (1, 1) lies inside the first patch, away from its edges, so no neighbour shares it
    // and every other patch stays exact.
    for (int k = 0; k < 16; ++k)
        if (&t.Map().patches[k] != &first) {
            for (int i = 0; i < t.Map().lodCount; ++i) EXPECT_EQ(t.Map().patches[k].errors[i], 0.0f);
        }
}

TEST_F(TerrainTest, APatchOfSizeTwoHasThreeLevels) {
    // 8 samples in patches of 2 give 4 x 4 = 16 patches, and (c r) mod 3 times 700 gives uneven
    // heights.
    Terrain& t = BuildFrom(8, 2, [](int c, int r) { return uint16_t((c * r) % 3 * 700); });
    EXPECT_EQ(t.Map().lodCount, 3);
    bool someError = false;
    // Some patch must lose detail at the coarsest level, 2, so that level is really coarser than
    // level 0.
    for (int k = 0; k < 16; ++k) someError = someError || t.Map().patches[k].errors[2] > 0;
    EXPECT_TRUE(someError);
}

}  // namespace
