/*
 * Builds every triangle list that patches share, as patch-local vertex numbers. Each level gets
 * sixteen level lists, one per border mask, and each side gets one stitch per coarser neighbour
 * level. A flagged side's border band is dropped from the level list, apart from at most two
 * corner triangles, and WriteStitch fills the gap against the neighbour's coarser spacing.
 * WriteIndexLists writes all the lists end to end and records their byte offsets.
 */
#include "terrain/index_lists.h"

namespace {

// Mask bits, equal to BorderMask's 1 << side for the sides +x, +z, -x, -z.
enum { kPlusX = 1, kPlusZ = 2, kMinusX = 4, kMinusZ = 8 };

struct Point {
    int x, z;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.z + b.z}; }
Point operator*(int s, Point a) { return {s * a.x, s * a.z}; }

// Appends triangles of patch-local grid points as vertex numbers.
struct TriangleWriter {
    uint16_t* out;
    int rowLength;  // patchSize + 1
    int count = 0;

    void Add(Point a, Point b, Point c) {
        // Vertex numbers are cut to 16 bits, so a patchSize above 255 would wrap.
        for (Point p : {a, b, c}) out[count++] = uint16_t(p.z * rowLength + p.x);
    }
};

// Odd levels cut a cell of side d into four triangles around its centre; even levels cut it into
// two, with the diagonal alternating by the checker parity (x + z) / d. For example, parity 1 at x
// = 2, z = 0, d = 2 runs the diagonal from (x, z + d) to (x + d, z).
void RegularCell(TriangleWriter& w, int x, int z, int d, bool oddLevel) {
    if (oddLevel) {
        Point m{x + d / 2, z + d / 2};
        w.Add(m, {x + d, z + d}, {x, z + d});
        w.Add(m, {x, z + d}, {x, z});
        w.Add(m, {x + d, z}, {x + d, z + d});
        w.Add(m, {x, z}, {x + d, z});
    } else if (((x + z) / d) % 2 == 1) {
        w.Add({x, z + d}, {x + d, z}, {x + d, z + d});
        w.Add({x, z + d}, {x, z}, {x + d, z});
    } else {
        w.Add({x, z + d}, {x, z}, {x + d, z + d});
        w.Add({x, z}, {x + d, z}, {x + d, z + d});
    }
}

// The two corner triangles a dropped border band keeps, each left out when
// the perpendicular side is flagged too (its own stitching covers it).
void DroppedBandCorners(TriangleWriter& w, int band, int mask, int p, int d) {
    switch (band) {
        case kMinusX:
            if (!(mask & kPlusZ)) w.Add({0, p}, {d, p - d}, {d, p});
            if (!(mask & kMinusZ)) w.Add({0, 0}, {d, 0}, {d, d});
            break;
        case kPlusX:
            if (!(mask & kPlusZ)) w.Add({p, p}, {p - d, p}, {p - d, p - d});
            if (!(mask & kMinusZ)) w.Add({p, 0}, {p - d, d}, {p - d, 0});
            break;
        case kMinusZ:
            if (!(mask & kPlusX)) w.Add({p, 0}, {p, d}, {p - d, d});
            if (!(mask & kMinusX)) w.Add({0, 0}, {d, d}, {0, d});
            break;
        case kPlusZ:
            if (!(mask & kPlusX)) w.Add({p, p}, {p - d, p - d}, {p, p - d});
            if (!(mask & kMinusX)) w.Add({0, p}, {0, p - d}, {d, p - d});
            break;
    }
}

// The flagged band a cell lies in, tested in this order; 0 for a regular cell.
int DroppedBand(int x, int z, int mask, int p, int d) {
    // A corner cell that lies in two flagged bands goes to the first test that matches.
    if (x == 0 && (mask & kMinusX)) return kMinusX;
    if (x == p - d && (mask & kPlusX)) return kPlusX;
    if (z == 0 && (mask & kMinusZ)) return kMinusZ;
    if (z == p - d && (mask & kPlusZ)) return kPlusZ;
    return 0;
}

struct SideGeometry {
    Point start, dir, in;
};
// Walking each side from its start corner, inward to the patch.
SideGeometry Side(int side, int p) {
    // Side 0 (+x) starts at (p, p) and walks down x = p toward smaller z, stepping in toward
    // smaller x; the four walks go round the patch in one direction.
    switch (side) {
        case 0: return {{p, p}, {0, -1}, {-1, 0}};
        case 1: return {{0, p}, {1, 0}, {0, -1}};
        case 2: return {{0, 0}, {0, 1}, {1, 0}};
        default: return {{p, 0}, {-1, 0}, {0, 1}};
    }
}

}  // namespace

int BorderMask(int level, const int (&neighbourLevels)[4]) {
    int mask = 0;
    for (int side = 0; side < 4; ++side) {
        int neighbour = neighbourLevels[side];
        // Levels 1 and 2 share spacing 2, so only a strictly coarser class sets a flag.
        if (neighbour != kNoNeighbour && EdgeClass(neighbour) > EdgeClass(level)) mask |= 1 << side;
    }
    return mask;
}

int IndexBufferSize(int patchSize, int lodCount) {
    // A unit is one two-triangle cell: 16 masks × 6 indices × 2 bytes = 192 bytes. An odd level's
    // four-triangle cells, a quarter as many, count double.
    int k = (lodCount + 1) >> 1, cells = patchSize * patchSize, units = 0;
    for (int i = 0; i < k; ++i) units += cells >> (2 * i);
    for (int i = 0; i < k - 1; ++i) units += cells >> (2 * i + 1);
    return 192 * units + 384000;
}

int WriteLevelList(int patchSize, int level, int mask, uint16_t* out) {
    TriangleWriter w{out, patchSize + 1};
    int p = patchSize, d = 1 << EdgeClass(level), cells = p / d;
    int bandsDone = 0;
    // Only the first cell met in a flagged band writes that band's corner triangles; the band's
    // other cells write nothing.
    for (int n = 0; n < cells * cells; ++n) {
        int x = (n % cells) * d, z = (n / cells) * d;
        int band = DroppedBand(x, z, mask, p, d);
        if (band == 0) {
            RegularCell(w, x, z, d, level & 1);
        } else if (!(bandsDone & band)) {
            bandsDone |= band;
            DroppedBandCorners(w, band, mask, p, d);
        }
    }
    return w.count;
}

int WriteStitch(int patchSize, int level, int side, int neighbourLevel, uint16_t* out) {
    if (EdgeClass(neighbourLevel) <= EdgeClass(level)) return 0;
    TriangleWriter w{out, patchSize + 1};
    int p = patchSize, f = 1 << EdgeClass(level), l = 1 << EdgeClass(neighbourLevel);
    SideGeometry g = Side(side, p);
    for (int m = 0; m <= p / l; ++m) {
        Point v = g.start + (m * l) * g.dir;
        // The coarse edge, with its apex on the inner line opposite its middle.
        if (m < p / l) w.Add(v, v + (l / 2) * g.dir + f * g.in, v + l * g.dir);
        // A fan from the coarse vertex to the inner segments within l/2 of it;
        // those within f of a corner belong to the corner triangles.
        for (int q = 0; q < l / f; ++q) {
            // t is where the inner segment starts along the side. With p = 16, f = 1, l = 4,
            // vertex 4 fans to the starts 2 to 5, vertex 0 fans only to 1, and the last start kept
            // is 14.
            int t = m * l + q * f - l / 2;
            if (t < f || t > p - 2 * f) continue;
            Point inner = v + f * g.in + (q * f - l / 2) * g.dir;
            w.Add(inner, inner + f * g.dir, v);
        }
    }
    return w.count;
}

std::vector<LodTable> WriteIndexLists(int patchSize, int lodCount, uint16_t* out) {
    std::vector<LodTable> tables(lodCount);
    int e = 0;
    for (int i = 0; i < lodCount; ++i) {
        LodTable& table = tables[i];
        for (int mask = 0; mask < 16; ++mask) {
            // Offsets are in bytes, two per index, with no gaps, so an empty list shares its
            // offset with the next one.
            table.lists[mask].offset = 2 * e;
            table.lists[mask].count = WriteLevelList(patchSize, i, mask, out + e);
            e += table.lists[mask].count;
        }
        for (int side = 0; side < 4; ++side) {
            table.sides[side].resize(lodCount - i - 1);
            for (int nl = i + 1; nl < lodCount; ++nl) {
                IndexRange& range = table.sides[side][nl - i - 1];
                range.offset = 2 * e;
                range.count = WriteStitch(patchSize, i, side, nl, out + e);
                e += range.count;
            }
        }
    }
    return tables;
}
