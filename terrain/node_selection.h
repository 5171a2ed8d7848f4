// Which nodes of streamed land are drawn this frame: a quadtree walk from
// the top level that splits a node while the camera is within the range of
// the level below and all four children are loaded. Each level's range
// bounds its error on screen; its last quarter is where a node's vertices
// blend toward its parent's surface, so a node has become its parent's
// shape by the time the parent takes its place. Pure: the cache is asked
// through a function.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "base/view_frustum.h"
#include "stream/land_source.h"

// Share of a level's range where its vertices start to blend toward the
// parent level.
constexpr double kMorphStartShare = 0.75;
// A level's range spans at least this many of its nodes: the blend toward
// the parent then ends before any coarser neighbour is reached.
constexpr double kLeastRangeInNodes = 6.0;

// range[L]: level L is drawn within this distance of the camera, beyond it
// level L + 1; the top level reaches everywhere.
struct LevelRanges {
    std::vector<double> range;
};

// How large the height errors of a level's loaded nodes are: a histogram
// of their errors (what drawing the parent instead loses, in metres) in
// bins a quarter octave wide.
struct ErrorHistogram {
    static constexpr int kBins = 128;
    static constexpr double kSmallest = 1.0 / 256;  // upper bound of bin 0
    uint32_t counts[kBins] = {};
    uint32_t total = 0;

    void Add(float error);
    // The error that the given share of nodes stays within (an upper bin
    // bound), or -1 while no node was added.
    float Quantile(double share) const;
};

// Share of a level's nodes whose error its range keeps within the allowed
// error on screen: the rare cliff may exceed it, so that its few nodes do
// not pull the whole level's range out (at the largest error a rough land
// would draw a million triangles).
constexpr double kErrorShare = 0.9;

// errors[L]: the height error of level L + 1 against level L (metres),
// negative while unknown. pixelsPerRadian: the screen's pixels
// per unit of tangent. Ranges grow with level, at least doubling.
LevelRanges MakeLevelRanges(const LandLayout& layout, const std::vector<float>& errors, float pixelError,
                            float pixelsPerTangent);

struct NodeBounds {
    float lowest = 0, highest = 0;  // world heights
};

// A node to draw: its key and its blend range.
struct DrawnNode {
    NodeKey key;
    float morphStart = 0, morphEnd = 0;
};

// The cache's answer for a node: its height bounds, or null when it is not
// loaded.
using NodeLookup = std::function<const NodeBounds*(const NodeKey&)>;

struct Selection {
    std::vector<DrawnNode> drawn;  // no two overlap; together they cover the land in view
    std::vector<NodeKey> wanted;   // children to load, coarsest and nearest first
    int visited = 0;
};

// The top level's nodes must be loaded; a node whose children are not all
// loaded is drawn whole and its missing children are wanted.
void SelectNodes(const LandLayout& layout, const LevelRanges& ranges, const ViewFrustum& view, double cameraX,
                 double cameraY, double cameraZ, const NodeLookup& lookup, Selection& out);

// World box of a node.
struct NodeBox {
    double west, east, south, north;
    float lowest, highest;
};
NodeBox BoxOf(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds);
// From a point to the nearest point of a box, 0 inside it.
double DistanceToBox(const NodeBox& box, double x, double y, double z);
