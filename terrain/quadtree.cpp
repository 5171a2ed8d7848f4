// The implicit quadtree: layout, leaf lookup and vertical bounds.
#include "terrain/quadtree.h"

#include <cmath>

// The sphere's radius is the box's half-diagonal, sqrt(h² + 2s²), truncated and raised by one so
// it never falls short: s = 3, h = 4 gives sqrt(34) ≈ 5.83, so 6.
uint16_t QuadTreeRadius(uint32_t halfSize, uint32_t halfHeight) {
    double s = halfSize, h = halfHeight;
    return uint16_t(uint32_t(std::sqrt(h * h + 2 * s * s)) + 1);
}

uint32_t QuadTreeNodeLevel(uint32_t node) {
    uint32_t level = 0;
    // Level L starts at index (4^L − 1) / 3, so 1, 5, 21…; node 4 is level 1 and node 5 is level
    // 2.
    for (uint32_t start = 1; node >= start; start = 4 * start + 1) ++level;
    return level;
}

uint32_t QuadTree::FindLeaf(float x, float z) const {
    uint32_t i = 0;
    while (i < firstLeaf) {
        const QuadTreeNode& node = nodes[i];
        // Bit 1 picks the greater-x child and bit 2 the greater-z child, the same bits
        // LayoutQuadTree places children by.
        i = 4 * i + 1 + (x > node.centerX ? 1 : 0) + (z > node.centerZ ? 2 : 0);
    }
    return i;
}

void QuadTree::ExtendBounds(uint32_t leaf, float low, float high) {
    uint32_t i = leaf;
    for (;;) {
        QuadTreeNode& node = nodes[i];
        int curLow = node.centerY - node.halfHeight, curHigh = node.centerY + node.halfHeight;
        // The walk up stops at the first node whose extent already holds [low, high].
        if (low >= curLow && high <= curHigh) return;
        // A lower bound of 0 counts as empty and takes the incoming bound.
        float newLow = low < curLow || curLow == 0 ? std::trunc(low) : float(curLow);
        float newHigh = high > curHigh ? std::ceil(high) : float(curHigh);
        node.centerY = int16_t((newLow + newHigh) * 0.5f + 0.5f);
        node.halfHeight = uint16_t((newHigh - newLow) * 0.5f);
        node.radius = QuadTreeRadius(node.halfSize, node.halfHeight);
        if (i == 0) return;
        // The inverse of the 4i + 1 .. 4i + 4 child indexing: node 7's parent is 1.
        i = (i - 1) / 4;
        low = newLow;
        high = newHigh;
    }
}

void LayoutQuadTree(QuadTree& tree, int mapSize, int patchSize) {
    uint32_t levels = 1;
    while ((patchSize << (levels - 1)) < mapSize) ++levels;
    uint32_t leaves = 1u << (2 * (levels - 1));
    tree.levels = levels;
    tree.nodeCount = (4 * leaves - 1) / 3;
    tree.firstLeaf = tree.nodeCount - leaves;
    tree.nodes.assign(tree.nodeCount, QuadTreeNode{});

    QuadTreeNode& root = tree.nodes[0];
    root.halfSize = uint16_t(mapSize >> 1);
    root.radius = QuadTreeRadius(root.halfSize, 0);
    // Breadth-first order lays out each parent before its children, starting from the root centred
    // at 0.
    for (uint32_t i = 1; i < tree.nodeCount; ++i) {
        const QuadTreeNode& parent = tree.nodes[(i - 1) / 4];
        QuadTreeNode& node = tree.nodes[i];
        int h = parent.halfSize >> 1, child = int((i - 1) % 4);
        node.halfSize = uint16_t(h);
        node.radius = QuadTreeRadius(h, 0);
        node.centerX = int16_t(parent.centerX + (child & 1 ? h : -h));
        node.centerZ = int16_t(parent.centerZ + (child & 2 ? h : -h));
    }
}
