// Streamed land's node selection: drawn nodes tile the land without
// overlap, neighbours differ by at most one level, and where a finer node
// meets a coarser one the finer node has fully become its parent's shape
// while the coarser one has not started to blend: the edge is exact.
#include "terrain/node_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

LandLayout FlatLayout() {
    LandLayout layout;
    layout.width = layout.height = 1025;
    layout.spacingX = layout.spacingZ = 10;
    layout.levels = 7;  // the top level's one node spans 1024 samples
    return layout;
}

// Sees everything: no plane, no depth limit.
ViewFrustum AllSeeing(double x, double y, double z) {
    ViewFrustum view;
    view.world.m[12] = float(x);
    view.world.m[13] = float(y);
    view.world.m[14] = float(z);
    view.nearDistance = -1e30f;
    view.farDistance = 1e30f;
    return view;
}

const NodeBounds kFlat{0, 0};
NodeLookup Everything() {
    return [](const NodeKey&) { return &kFlat; };
}

// Blend of a node at a point, as the vertex program computes it.
double Blend(const DrawnNode& node, double distance) {
    return std::clamp((distance - node.morphStart) / (node.morphEnd - node.morphStart), 0.0, 1.0);
}

struct Rect {
    double x0, x1, z0, z1;  // in finest samples
};
Rect RectOf(const LandLayout& layout, const NodeKey& key) {
    const double side = layout.NodeSamples(key.level);
    return {key.x * side, (key.x + 1) * side, key.z * side, (key.z + 1) * side};
}

struct Camera3 {
    double x, y, z;
};

std::vector<Camera3> Cameras() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(-5000, 5000), up(5, 3000);
    std::vector<Camera3> cameras{{0, 10, 0}, {-5100, 50, 5100}, {1234, 200, -876}};
    for (int i = 0; i < 40; ++i) cameras.push_back({across(random), up(random), across(random)});
    return cameras;
}

TEST(NodeSelection, DrawnNodesTileTheLandOnce) {
    const LandLayout layout = FlatLayout();
    const LevelRanges ranges = MakeLevelRanges(layout, {}, 2.0f, 665.0f);
    for (const Camera3& c : Cameras()) {
        Selection selection;
        SelectNodes(layout, ranges, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, Everything(), selection);
        double area = 0;
        for (const DrawnNode& node : selection.drawn) {
            const Rect r = RectOf(layout, node.key);
            area += (r.x1 - r.x0) * (r.z1 - r.z0);
        }
        EXPECT_DOUBLE_EQ(area, 1024.0 * 1024.0);  // the one root's square, no overlap: tiles are nested squares
        std::set<std::tuple<int, int, int>> unique;
        for (const DrawnNode& node : selection.drawn) unique.insert({node.key.level, node.key.x, node.key.z});
        EXPECT_EQ(unique.size(), selection.drawn.size());
        EXPECT_TRUE(selection.wanted.empty());
    }
}

TEST(NodeSelection, NeighboursMeetAtOneLevelApartWithExactEdges) {
    const LandLayout layout = FlatLayout();
    const LevelRanges ranges = MakeLevelRanges(layout, {}, 2.0f, 665.0f);
    int coarserNeighbours = 0;
    for (const Camera3& c : Cameras()) {
        Selection selection;
        SelectNodes(layout, ranges, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, Everything(), selection);
        for (const DrawnNode& fine : selection.drawn)
            for (const DrawnNode& coarse : selection.drawn) {
                if (coarse.key.level <= fine.key.level) continue;
                const Rect a = RectOf(layout, fine.key), b = RectOf(layout, coarse.key);
                // The shared stretch of edge, if they touch along one.
                const bool touchX = a.x1 == b.x0 || a.x0 == b.x1, touchZ = a.z1 == b.z0 || a.z0 == b.z1;
                const double z0 = std::max(a.z0, b.z0), z1 = std::min(a.z1, b.z1);
                const double x0 = std::max(a.x0, b.x0), x1 = std::min(a.x1, b.x1);
                const bool sharesEdge = (touchX && z1 > z0) || (touchZ && x1 > x0);
                if (!sharesEdge) continue;
                ++coarserNeighbours;
                EXPECT_EQ(coarse.key.level, fine.key.level + 1);
                const double step = double(1 << fine.key.level);
                for (double t = 0; t <= 1.0; t += 1.0 / 64) {
                    const double col = touchX ? (a.x1 == b.x0 ? a.x1 : a.x0) : x0 + t * (x1 - x0);
                    const double row = touchX ? z0 + t * (z1 - z0) : (a.z1 == b.z0 ? a.z1 : a.z0);
                    if (std::fmod(col, step) != 0 || std::fmod(row, step) != 0) continue;
                    const double dx = layout.WorldX(col) - c.x, dz = layout.WorldZ(row) - c.z;
                    const double d = std::sqrt(dx * dx + c.y * c.y + dz * dz);
                    EXPECT_DOUBLE_EQ(Blend(fine, d), 1.0) << "the finer node is its parent's shape at the edge";
                    EXPECT_DOUBLE_EQ(Blend(coarse, d), 0.0) << "the coarser node has not begun to blend";
                }
            }
    }
    EXPECT_GT(coarserNeighbours, 50);  // the cameras do see level changes
}

TEST(NodeSelection, AMissingChildKeepsTheParentAndIsWantedCoarsestFirst) {
    const LandLayout layout = FlatLayout();
    const LevelRanges ranges = MakeLevelRanges(layout, {}, 2.0f, 665.0f);
    // Only levels 6 and 5 are loaded, and one level-5 node is not.
    const NodeLookup lookup = [](const NodeKey& key) -> const NodeBounds* {
        if (key.level == 5 && key.x == 1 && key.z == 1) return nullptr;
        return key.level >= 5 ? &kFlat : nullptr;
    };
    Selection selection;
    SelectNodes(layout, ranges, AllSeeing(0, 10, 0), 0, 10, 0, lookup, selection);
    ASSERT_EQ(selection.drawn.size(), 1u);
    EXPECT_EQ(selection.drawn[0].key, (NodeKey{6, 0, 0}));
    ASSERT_EQ(selection.wanted.size(), 1u);
    EXPECT_EQ(selection.wanted[0], (NodeKey{5, 1, 1}));

    // With level 5 whole, the level-4 children near the camera come first.
    const NodeLookup coarse = [](const NodeKey& key) { return key.level >= 5 ? &kFlat : nullptr; };
    SelectNodes(layout, ranges, AllSeeing(0, 10, 0), 0, 10, 0, coarse, selection);
    ASSERT_FALSE(selection.wanted.empty());
    EXPECT_EQ(selection.wanted.front().level, 4);
    EXPECT_EQ(selection.wanted.front(), (NodeKey{4, 2, 2}));  // the node under the camera (column 512.5)
}

TEST(NodeSelection, RangesHoldTheErrorOnScreenAndDoubleWithLevel) {
    const LandLayout layout = FlatLayout();
    const float pixelsPerTangent = 384.0f / std::tan(0.5f);
    struct Case {
        std::vector<float> errors;
        float pixels;
    } cases[] = {{{}, 2.0f}, {{50, 80, 120, -1, -1, -1, -1}, 2.0f}, {{5, 5, 5, 5, 5, 5, 5}, 0.5f}};
    for (const Case& c : cases) {
        const LevelRanges ranges = MakeLevelRanges(layout, c.errors, c.pixels, pixelsPerTangent);
        double largest = 0;
        for (int level = 0; level < layout.levels; ++level) {
            const double error = level < int(c.errors.size()) && c.errors[level] >= 0 ? c.errors[level] : 0;
            largest = std::max(largest, error);
            const double range = ranges.range[level];
            // Beyond the range the largest error of the skipped levels fits in the allowed pixels.
            EXPECT_LE(largest / range * pixelsPerTangent, c.pixels * 1.0001);
            EXPECT_GE(range, kLeastRangeInNodes * layout.NodeSamples(level) * layout.spacingX);
            if (level > 0) {
                EXPECT_GE(range, 2 * ranges.range[level - 1]);
            }
        }
    }
}

}  // namespace
