// Which nodes of streamed land are drawn this frame. Each node is split by
// its own error: how far its surface misses the finer levels' (`detail`),
// seen from the camera, against the error allowed on screen; smooth ground
// stays coarse beside rough ground. A node's children blend toward its
// surface over the last quarter of its split distance, so a node has
// become its parent's shape by the time the parent takes its place.
// The error allowed is the finest the frame's triangle budget allows: a
// best-first walk splits the nodes of largest error on screen first until
// the budget is spent, and the error of the first node it cannot split is
// the error in effect. Pure: the cache is asked through a function.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/earth.h"
#include "base/view_frustum.h"
#include "stream/land_source.h"

// Share of a split distance where the children start to blend toward
// their parent.
constexpr double kMorphStartShare = 0.75;
// A node splits within at least this many of its children's sides: the
// blend toward the parent then ends before any coarser neighbour is reached.
constexpr double kLeastRangeInNodes = 6.0;

struct NodeBounds {
    float lowest = 0, highest = 0;  // world heights
    // What drawing the node instead of the finer levels loses (metres).
    float detail = 0;
    // How far its children's heights reach past its own surface (metres).
    float childSpread = 0;
    // On the globe: the sphere (ECEF) that holds the node and its parent's shape.
    Vec3d centre{};
    float radius = 0;
};

// What the walk knows of the globe the land lies on; null on flat land.
// The view and the camera are in the frame's coordinates.
struct GlobeSight {
    EarthFrame frame;
    Vec3d eye;                   // ECEF
    double column = 0, row = 0;  // the finest sample under the camera
    double occluderRadius = 0;   // BehindHorizon's: no ground dips inside it
};

struct SelectionRules {
    float pixelError = 2;        // the finest error on screen, pixels
    float pixelsPerTangent = 1;  // the screen's pixels per unit of tangent
    double triangleBudget = std::numeric_limits<double>::infinity();
    int trianglesPerNode = 1;
    // The error in effect is at least this: after the budget made it coarser
    // it eases back toward the finest over frames, not at once.
    float easedError = 0;
};

// A node to draw: its key and its blend range.
struct DrawnNode {
    NodeKey key;
    float morphStart = 0, morphEnd = 0;
};

// The cache's answer for a node: its bounds, or null when it is not loaded.
using NodeLookup = std::function<const NodeBounds*(const NodeKey&)>;

struct Selection {
    std::vector<DrawnNode> drawn;  // no two overlap; together they cover the land in view
    std::vector<NodeKey> wanted;   // children to load, most needed first
    float pixelError = 0;          // the error on screen in effect
    bool easing = false;           // held coarser than the budget needs by the easing
    int visited = 0;
    // How many levels coarser the land under the camera is drawn than the
    // view wants it, while the finer nodes are not loaded yet.
    int levelsShortUnderCamera = 0;
};

// The top level's nodes must be loaded; a node whose children are not all
// loaded is drawn whole and its missing children are wanted.
// On the globe (`globe` not null) nodes are spheres: the distance is to the
// sphere, the view tests the sphere, and nodes behind the Earth's limb are
// neither drawn nor wanted.
void SelectNodes(const LandLayout& layout, const SelectionRules& rules, const ViewFrustum& view, double cameraX,
                 double cameraY, double cameraZ, const NodeLookup& lookup, Selection& out,
                 const GlobeSight* globe = nullptr);

// Within this distance of the camera a node of the level is split,
// whatever its error: kLeastRangeInNodes of its children's sides.
double LeastSplitDistance(const LandLayout& layout, int level);
// How far from the camera a node with this detail is split at an error
// on screen of pixelError.
double SplitDistance(const LandLayout& layout, int level, float detail, float pixelError, float pixelsPerTangent);

// World box of a node.
struct NodeBox {
    double west, east, south, north;
    float lowest, highest;
};
NodeBox BoxOf(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds);
// From a point to the nearest point of a box, 0 inside it.
double DistanceToBox(const NodeBox& box, double x, double y, double z);
// From the camera to a node: to its box on flat land, to its sphere on the globe.
double DistanceToNode(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds, double x, double y,
                      double z, const GlobeSight* globe);
