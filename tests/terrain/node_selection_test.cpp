// Streamed land's node selection: drawn nodes tile the land without
// overlap, neighbours differ by at most one level, and where a finer node
// meets a coarser one the finer node has fully become its parent's shape
// while the coarser one has not started to blend: the edge is exact. Each
// node is split by its own error, and the triangle budget sets the finest
// error on screen it allows.
#include "terrain/node_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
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

// Where a finer drawn node shares a stretch of edge with a coarser one:
// points along it (1/64 of the stretch apart), in finest samples.
struct SharedEdge {
    DrawnNode fine, coarse;
    std::vector<std::pair<double, double>> points;  // (column, row)
};
std::vector<SharedEdge> SharedEdges(const LandLayout& layout, const Selection& selection) {
    std::vector<SharedEdge> edges;
    for (const DrawnNode& fine : selection.drawn)
        for (const DrawnNode& coarse : selection.drawn) {
            if (coarse.key.level <= fine.key.level) continue;
            const Rect a = RectOf(layout, fine.key), b = RectOf(layout, coarse.key);
            const bool touchX = a.x1 == b.x0 || a.x0 == b.x1, touchZ = a.z1 == b.z0 || a.z0 == b.z1;
            const double z0 = std::max(a.z0, b.z0), z1 = std::min(a.z1, b.z1);
            const double x0 = std::max(a.x0, b.x0), x1 = std::min(a.x1, b.x1);
            if (!((touchX && z1 > z0) || (touchZ && x1 > x0))) continue;
            SharedEdge edge{fine, coarse, {}};
            for (double t = 0; t <= 1.0; t += 1.0 / 64) {
                const double col = touchX ? (a.x1 == b.x0 ? a.x1 : a.x0) : x0 + t * (x1 - x0);
                const double row = touchX ? z0 + t * (z1 - z0) : (a.z1 == b.z0 ? a.z1 : a.z0);
                edge.points.push_back({col, row});
            }
            edges.push_back(edge);
        }
    return edges;
}

double DistanceTo(const LandLayout& layout, const std::pair<double, double>& point, const Camera3& c) {
    const double dx = layout.WorldX(point.first) - c.x, dz = layout.WorldZ(point.second) - c.z;
    return std::sqrt(dx * dx + c.y * c.y + dz * dz);
}

TEST(NodeSelection, DrawnNodesTileTheLandOnce) {
    const LandLayout layout = FlatLayout();
    const SelectionRules rules{2.0f, 665.0f};
    for (const Camera3& c : Cameras()) {
        Selection selection;
        SelectNodes(layout, rules, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, Everything(), selection);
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
    const SelectionRules rules{2.0f, 665.0f};
    int coarserNeighbours = 0;
    for (const Camera3& c : Cameras()) {
        Selection selection;
        SelectNodes(layout, rules, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, Everything(), selection);
        for (const SharedEdge& edge : SharedEdges(layout, selection)) {
            ++coarserNeighbours;
            EXPECT_EQ(edge.coarse.key.level, edge.fine.key.level + 1);
            const double step = double(1 << edge.fine.key.level);
            for (const auto& point : edge.points) {
                if (std::fmod(point.first, step) != 0 || std::fmod(point.second, step) != 0) continue;
                const double d = DistanceTo(layout, point, c);
                EXPECT_DOUBLE_EQ(Blend(edge.fine, d), 1.0) << "the finer node is its parent's shape at the edge";
                EXPECT_DOUBLE_EQ(Blend(edge.coarse, d), 0.0) << "the coarser node has not begun to blend";
            }
        }
    }
    EXPECT_GT(coarserNeighbours, 50);  // the cameras do see level changes
}

TEST(NodeSelection, AMissingChildKeepsTheParentAndIsWantedCoarsestFirst) {
    const LandLayout layout = FlatLayout();
    const SelectionRules rules{2.0f, 665.0f};
    // Only levels 6 and 5 are loaded, and one level-5 node is not.
    const NodeLookup lookup = [](const NodeKey& key) -> const NodeBounds* {
        if (key.level == 5 && key.x == 1 && key.z == 1) return nullptr;
        return key.level >= 5 ? &kFlat : nullptr;
    };
    Selection selection;
    SelectNodes(layout, rules, AllSeeing(0, 10, 0), 0, 10, 0, lookup, selection);
    ASSERT_EQ(selection.drawn.size(), 1u);
    EXPECT_EQ(selection.drawn[0].key, (NodeKey{6, 0, 0}));
    ASSERT_EQ(selection.wanted.size(), 1u);
    EXPECT_EQ(selection.wanted[0], (NodeKey{5, 1, 1}));
    // Ten metres up, the view wants the finest level under the camera.
    EXPECT_EQ(selection.levelsShortUnderCamera, 6);

    // With level 5 whole, the level-4 children near the camera come first.
    const NodeLookup coarse = [](const NodeKey& key) { return key.level >= 5 ? &kFlat : nullptr; };
    SelectNodes(layout, rules, AllSeeing(0, 10, 0), 0, 10, 0, coarse, selection);
    ASSERT_FALSE(selection.wanted.empty());
    EXPECT_EQ(selection.wanted.front().level, 4);
    EXPECT_EQ(selection.wanted.front(), (NodeKey{4, 2, 2}));  // the node under the camera (column 512.5)
    EXPECT_EQ(selection.levelsShortUnderCamera, 5);

    SelectNodes(layout, rules, AllSeeing(0, 10, 0), 0, 10, 0, Everything(), selection);
    EXPECT_EQ(selection.levelsShortUnderCamera, 0);
}

// Land whose nodes' detail is given by a rule of their place and level,
// kept alive for the lookup's answers.
struct DetailedLand {
    std::map<std::tuple<int, int, int>, NodeBounds> nodes;
    std::function<float(const LandLayout&, const NodeKey&)> detail;
    NodeLookup Lookup(const LandLayout& layout) {
        return [this, &layout](const NodeKey& key) -> const NodeBounds* {
            NodeBounds& bounds = nodes[{key.level, key.x, key.z}];
            bounds.detail = detail(layout, key);
            return &bounds;
        };
    }
};

// Detail that doubles from each level to the next coarser one, as rough
// land's does at least.
float RoughDetail(const NodeKey& key, double metres) {
    return key.level == 0 ? 0.0f : float(metres * std::pow(2.0, key.level - 1));
}

double NodeDistance(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds, const Camera3& c) {
    return DistanceToBox(BoxOf(layout, key, bounds), c.x, c.y, c.z);
}

// Rough here, smooth there: a random roughness per finest node of the
// flat layout, a node as rough as the roughest ground under it.
struct RoughPatches {
    std::vector<float> roughness = std::vector<float>(64 * 64);
    RoughPatches() {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> share(0.02f, 1.0f);
        for (float& r : roughness) r = share(random);
    }
    float operator()(const LandLayout&, const NodeKey& key) const {
        const int side = 1 << key.level;
        float roughest = 0;
        for (int z = key.z * side; z < std::min((key.z + 1) * side, 64); ++z)
            for (int x = key.x * side; x < std::min((key.x + 1) * side, 64); ++x)
                roughest = std::max(roughest, roughness[z * 64 + x]);
        return RoughDetail(key, 3.0 * roughest);
    }
};

TEST(NodeSelection, EveryNodeDrawnWholeKeepsItsOwnErrorWithinThePixelsAllowed) {
    const LandLayout layout = FlatLayout();
    const float pixelsPerTangent = 384.0f / std::tan(0.5f);
    DetailedLand land{{}, RoughPatches()};
    const NodeLookup lookup = land.Lookup(layout);
    int splitByError = 0;
    for (const float pixels : {0.5f, 2.0f, 8.0f})
        for (const Camera3& c : Cameras()) {
            const SelectionRules rules{pixels, pixelsPerTangent};
            Selection selection;
            SelectNodes(layout, rules, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, lookup, selection);
            EXPECT_FLOAT_EQ(selection.pixelError, pixels) << "no budget: the finest error is in effect";
            for (const DrawnNode& node : selection.drawn) {
                if (node.key.level == 0) continue;
                const NodeBounds& bounds = *lookup(node.key);
                const double distance = NodeDistance(layout, node.key, bounds, c);
                EXPECT_GE(distance, LeastSplitDistance(layout, node.key.level) * 0.9999);
                EXPECT_LE(bounds.detail * pixelsPerTangent / distance, pixels * 1.0001)
                    << "level " << node.key.level << " at " << distance;
                // A node splits no farther off than half its parent's split distance.
                const NodeKey parent{node.key.level + 1, node.key.x / 2, node.key.z / 2};
                if (parent.level < layout.levels) {
                    const double own = SplitDistance(layout, node.key.level, bounds.detail, pixels, pixelsPerTangent);
                    const double parents =
                        SplitDistance(layout, parent.level, lookup(parent)->detail, pixels, pixelsPerTangent);
                    EXPECT_LE(own, 0.5 * parents * 1.0001);
                    EXPECT_FLOAT_EQ(node.morphEnd, float(parents));
                    splitByError += parents > LeastSplitDistance(layout, parent.level);
                }
            }
        }
    EXPECT_GT(splitByError, 100);  // the errors, not the least distances, decided
}

std::vector<std::tuple<int, int, int>> KeysOf(const std::vector<DrawnNode>& drawn) {
    std::vector<std::tuple<int, int, int>> keys;
    for (const DrawnNode& node : drawn) keys.push_back({node.key.level, node.key.x, node.key.z});
    return keys;
}

int TrianglesOf(const Selection& selection, const SelectionRules& rules) {
    return int(selection.drawn.size()) * rules.trianglesPerNode;
}

TEST(NodeSelection, TheBudgetSetsTheFinestErrorWhoseTrianglesFitIt) {
    const LandLayout layout = FlatLayout();
    const float pixelsPerTangent = 384.0f / std::tan(0.5f);
    DetailedLand land;
    land.detail = [](const LandLayout&, const NodeKey& key) { return RoughDetail(key, 20.0); };
    const NodeLookup lookup = land.Lookup(layout);
    const Camera3 c{100, 150, -300};
    const ViewFrustum view = AllSeeing(c.x, c.y, c.z);
    Selection unbounded;
    SelectNodes(layout, {2.0f, pixelsPerTangent}, view, c.x, c.y, c.z, lookup, unbounded);
    double lastError = 0;
    for (const double share : {0.8, 0.5, 0.3}) {
        const SelectionRules rules{2.0f, pixelsPerTangent, share * TrianglesOf(unbounded, {}) * 512, 512};
        Selection selection;
        SelectNodes(layout, rules, view, c.x, c.y, c.z, lookup, selection);
        EXPECT_LE(TrianglesOf(selection, rules), rules.triangleBudget);
        EXPECT_GT(selection.pixelError, 2.0f);
        EXPECT_GT(selection.pixelError, lastError) << "a smaller budget, a coarser error";
        lastError = selection.pixelError;
        // The finest: a hair finer would not fit.
        Selection finer;
        SelectNodes(layout, {selection.pixelError * 0.999f, pixelsPerTangent}, view, c.x, c.y, c.z, lookup, finer);
        EXPECT_GT(TrianglesOf(finer, rules), rules.triangleBudget);
        // The same view, the same selection.
        Selection again;
        SelectNodes(layout, rules, view, c.x, c.y, c.z, lookup, again);
        EXPECT_EQ(again.pixelError, selection.pixelError);
        EXPECT_EQ(KeysOf(again.drawn), KeysOf(selection.drawn));
    }
}

TEST(NodeSelection, SmoothGroundBesideRoughGroundDrawsAsCoarselyAsAlone) {
    const LandLayout layout = FlatLayout();
    const float pixelsPerTangent = 384.0f / std::tan(0.5f);
    const double middle = layout.width / 2.0;
    auto inSmoothHalf = [&](const NodeKey& key) { return RectOf(layout, key).x1 <= middle; };
    auto detailOf = [&](bool roughHalf) {
        return [=](const LandLayout& l, const NodeKey& key) {
            const bool rough = roughHalf && RectOf(l, key).x1 > middle;
            return RoughDetail(key, rough ? 8.0 : 0.05);
        };
    };
    DetailedLand halfRough, smooth;
    halfRough.detail = detailOf(true);
    smooth.detail = detailOf(false);
    int compared = 0;
    for (const Camera3& c : Cameras()) {
        if (c.x > 0) continue;  // over the smooth half
        auto smoothNodes = [&](DetailedLand& land) {
            Selection selection;
            SelectNodes(layout, {2.0f, pixelsPerTangent}, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, land.Lookup(layout),
                        selection);
            return std::count_if(selection.drawn.begin(), selection.drawn.end(),
                                 [&](const DrawnNode& node) { return inSmoothHalf(node.key); });
        };
        const double alone = double(smoothNodes(smooth)), beside = double(smoothNodes(halfRough));
        EXPECT_LE(beside, 1.2 * alone) << c.x << ", " << c.y << ", " << c.z;
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

// Where rough ground meets smooth ground, nodes split at different
// distances: the finer node's edge may not have finished its blend where
// the coarser one begins. The levels still meet one apart, and the step
// left there (which the skirts close) stays within a few times the error
// on screen, even on this land whose roughness changes fiftyfold from one
// finest node to the next.
TEST(NodeSelection, WhereSplitDistancesDifferTheStepAtAnEdgeStaysWithinTheError) {
    const LandLayout layout = FlatLayout();
    const float pixelsPerTangent = 384.0f / std::tan(0.5f);
    DetailedLand land{{}, RoughPatches()};
    const NodeLookup lookup = land.Lookup(layout);
    for (const float pixels : {0.5f, 2.0f}) {
        int edges = 0, unfinished = 0;
        double worstStep = 0;
        for (const Camera3& c : Cameras()) {
            Selection selection;
            SelectNodes(layout, {pixels, pixelsPerTangent}, AllSeeing(c.x, c.y, c.z), c.x, c.y, c.z, lookup, selection);
            for (const SharedEdge& edge : SharedEdges(layout, selection)) {
                ++edges;
                EXPECT_EQ(edge.coarse.key.level, edge.fine.key.level + 1);
                // What each side still differs from the shape both meet in: the
                // finer node's remaining blend of its parent's detail, the
                // coarser node's begun blend of its own parent's.
                const NodeKey& fine = edge.fine.key;
                const NodeKey& coarse = edge.coarse.key;
                const double fineDetail = lookup({fine.level + 1, fine.x / 2, fine.z / 2})->detail;
                const double coarseDetail = coarse.level + 1 < layout.levels
                                                ? lookup({coarse.level + 1, coarse.x / 2, coarse.z / 2})->detail
                                                : 0.0;
                bool finished = true;
                for (const auto& point : edge.points) {
                    const double d = DistanceTo(layout, point, c);
                    const double blendFine = Blend(edge.fine, d), blendCoarse = Blend(edge.coarse, d);
                    const double metres = (1 - blendFine) * fineDetail + blendCoarse * coarseDetail;
                    worstStep = std::max(worstStep, metres * pixelsPerTangent / d);
                    finished = finished && blendFine == 1.0 && blendCoarse == 0.0;
                }
                unfinished += !finished;
            }
        }
        std::printf("%.1f px: %d of %d edges between levels not exact, the largest step %.3f px\n", pixels, unfinished,
                    edges, worstStep);
        EXPECT_GT(unfinished, 0) << "the land's roughness varies enough to make split distances differ";
        EXPECT_LE(worstStep, 4 * pixels);
    }
}

}  // namespace
