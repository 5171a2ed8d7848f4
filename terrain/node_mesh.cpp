/*
 * Builds the shared node mesh and each node's vertex stream. Vertices are ordered as the
 * kNodeSide² grid row by row, then four skirts of kNodeSide vertices, north, south, west, east.
 * Skirt vertex i of side s sits at kGridVertices + s * kNodeSide + i in every function here, and
 * EdgeVertex gives the grid vertex it copies. On flat land a skirt keeps its edge's heights and is
 * marked by the third grid value 1. On the globe it is moved GlobeSkirtDepth down along the node's
 * up vector.
 */
#include "terrain/node_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The grid vertex an edge's skirt hangs from: side 0 north, 1 south, 2 west, 3 east.
int EdgeVertex(int side, int i) {
    // Example: side 1, i = 2 gives kNodeQuads * kNodeSide + 2, the third vertex of row kNodeQuads;
    // side 2, i = 2 gives 2 * kNodeSide, the first vertex of row 2.
    switch (side) {
        case 0: return i;
        case 1: return kNodeQuads * kNodeSide + i;
        case 2: return i * kNodeSide;
        default: return i * kNodeSide + kNodeQuads;
    }
}

}  // namespace

std::vector<float> GridVertices() {
    std::vector<float> vertices;
    vertices.reserve(3 * kNodeVertices);
    for (int row = 0; row < kNodeSide; ++row)
        for (int column = 0; column < kNodeSide; ++column)
            vertices.insert(vertices.end(), {float(column), float(row), 0.0f});
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kNodeSide; ++i) {
            const int edge = EdgeVertex(side, i);
            // A skirt vertex repeats its edge vertex's column and row, so only the third value, 1,
            // sets it apart.
            vertices.insert(vertices.end(), {float(edge % kNodeSide), float(edge / kNodeSide), 1.0f});
        }
    return vertices;
}

std::vector<uint16_t> GridIndices() {
    std::vector<uint16_t> indices;
    for (int row = 0; row < kNodeQuads; ++row)
        for (int column = 0; column < kNodeQuads; ++column) {
            const uint16_t nw = uint16_t(row * kNodeSide + column), ne = uint16_t(nw + 1);
            const uint16_t sw = uint16_t(nw + kNodeSide), se = uint16_t(sw + 1);
            indices.insert(indices.end(), {nw, sw, se, nw, se, ne});
        }
    for (int side = 0; side < 4; ++side) {
        // Walking the edge with the node on the left keeps the skirt's front outward.
        const bool reversed = side == 0 || side == 3;
        for (int k = 0; k < kNodeQuads; ++k) {
            // North and east edges run from k + 1 to k, the other two from k to k + 1.
            const int a = reversed ? k + 1 : k, b = reversed ? k : k + 1;
            const uint16_t top0 = uint16_t(EdgeVertex(side, a)), top1 = uint16_t(EdgeVertex(side, b));
            // The low vertex is the skirt copy of the same edge position, offset past the grid by
            // its side's block.
            const uint16_t low0 = uint16_t(kGridVertices + side * kNodeSide + a);
            const uint16_t low1 = uint16_t(kGridVertices + side * kNodeSide + b);
            indices.insert(indices.end(), {top0, low0, low1, top0, low1, top1});
        }
    }
    return indices;
}

std::vector<NodeVertex> NodeVertices(const NodeGrid& grid) {
    std::vector<NodeVertex> vertices(kNodeVertices);
    for (int k = 0; k < kGridVertices; ++k) vertices[k] = {grid.heights[k], grid.coarseHeights[k]};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kNodeSide; ++i)
            vertices[kGridVertices + side * kNodeSide + i] = vertices[EdgeVertex(side, i)];
    return vertices;
}

namespace {

double Distance(const float* a, const float* b) {
    return std::sqrt(double(a[0] - b[0]) * (a[0] - b[0]) + double(a[1] - b[1]) * (a[1] - b[1]) +
                     double(a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

double GlobeSkirtDepth(const NodeGrid& grid) {
    // Positions hold six floats per sample, own xyz then the parent's, so p + 6 * k is sample k's
    // own position.
    const float* p = grid.positions.data();
    // The longest cell side along the node's first row and column (a
    // geographic raster's cells narrow toward a pole).
    double step = 0;
    // Checks the first and last rows and columns, taking the longest side seen.
    for (int i = 0; i < kNodeQuads; ++i) {
        step = std::max(step, Distance(p + 6 * i, p + 6 * (i + 1)));
        step = std::max(step, Distance(p + 6 * i * kNodeSide, p + 6 * (i + 1) * kNodeSide));
        step = std::max(step, Distance(p + 6 * (kNodeQuads * kNodeSide + i), p + 6 * (kNodeQuads * kNodeSide + i + 1)));
        step =
            std::max(step, Distance(p + 6 * (i * kNodeSide + kNodeQuads), p + 6 * ((i + 1) * kNodeSide + kNodeQuads)));
    }
    // A chord of length L under radius R cuts L² / (8R) below the arc: a 2 km parent step on a
    // 6,400 km radius gives about 0.08 m.
    const double parentStep = 2 * step;
    const double sagitta = parentStep * parentStep / (8 * kEarthPolarRadius);
    // Depth is the node's height range plus one step plus that sagitta.
    return double(grid.highest - grid.lowest) + step + sagitta;
}

std::vector<GlobeNodeVertex> GlobeNodeVertices(const NodeGrid& grid) {
    std::vector<GlobeNodeVertex> vertices(kNodeVertices);
    static_assert(sizeof(GlobeNodeVertex) == 6 * sizeof(float), "a vertex is a sample's six floats");
    std::memcpy(vertices.data(), grid.positions.data(), kGridVertices * sizeof(GlobeNodeVertex));
    const double depth = GlobeSkirtDepth(grid);
    const float down[3] = {float(-depth * grid.up.x), float(-depth * grid.up.y), float(-depth * grid.up.z)};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kNodeSide; ++i) {
            GlobeNodeVertex& skirt = vertices[kGridVertices + side * kNodeSide + i];
            // Both the own and the parent's position drop by the same vector, so the skirt hangs
            // equally far below either surface.
            skirt = vertices[EdgeVertex(side, i)];
            for (int a = 0; a < 3; ++a) {
                skirt.own[a] += down[a];
                skirt.coarse[a] += down[a];
            }
        }
    return vertices;
}
