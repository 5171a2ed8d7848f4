// The implicit quadtree: layout, leaf lookup, vertical bounds and the
// per-frame culling traversal that collects the visible patches.
#include "terrain/quadtree.h"

#include <cmath>
#include <cstdio>
#include "console/console.h"
#include "terrain/terrain.h"

uint16_t QuadTreeRadius(uint32_t halfSize, uint32_t halfHeight) {
    double s = halfSize, h = halfHeight;
    return uint16_t(uint32_t(std::sqrt(h * h + 2 * s * s)) + 1);
}

uint32_t QuadTreeNodeLevel(uint32_t node) {
    uint32_t level = 0;
    for (uint32_t start = 1; node >= start; start = 4 * start + 1) ++level;
    return level;
}

uint32_t QuadTree::FindLeaf(float x, float z) const {
    uint32_t i = 0;
    while (i < firstLeaf) {
        const QuadTreeNode& node = nodes[i];
        i = 4 * i + 1 + (x > node.centerX ? 1 : 0) + (z > node.centerZ ? 2 : 0);
    }
    return i;
}

void QuadTree::ExtendBounds(uint32_t leaf, float low, float high) {
    uint32_t i = leaf;
    for (;;) {
        QuadTreeNode& node = nodes[i];
        int curLow = node.centerY - node.halfHeight, curHigh = node.centerY + node.halfHeight;
        if (low >= curLow && high <= curHigh) return;
        // A lower bound of 0 counts as empty and takes the incoming bound.
        float newLow = low < curLow || curLow == 0 ? std::trunc(low) : float(curLow);
        float newHigh = high > curHigh ? std::ceil(high) : float(curHigh);
        node.centerY = int16_t((newLow + newHigh) * 0.5f + 0.5f);
        node.halfHeight = uint16_t((newHigh - newLow) * 0.5f);
        node.radius = QuadTreeRadius(node.halfSize, node.halfHeight);
        if (i == 0) return;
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
    tree.nodes = new QuadTreeNode[tree.nodeCount];

    QuadTreeNode& root = tree.nodes[0];
    root.halfSize = uint16_t(mapSize >> 1);
    root.radius = QuadTreeRadius(root.halfSize, 0);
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

void Terrain::BuildQuadTree(int mapSize, int newPatchSize) {
    LayoutQuadTree(quadTree, mapSize, newPatchSize);
    char text[50];
    snprintf(text, sizeof text, "Built QuadTree: Nodes: %d, Levels: %d\n", int(quadTree.nodeCount),
             int(quadTree.levels));
    Console::Print(text);
}

void Terrain::CullNode(uint32_t i) {
    if (!ready || !HasMap()) return;
    const QuadTreeNode& node = quadTree.nodes[i];
    Vector3 center{float(node.centerX), float(node.centerY), float(node.centerZ)};
    int result = camera->TestSphere(center, float(node.radius));
    uint32_t firstLeaf = quadTree.firstLeaf;
    if (i >= firstLeaf) {
        if (result != FrustumOutside) AddVisiblePatch(&patches[i - firstLeaf]);
        return;
    }
    if (result == FrustumInside) {
        // Everything below is inside: add the node's run of leaves untested.
        uint32_t j = i, count = 1;
        while (j < firstLeaf) {
            j = 4 * j + 1;
            count *= 4;
        }
        for (uint32_t k = 0; k < count; ++k) AddVisiblePatch(&patches[j - firstLeaf + k]);
    } else if (result == FrustumIntersect) {
        for (uint32_t child = 4 * i + 1; child <= 4 * i + 4; ++child) CullNode(child);
    }
}

void Terrain::AddVisiblePatch(TerrainPatch* patch) {
    patch->next = visibleList;
    visibleList = patch;
    SelectLod(patch);
}
