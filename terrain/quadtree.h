// The implicit quadtree over the terrain's patches.
#pragma once
#include <cstdint>

struct QuadTreeNode;

struct QuadTree {
    QuadTreeNode* nodes = nullptr;
    uint32_t levels = 0;
    uint32_t nodeCount = 0;
    uint32_t firstLeaf = 0;

    uint32_t FindLeaf(float x, float z) const;
    void ExtendBounds(uint32_t leaf, float low, float high);
};
