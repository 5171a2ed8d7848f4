// The implicit quadtree over the terrain's patches: one array, breadth
// first, children of node i at 4i + 1 .. 4i + 4, so the leaves under any
// node are one contiguous run of the patches array.
#pragma once
#include <cstdint>
#include <vector>

// A node's box is [centerX +- halfSize] x [centerY +- halfHeight] x
// [centerZ +- halfSize] in centred coordinates; culling tests the sphere of
// `radius` around the centre. Heights are whole world units.
struct QuadTreeNode {
    int16_t centerX = 0;
    int16_t centerY = 0;
    int16_t centerZ = 0;
    uint16_t halfSize = 0;
    uint16_t halfHeight = 0;
    uint16_t radius = 0;
};

struct QuadTree {
    std::vector<QuadTreeNode> nodes;
    uint32_t levels = 0;
    uint32_t nodeCount = 0;
    uint32_t firstLeaf = 0;

    // Leaf whose square holds the centred point; a point on a dividing line
    // goes to the lower side.
    uint32_t FindLeaf(float x, float z) const;
    // Widens the leaf's vertical extent to [low, high] (world units) and
    // carries the widening up to the root.
    void ExtendBounds(uint32_t leaf, float low, float high);
};

// Allocates and lays out the nodes of a complete tree whose leaves are the
// patches of a map; vertical extents start empty.
void LayoutQuadTree(QuadTree& tree, int mapSize, int patchSize);

// Depth of node i (0 for the root).
uint32_t QuadTreeNodeLevel(uint32_t node);
// Sphere radius of a box with these half extents.
uint16_t QuadTreeRadius(uint32_t halfSize, uint32_t halfHeight);
