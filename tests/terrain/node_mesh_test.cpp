// The node mesh on the globe: skirts hang along the node's vertical, deep
// enough to close the gap to a neighbour drawn by its parent's chords on
// the curved Earth.
#include <gtest/gtest.h>

#include "base/earth.h"
#include "terrain/node_mesh.h"

namespace {

// A node on the ellipsoid at heights 0 (its parent's shape its own), its
// samples `degrees` apart from (latitude, longitude) at its north-west corner.
NodeGrid NodeOnEllipsoid(double latitude, double longitude, double degrees) {
    NodeGrid grid;
    auto place = [&](double column, double row) {
        return EcefOf({latitude - row * degrees, longitude + column * degrees, 0});
    };
    const double middle = 0.5 * kNodeQuads;
    grid.centre = place(middle, middle);
    grid.up = UpAt(latitude - middle * degrees, longitude + middle * degrees);
    grid.heights.assign(kGridVertices, 0);
    grid.coarseHeights = grid.heights;
    for (int row = 0; row < kNodeSide; ++row)
        for (int column = 0; column < kNodeSide; ++column) {
            const Vec3d p = place(column, row) - grid.centre;
            const float xyz[3] = {float(p.x), float(p.y), float(p.z)};
            grid.positions.insert(grid.positions.end(), xyz, xyz + 3);
            grid.positions.insert(grid.positions.end(), xyz, xyz + 3);
        }
    return grid;
}

Vec3d Own(const GlobeNodeVertex& v) { return {v.own[0], v.own[1], v.own[2]}; }

TEST(GlobeNodeMesh, SkirtsHangAlongTheVerticalPastTheGapToAParentsChord) {
    struct Case {
        const char* name;
        double latitude, longitude, degrees;
    };
    const Case cases[] = {
        {"90 m cells near the equator", -8, -35, 0.0008},
        {"10 km cells in the south", -60, 120, 0.09},
        {"a world raster's coarse level", 40, -100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeGrid grid = NodeOnEllipsoid(c.latitude, c.longitude, c.degrees);
        const std::vector<GlobeNodeVertex> vertices = GlobeNodeVertices(grid);
        ASSERT_EQ(vertices.size(), size_t(kNodeVertices));
        const double depth = GlobeSkirtDepth(grid);
        // The north edge's skirt: each vertex straight below its edge vertex.
        for (int i = 0; i < kNodeSide; ++i) {
            const Vec3d drop = Own(vertices[i]) - Own(vertices[kGridVertices + i]);
            EXPECT_NEAR(Length(drop), depth, 1e-3 * depth);
            EXPECT_NEAR(Dot(drop, grid.up), depth, 1e-3 * depth) << "along the node's vertical";
        }
        // A neighbour one level coarser draws the edge as chords between
        // every second sample: the skirt reaches past the gap to them.
        for (int i = 0; i + 2 < kNodeSide; i += 2) {
            const Vec3d chord = 0.5 * (Own(vertices[i]) + Own(vertices[i + 2]));
            EXPECT_LT(Length(Own(vertices[i + 1]) - chord), depth);
        }
    }
}

}  // namespace
