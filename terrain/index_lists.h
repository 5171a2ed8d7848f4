// Patch index lists and the crack stitching between patches of different
// level of detail. One set of lists serves every patch: indices are
// patch-local vertex numbers v = z * (patchSize + 1) + x.
//
// Each level has sixteen triangle lists, one per border mask (bit 1 +x,
// 2 +z, 4 -x, 8 -z: the neighbour across that side has a coarser edge
// class). A flagged side's border band is left out of the level list and
// filled by the side's stitching list against the neighbour's level, whose
// border vertices are exactly the neighbour's: no T-junctions.
#pragma once
#include <cstdint>
#include <vector>

struct IndexRange {
    int32_t count = 0;   // indices
    int32_t offset = 0;  // bytes from the start of the index buffer
};

struct LodTable {
    IndexRange lists[16];  // by border mask
    // Per side (+x, +z, -x, -z): lodCount - level - 1 ranges; element j
    // stitches against a neighbour of level + 1 + j.
    std::vector<IndexRange> sides[4];
};

// Border vertices of level `level` are 2^(edge class) apart.
inline int EdgeClass(int level) { return (level + 1) >> 1; }

// No patch across a side: never flagged.
constexpr int kNoNeighbour = -1;

// Mask of the sides whose neighbour exists and has a coarser edge class;
// neighbour levels in side order +x, +z, -x, -z.
int BorderMask(int level, const int (&neighbourLevels)[4]);

// Index buffer bytes that hold every list of a patch size.
int IndexBufferSize(int patchSize, int lodCount);

// Writes the list of level and border mask at out; returns the index count.
int WriteLevelList(int patchSize, int level, int mask, uint16_t* out);
// Writes the stitching list of a side against a coarser neighbour level at
// out; returns the index count (0 when the edge classes are equal).
int WriteStitch(int patchSize, int level, int side, int neighbourLevel, uint16_t* out);
// Writes every list of every level one after the other at out (room for
// IndexBufferSize bytes) and returns where each one lies.
std::vector<LodTable> WriteIndexLists(int patchSize, int lodCount, uint16_t* out);
