// The mesh every node of streamed land is drawn with: one shared grid of
// kNodeSide² vertices with a skirt hanging from each edge (so that no crack
// between nodes of different levels shows the background), and per node a
// stream of its own and its parent's heights on the same vertices.
#pragma once
#include <cstdint>
#include <vector>
#include "stream/land_source.h"

constexpr int kGridVertices = kNodeSide * kNodeSide;
constexpr int kSkirtVertices = 4 * kNodeSide;
constexpr int kNodeVertices = kGridVertices + kSkirtVertices;

// What a node's buffer holds per vertex: its own and its parent's height.
struct NodeVertex {
    float height, coarseHeight;
};
// On the globe: its own and its parent's position relative to the node's
// centre, ECEF axes.
struct GlobeNodeVertex {
    float own[3], coarse[3];
};

// The shared grid: (column, row, skirt) per vertex, the skirts after the grid.
std::vector<float> GridVertices();
// Two triangles per cell, split from its north-west to its south-east
// corner (the split the readers' parent surfaces assume), counter-clockwise
// seen from above; then each skirt facing out of the node.
std::vector<uint16_t> GridIndices();
// A node's heights on the shared grid's vertices, a skirt vertex with the
// heights of the edge vertex it hangs from.
std::vector<NodeVertex> NodeVertices(const NodeGrid& grid);
// Whether a node carries its positions on the Earth.
inline bool OnGlobe(const NodeGrid& grid) { return !grid.positions.empty(); }
// How far a node's skirts hang below its edges on the globe: past its
// height range and the parent's, a sample step, and what a chord of its
// parent's edge cuts under the curved Earth, so that no crack to a
// neighbour one level apart shows through.
double GlobeSkirtDepth(const NodeGrid& grid);
// A node's positions on the shared grid's vertices (NodeGrid::positions),
// a skirt vertex GlobeSkirtDepth down along NodeGrid::up from its edge vertex.
std::vector<GlobeNodeVertex> GlobeNodeVertices(const NodeGrid& grid);
