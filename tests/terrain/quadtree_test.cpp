/*
 * Tests the quadtree that LayoutQuadTree builds over a square map, using a flat node array in
 * which node i's four children sit at 4i+1 to 4i+4 and the leaves fill the end from firstLeaf. The
 * tests check the layout sizes, where children are placed, the bounding spheres, FindLeaf, how
 * ExtendBounds widens heights up to the root, and QuadTreeNodeLevel.
 */
#include "terrain/quadtree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Tree {
    QuadTree tree;
    // Lays the tree out at construction, so every test starts from a fresh layout whose nodes have
    // no heights yet.
    Tree(int mapSize, int patchSize) { LayoutQuadTree(tree, mapSize, patchSize); }
    const QuadTreeNode& operator[](uint32_t i) const { return tree.nodes[i]; }
};

TEST(QuadTreeTest, LayoutOfTheExampleMaps) {
    struct Case {
        int mapSize, patchSize;
        uint32_t levels, nodeCount, firstLeaf;
        uint16_t rootHalf, leafHalf;
    };
    // For 256/16 there are 16 x 16 = 256 leaf patches and 1 + 4 + 16 + 64 + 256 = 341 nodes on 5
    // levels, so the first leaf is 341 - 256 = 85. Half sizes are 256 / 2 at the root and 16 / 2
    // at a leaf. A 16 map has one node that is both root and leaf.
    const Case cases[] = {
        {256, 16, 5, 341, 85, 128, 8},
        {16, 16, 1, 1, 0, 8, 8},
        {32, 16, 2, 5, 1, 16, 8},
    };
    for (const Case& c : cases) {
        Tree t(c.mapSize, c.patchSize);
        SCOPED_TRACE(c.mapSize);
        EXPECT_EQ(t.tree.levels, c.levels);
        EXPECT_EQ(t.tree.nodeCount, c.nodeCount);
        EXPECT_EQ(t.tree.firstLeaf, c.firstLeaf);
        EXPECT_EQ(t[0].halfSize, c.rootHalf);
        // The last node is a leaf, and the root is centred on the origin, so the map spans
        // -rootHalf to +rootHalf.
        EXPECT_EQ(t[t.tree.nodeCount - 1].halfSize, c.leafHalf);
        EXPECT_EQ(t[0].centerX, 0);
        EXPECT_EQ(t[0].centerZ, 0);
    }
}

TEST(QuadTreeTest, ChildrenSplitTheirParentInTheOrderOfTheQuadrants) {
    Tree t(256, 16);
    for (uint32_t i = 0; i < t.tree.firstLeaf; ++i) {
        const QuadTreeNode& p = t[i];
        int h = p.halfSize / 2;
        // The quadrant order is -x-z, +x-z, -x+z, +x+z. For example, the root (0, 0, half 128)
        // gives child 1 at (-64, -64) with half 64.
        const int dx[4] = {-h, h, -h, h}, dz[4] = {-h, -h, h, h};
        for (int c = 0; c < 4; ++c) {
            const QuadTreeNode& child = t[4 * i + 1 + c];
            EXPECT_EQ(child.centerX, p.centerX + dx[c]);
            EXPECT_EQ(child.centerZ, p.centerZ + dz[c]);
            EXPECT_EQ(child.halfSize, h);
        }
    }
}

TEST(QuadTreeTest, EverySphereHoldsItsBox) {
    Tree t(256, 16);
    for (uint32_t i = 0; i < t.tree.nodeCount; ++i) {
        double s = t[i].halfSize, h = t[i].halfHeight;
        // The radius must reach a box corner, sqrt(s² + s² + h²), and may exceed it by at most one
        // unit of rounding up. A flat leaf gives sqrt(128) = 11.3.
        EXPECT_GE(t[i].radius, std::sqrt(2 * s * s + h * h)) << i;
        EXPECT_LE(t[i].radius, std::sqrt(2 * s * s + h * h) + 1) << i;
    }
}

TEST(QuadTreeTest, FindLeafReturnsTheLeafWhoseSquareHoldsThePoint) {
    Tree t(256, 16);
    // Taking the first child at each step from the root gives 1, 5, 21, 85, which is the -x-z
    // corner leaf.
    EXPECT_EQ(t.tree.FindLeaf(-120, -120), 85u);
    for (uint32_t leaf = t.tree.firstLeaf; leaf < t.tree.nodeCount; ++leaf) {
        const QuadTreeNode& n = t[leaf];
        EXPECT_EQ(t.tree.FindLeaf(n.centerX, n.centerZ), leaf);
        // An offset of 7.9 stays inside a leaf's half size of 8.
        EXPECT_EQ(t.tree.FindLeaf(n.centerX - 7.9f, n.centerZ + 7.9f), leaf);
    }
    // On a dividing line the lower side wins.
    EXPECT_EQ(t.tree.FindLeaf(0, 0), t.tree.FindLeaf(-0.5f, -0.5f));
    EXPECT_NE(t.tree.FindLeaf(0, 0), t.tree.FindLeaf(0.5f, 0.5f));
    Tree single(16, 16);
    EXPECT_EQ(single.tree.FindLeaf(3, -5), 0u);
}

TEST(QuadTreeTest, ExtendBoundsRoundsOutwardAndTreatsALowerBoundOfZeroAsEmpty) {
    Tree t(256, 16);
    uint32_t leaf = 200;
    // The range rounds out to 0..10, which gives centre 5 and half 5. Its lower bound of 0 leaves
    // the node counted as empty, so the next call replaces the range instead of joining it: 5..20
    // becomes centre 13 and half 7, and the radius becomes int(sqrt(7² + 2 * 8²)) + 1 = 14.
    t.tree.ExtendBounds(leaf, 0.3f, 9.2f);
    EXPECT_EQ(t[leaf].centerY, 5);
    EXPECT_EQ(t[leaf].halfHeight, 5);
    t.tree.ExtendBounds(leaf, 5, 20);
    EXPECT_EQ(t[leaf].centerY, 13);
    EXPECT_EQ(t[leaf].halfHeight, 7);
    EXPECT_EQ(t[leaf].radius, uint16_t(std::sqrt(49.0 + 128.0)) + 1);

    uint32_t other = 300;
    t.tree.ExtendBounds(other, 3, 6);  // an odd span loses half a unit at the bottom
    EXPECT_EQ(t[other].centerY, 5);
    EXPECT_EQ(t[other].halfHeight, 1);
}

TEST(QuadTreeTest, ExtendBoundsWidensEveryAncestorUpToTheRoot) {
    Tree t(256, 16);
    uint32_t leaf = 170;
    // Leaf 170 climbs through 42, 10 and 2, and node 90 climbs through 22, 5 and 1, both by the
    // parent formula (n - 1) / 4.
    t.tree.ExtendBounds(leaf, 2, 40);
    t.tree.ExtendBounds(90, 10, 100);
    for (uint32_t i : {leaf, 90u}) {
        for (uint32_t n = i;; n = (n - 1) / 4) {
            EXPECT_GE(t[n].centerY + t[n].halfHeight, i == leaf ? 40 : 100) << n;
            if (n == 0) break;
        }
    }
    // The root encloses both ranges; a node off both paths stays empty.
    EXPECT_LE(t[0].centerY - t[0].halfHeight, 3);
    // Node 300 is a leaf on neither ancestor path.
    EXPECT_EQ(t[300].halfHeight, 0);
    EXPECT_EQ(t[300].centerY, 0);
}

TEST(QuadTreeTest, NodeLevelsStartAtOneFiveTwentyOne) {
    // Level starts are partial sums of powers of four. Each level is checked at its first index
    // and its last index.
    const uint32_t starts[] = {0, 1, 5, 21, 85, 341};
    for (uint32_t level = 0; level + 1 < 6; ++level) {
        EXPECT_EQ(QuadTreeNodeLevel(starts[level]), level);
        EXPECT_EQ(QuadTreeNodeLevel(starts[level + 1] - 1), level);
    }
}

}  // namespace
