// Patch index lists and stitching: exact cover of the patch square, one
// winding, and border vertices that match the neighbours, for every patch
// size, level, border mask and coarser neighbour level on each side.
//
// Cover is checked through the edges: take every triangle's directed edges
// as +1 on the lower-to-higher vertex number and -1 the other way. When all
// triangles keep one (positive) winding and the summed edges of a patch are
// exactly the square's outline, traced once through the border vertices the
// neighbours have, the triangles cover the square exactly once (a gap or an
// overlap leaves an edge unpaired), and no vertex lies inside another
// triangle's edge (such a T-junction leaves unpaired edges too).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include "terrain/index_lists.h"

namespace {

struct Edge {
    uint32_t key;  // lower vertex << 16 | higher vertex
    int net;
    bool operator<(const Edge& o) const { return key < o.key; }
};
using Edges = std::vector<Edge>;

struct ListFacts {
    Edges edges;  // summed, zero sums dropped, sorted
    int64_t doubledArea = 0;
    bool oneWinding = true;
};

int LodCountOf(int patchSize) {
    int count = 1;
    for (int s = patchSize; s > 1; s /= 2) count += 2;
    return count;
}

Edges Summed(Edges edges) {
    std::sort(edges.begin(), edges.end());
    Edges out;
    for (const Edge& e : edges) {
        if (!out.empty() && out.back().key == e.key)
            out.back().net += e.net;
        else
            out.push_back(e);
        if (out.back().net == 0) out.pop_back();
    }
    return out;
}

void AddEdge(Edges& edges, int a, int b, int weight = 1) {
    if (a < b)
        edges.push_back({uint32_t(a) << 16 | uint32_t(b), weight});
    else
        edges.push_back({uint32_t(b) << 16 | uint32_t(a), -weight});
}

ListFacts Facts(const std::vector<uint16_t>& indices, int patchSize) {
    ListFacts facts;
    Edges edges;
    int row = patchSize + 1;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        int v[3] = {indices[t], indices[t + 1], indices[t + 2]};
        int ax = v[1] % row - v[0] % row, az = v[1] / row - v[0] / row;
        int bx = v[2] % row - v[0] % row, bz = v[2] / row - v[0] / row;
        int64_t cross = int64_t(ax) * bz - int64_t(az) * bx;
        if (cross <= 0) facts.oneWinding = false;
        facts.doubledArea += cross;
        for (int k = 0; k < 3; ++k) AddEdge(edges, v[k], v[(k + 1) % 3]);
    }
    facts.edges = Summed(std::move(edges));
    return facts;
}

// The square's outline along one side, traced counter-clockwise (the
// winding of the triangles) through vertices `spacing` apart, negated so a
// correct patch sums to nothing.
Edges NegatedOutline(int patchSize, int side, int spacing) {
    Edges edges;
    int row = patchSize + 1, p = patchSize;
    for (int s = 0; s < p; s += spacing) {
        switch (side) {
            case 0: AddEdge(edges, s * row + p, (s + spacing) * row + p, -1); break;  // +x: z up
            case 1: AddEdge(edges, p * row + s + spacing, p * row + s, -1); break;    // +z: x down
            case 2: AddEdge(edges, (s + spacing) * row, s * row, -1); break;          // -x: z down
            default: AddEdge(edges, s, s + spacing, -1); break;                       // -z: x up
        }
    }
    return Summed(std::move(edges));
}

std::vector<uint16_t> LevelList(int patchSize, int level, int mask) {
    std::vector<uint16_t> out(6 * patchSize * patchSize + 64);
    out.resize(WriteLevelList(patchSize, level, mask, out.data()));
    return out;
}

std::vector<uint16_t> Stitch(int patchSize, int level, int side, int neighbourLevel) {
    std::vector<uint16_t> out(24 * patchSize + 64);
    out.resize(WriteStitch(patchSize, level, side, neighbourLevel, out.data()));
    return out;
}

Edges Merged(const Edges& a, const Edges& b) {
    Edges out(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), out.begin());
    return out;
}

bool SumsToNothing(const Edges& sorted) {
    for (size_t i = 0; i < sorted.size();) {
        int net = 0;
        size_t j = i;
        for (; j < sorted.size() && sorted[j].key == sorted[i].key; ++j) net += sorted[j].net;
        if (net != 0) return false;
        i = j;
    }
    return true;
}

struct Failure {
    int patchSize, level, mask;
    std::array<int, 4> neighbourLevels;
};

// Every combination for one patch size; returns the first that fails.
bool CheckPatchSize(int patchSize, Failure& failure) {
    int lodCount = LodCountOf(patchSize);
    int64_t square = 2 * int64_t(patchSize) * patchSize;
    for (int level = 0; level < lodCount; ++level) {
        int own = 1 << EdgeClass(level);
        std::vector<int> coarser;
        for (int nl = level + 1; nl < lodCount; ++nl)
            if (EdgeClass(nl) > EdgeClass(level)) coarser.push_back(nl);
        // Per side: the stitch of each coarser level with its outline, and
        // the plain outline of an unflagged side.
        std::vector<Edges> flagged[4], plain(4);
        std::vector<int64_t> stitchArea[4];
        std::vector<bool> stitchWinding[4];
        for (int side = 0; side < 4; ++side) {
            plain[side] = NegatedOutline(patchSize, side, own);
            for (int nl : coarser) {
                ListFacts facts = Facts(Stitch(patchSize, level, side, nl), patchSize);
                flagged[side].push_back(
                    Summed(Merged(facts.edges, NegatedOutline(patchSize, side, 1 << EdgeClass(nl)))));
                stitchArea[side].push_back(facts.doubledArea);
                stitchWinding[side].push_back(facts.oneWinding);
            }
        }
        for (int mask = 0; mask < 16; ++mask) {
            if (mask != 0 && coarser.empty()) continue;  // no neighbour can flag a side
            ListFacts list = Facts(LevelList(patchSize, level, mask), patchSize);
            std::array<int, 4> choice{};
            for (;;) {
                Edges sum = list.edges;
                int64_t area = list.doubledArea;
                bool winding = list.oneWinding;
                for (int side = 0; side < 4; ++side) {
                    bool isFlagged = mask & (1 << side);
                    sum = Merged(sum, isFlagged ? flagged[side][choice[side]] : plain[side]);
                    if (isFlagged) {
                        area += stitchArea[side][choice[side]];
                        winding = winding && stitchWinding[side][choice[side]];
                    }
                }
                if (!winding || area != square || !SumsToNothing(sum)) {
                    failure = {patchSize, level, mask, {}};
                    for (int side = 0; side < 4; ++side)
                        failure.neighbourLevels[side] = mask & (1 << side) ? coarser[choice[side]] : -1;
                    return false;
                }
                // Next combination of neighbour levels on the flagged sides.
                int side = 0;
                for (; side < 4; ++side) {
                    if (!(mask & (1 << side))) continue;
                    if (++choice[side] < int(coarser.size())) break;
                    choice[side] = 0;
                }
                if (side == 4) break;
            }
        }
    }
    return true;
}

TEST(IndexListsTest, EveryListWithItsStitchingCoversThePatchOnceWithoutTJunctions) {
    for (int patchSize = 2; patchSize <= 128; patchSize *= 2) {
        Failure failure{};
        EXPECT_TRUE(CheckPatchSize(patchSize, failure))
            << "patch size " << failure.patchSize << ", level " << failure.level << ", mask " << failure.mask
            << ", neighbour levels +x " << failure.neighbourLevels[0] << " +z " << failure.neighbourLevels[1] << " -x "
            << failure.neighbourLevels[2] << " -z " << failure.neighbourLevels[3];
    }
}

TEST(IndexListsTest, TheCheckCatchesAGapAnOverlapAndATJunction) {
    const int p = 4;
    ListFacts whole = Facts(LevelList(p, 0, 0), p);
    Edges outline;
    for (int side = 0; side < 4; ++side) outline = Merged(outline, NegatedOutline(p, side, 1));
    ASSERT_TRUE(SumsToNothing(Merged(whole.edges, outline)));

    std::vector<uint16_t> gap = LevelList(p, 0, 0);
    gap.resize(gap.size() - 3);
    EXPECT_FALSE(SumsToNothing(Merged(Facts(gap, p).edges, outline)));

    std::vector<uint16_t> overlap = LevelList(p, 0, 0);
    overlap.insert(overlap.end(), overlap.begin(), overlap.begin() + 3);
    EXPECT_FALSE(SumsToNothing(Merged(Facts(overlap, p).edges, outline)));

    // Level 2 (cells of 2) beside level 0 cells without stitching: the coarse
    // cell's long edges meet the fine vertices in their middle.
    std::vector<uint16_t> mixed = LevelList(2, 2, 0);
    ListFacts coarse = Facts(mixed, 2), fine = Facts(LevelList(2, 0, 0), 2);
    EXPECT_TRUE(coarse.oneWinding && fine.oneWinding);
    Edges fineOutline, coarseOutline;
    for (int side = 0; side < 4; ++side) {
        fineOutline = Merged(fineOutline, NegatedOutline(2, side, 1));
        coarseOutline = Merged(coarseOutline, NegatedOutline(2, side, 2));
    }
    EXPECT_FALSE(SumsToNothing(Merged(coarse.edges, fineOutline)));
    EXPECT_TRUE(SumsToNothing(Merged(coarse.edges, coarseOutline)));
}

TEST(IndexListsTest, ListSizesOfTheFinestAndCoarsestLevels) {
    EXPECT_EQ(int(LevelList(16, 0, 0).size()), 512 * 3);
    EXPECT_EQ(int(LevelList(16, 8, 0).size()), 2 * 3);
    EXPECT_EQ(int(LevelList(16, 7, 0).size()), 4 * 3);
    EXPECT_EQ(int(LevelList(2, 1, 0).size()), 4 * 3);
}

TEST(IndexListsTest, StitchAgainstAThreeLevelsCoarserNeighbourStartsWithTheCoarseTriangle) {
    std::vector<uint16_t> stitch = Stitch(16, 0, 2, 3);
    ASSERT_GE(stitch.size(), 3u);
    const int row = 17;
    EXPECT_EQ(stitch[0], 0 * row + 0);
    EXPECT_EQ(stitch[1], 2 * row + 1);
    EXPECT_EQ(stitch[2], 4 * row + 0);
}

TEST(IndexListsTest, EqualEdgeClassesNeedNoStitching) {
    EXPECT_TRUE(Stitch(16, 1, 0, 2).empty());
    EXPECT_TRUE(Stitch(16, 3, 1, 4).empty());
    EXPECT_FALSE(Stitch(16, 2, 1, 3).empty());
}

TEST(IndexListsTest, TheIndexBufferHoldsEveryListOfEveryPatchSize) {
    for (int patchSize = 2; patchSize <= 128; patchSize *= 2) {
        int lodCount = LodCountOf(patchSize);
        int64_t indices = 0;
        for (int level = 0; level < lodCount; ++level) {
            for (int mask = 0; mask < 16; ++mask) indices += LevelList(patchSize, level, mask).size();
            for (int side = 0; side < 4; ++side)
                for (int nl = level + 1; nl < lodCount; ++nl) indices += Stitch(patchSize, level, side, nl).size();
        }
        EXPECT_LE(2 * indices, IndexBufferSize(patchSize, lodCount)) << "patch size " << patchSize;
    }
}

TEST(IndexListsTest, BorderMaskFlagsOnlyExistingNeighboursOfCoarserEdgeClass) {
    // Own level 2 is edge class 1; neighbours in side order +x, +z, -x, -z.
    struct Case {
        int neighbours[4];
        int mask;
    };
    const int none = kNoNeighbour;
    const Case cases[] = {
        {{none, none, none, none}, 0},
        {{3, 1, 0, 3}, 1 | 8},  // coarser, same class, finer, coarser
        {{2, 8, none, 5}, 2 | 8},
        {{4, 4, 4, 4}, 1 | 2 | 4 | 8},
    };
    for (const Case& c : cases) EXPECT_EQ(BorderMask(2, c.neighbours), c.mask) << c.neighbours[0];
}

}  // namespace
