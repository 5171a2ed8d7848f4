// Streamed land's node selection on the globe: nodes are spheres on the
// Earth, split by their error seen from the eye as on flat land, those
// behind the Earth's limb neither drawn nor wanted, within the budget.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "base/earth.h"
#include "terrain/node_selection.h"

namespace {

// The land: 60° a side on a geographic grid, wider than any low eye sees
// over the Earth's limb.
constexpr double kDegreesAcross = 60;
constexpr int kSamples = 16385;
constexpr double kDegreesPerSample = kDegreesAcross / (kSamples - 1);
constexpr double kNorth = 30;  // latitude of row 0; column 0 at longitude 0

LandLayout GlobeLayout() {
    LandLayout layout;
    layout.width = layout.height = kSamples;
    layout.spacingX = layout.spacingZ = kDegreesPerSample * kEarthEquatorRadius * M_PI / 180;
    layout.levels = 11;  // the top level's one node spans 16384 samples
    return layout;
}

Geodetic PlaceOf(double column, double row, double height = 0) {
    return {kNorth - row * kDegreesPerSample, column * kDegreesPerSample, height};
}

// Nodes on the ellipsoid, each missing its finer levels by a twentieth of
// its side: the sphere around its corners, edges and middle from EcefOf.
class GlobeLand {
public:
    explicit GlobeLand(const LandLayout& layout, int finestLoaded = 0) : layout_(layout), finest_(finestLoaded) {}

    const NodeBounds& Bounds(const NodeKey& key) {
        NodeBounds& bounds = nodes_[{key.level, key.x, key.z}];
        if (bounds.radius > 0) return bounds;
        const double side = layout_.NodeSamples(key.level);
        bounds.detail = float(0.05 * side * layout_.spacingX);
        bounds.centre = EcefOf(PlaceOf((key.x + 0.5) * side, (key.z + 0.5) * side));
        double radius = 0;
        for (double u : {0.0, 0.5, 1.0})
            for (double v : {0.0, 0.5, 1.0})
                radius =
                    std::max(radius, Length(EcefOf(PlaceOf((key.x + u) * side, (key.z + v) * side)) - bounds.centre));
        bounds.radius = float(radius);
        return bounds;
    }
    NodeLookup Lookup() {
        return
            [this](const NodeKey& key) -> const NodeBounds* { return key.level >= finest_ ? &Bounds(key) : nullptr; };
    }

private:
    LandLayout layout_;
    int finest_;
    std::map<std::tuple<int, int, int>, NodeBounds> nodes_;
};

// Sees everything the horizon leaves: no plane, no depth limit.
ViewFrustum AllSeeing(Vec3d eye) {
    ViewFrustum view;
    view.world.m[12] = float(eye.x);
    view.world.m[13] = float(eye.y);
    view.world.m[14] = float(eye.z);
    view.nearDistance = -1e30f;
    view.farDistance = 1e30f;
    return view;
}

double SamplesCovered(const LandLayout& layout, const Selection& selection) {
    double area = 0;
    for (const DrawnNode& node : selection.drawn) {
        const double side = layout.NodeSamples(node.key.level);
        area += side * side;
    }
    return area;
}

struct GlobeCase {
    const char* name;
    double column, row, altitude;  // the eye above a sample
    int finestLoaded;
    double budgetShare;  // of the unbounded selection's triangles; 0 for none
    bool wholeLandInSight;
};

TEST(GlobeSelection, NearNodesSplitNodesBehindTheLimbStayOutAndTheBudgetHolds) {
    const LandLayout layout = GlobeLayout();
    const float pixelsPerTangent = 384.0f / std::tan(0.5f);
    const GlobeCase cases[] = {
        {"low over the middle", 8192.3, 8191.7, 100, 0, 0, false},
        {"low over a corner", 3.2, 4.1, 1000, 0, 0, false},
        {"low, the finer levels not loaded", 9000.5, 4000.5, 300, 3, 0, false},
        {"low, half the triangles", 8192.3, 8191.7, 100, 0, 0.5, false},
        {"far out in space", 8192, 8192, 2e7, 0, 0, true},
    };
    for (const GlobeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Geodetic ground = PlaceOf(c.column, c.row);
        GlobeSight sight;
        sight.frame = FrameAt(ground.latitude, ground.longitude);
        sight.eye = EcefOf(PlaceOf(c.column, c.row, c.altitude));
        sight.column = c.column;
        sight.row = c.row;
        sight.occluderRadius = kEarthPolarRadius;  // the land never below the ellipsoid
        const Vec3d eye = ToFrame(sight.frame, sight.eye);
        const ViewFrustum view = AllSeeing(eye);
        GlobeLand land(layout, c.finestLoaded);
        SelectionRules rules{2.0f, pixelsPerTangent, std::numeric_limits<double>::infinity(), 512};
        if (c.budgetShare > 0) {
            Selection unbounded;
            SelectNodes(layout, rules, view, eye.x, eye.y, eye.z, land.Lookup(), unbounded, &sight);
            rules.triangleBudget = c.budgetShare * double(unbounded.drawn.size()) * rules.trianglesPerNode;
        }
        Selection selection;
        SelectNodes(layout, rules, view, eye.x, eye.y, eye.z, land.Lookup(), selection, &sight);
        ASSERT_FALSE(selection.drawn.empty());

        EXPECT_LE(double(selection.drawn.size()) * rules.trianglesPerNode, rules.triangleBudget);
        if (c.budgetShare > 0) {
            EXPECT_GT(selection.pixelError, rules.pixelError) << "the budget made it coarser";
        }
        for (const DrawnNode& node : selection.drawn) {
            const NodeBounds& bounds = land.Bounds(node.key);
            EXPECT_FALSE(BehindHorizon(sight.eye, bounds.centre, bounds.radius, sight.occluderRadius))
                << "drawn behind the limb: level " << node.key.level << " " << node.key.x << "," << node.key.z;
        }
        for (const NodeKey& key : selection.wanted) {
            const NodeBounds& parent = land.Bounds({key.level + 1, key.x / 2, key.z / 2});
            EXPECT_FALSE(BehindHorizon(sight.eye, parent.centre, parent.radius, sight.occluderRadius));
        }
        EXPECT_EQ(selection.wanted.empty(), c.finestLoaded == 0);

        // The land under a low eye is drawn at its finest loaded level (or
        // wanted finer while it loads); the far side of the land is culled.
        const double whole = double(layout.NodeSamples(layout.levels - 1)) * layout.NodeSamples(layout.levels - 1);
        if (c.wholeLandInSight) {
            EXPECT_EQ(SamplesCovered(layout, selection), whole);
            continue;
        }
        EXPECT_LT(SamplesCovered(layout, selection), 0.5 * whole) << "the land past the limb is drawn";
        const auto under = std::find_if(selection.drawn.begin(), selection.drawn.end(), [&](const DrawnNode& node) {
            const double side = layout.NodeSamples(node.key.level);
            return int(c.column / side) == node.key.x && int(c.row / side) == node.key.z;
        });
        ASSERT_NE(under, selection.drawn.end()) << "nothing drawn under the eye";
        if (c.budgetShare == 0) {
            EXPECT_EQ(under->key.level, c.finestLoaded);
        }
        if (c.finestLoaded > 0) {
            EXPECT_GT(selection.levelsShortUnderCamera, 0);
        }
    }
}

}  // namespace
