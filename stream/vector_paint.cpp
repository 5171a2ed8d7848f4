// Contents: a layer's fill and line coverage over the node's texels, and
// blending it into them once per layer, so that the joints of a line and
// overlapping polygons of one layer are not painted twice.
#include "stream/vector_paint.h"

#include <algorithm>
#include <cmath>

namespace {

// How a node's texels lie in the land's finest samples: texel (i, j) at
// sample (x0 + i · step, y0 + j · step).
struct TexelGrid {
    double x0, y0, step;
    int side;
    double U(double x) const { return (x - x0) / step; }
    double V(double y) const { return (y - y0) / step; }
    SampleBox Around(double texels) const {
        const double reach = texels * step, span = (side - 1) * step;
        return {x0 - reach, y0 - reach, x0 + span + reach, y0 + span + reach};
    }
};

// Texel rows crossed by each edge, as (row, column of the crossing): the
// half-open rule counts an edge at a row when one end is above it and the
// other at or below, so a vertex on a row is counted once.
void AddCrossings(const VectorLayer& layer, const VertexRun& ring, const TexelGrid& g,
                  std::vector<std::vector<double>>& rows) {
    for (uint32_t v = ring.first; v + 1 < ring.first + ring.count; ++v) {
        const double u0 = g.U(layer.x[v]), v0 = g.V(layer.y[v]);
        const double u1 = g.U(layer.x[v + 1]), v1 = g.V(layer.y[v + 1]);
        if (v0 == v1) continue;
        const int first = std::max(0, int(std::ceil(std::min(v0, v1)))),
                  last = std::min(g.side - 1, int(std::ceil(std::max(v0, v1))) - 1);
        for (int row = first; row <= last; ++row) rows[row].push_back(u0 + (row - v0) * (u1 - u0) / (v1 - v0));
    }
}

// Texels whose centres lie inside an odd number of a polygon's rings.
void CoverFills(const VectorLayer& layer, const TexelGrid& g, std::vector<float>& coverage) {
    const SampleBox node = g.Around(0);
    std::vector<std::vector<double>> rows(g.side);
    for (const VectorPolygon& polygon : layer.polygons) {
        if (!polygon.box.Overlaps(node)) continue;
        for (auto& row : rows) row.clear();
        for (uint32_t r = polygon.firstRing; r < polygon.firstRing + polygon.rings; ++r)
            AddCrossings(layer, layer.rings[r], g, rows);
        for (int row = 0; row < g.side; ++row) {
            std::vector<double>& xs = rows[row];
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                const int from = std::max(0, int(std::ceil(xs[k]))),
                          to = std::min(g.side - 1, int(std::ceil(xs[k + 1])) - 1);
                for (int i = from; i <= to; ++i) coverage[size_t(row) * g.side + i] = 1;
            }
        }
    }
}

double DistanceToSegment(double pu, double pv, double au, double av, double bu, double bv) {
    const double du = bu - au, dv = bv - av, length2 = du * du + dv * dv;
    const double t = length2 > 0 ? std::clamp(((pu - au) * du + (pv - av) * dv) / length2, 0.0, 1.0) : 0;
    return std::hypot(pu - (au + t * du), pv - (av + t * dv));
}

// Covers the texels within `reach` of the segment from a to b: 1 up to a
// texel short of reach, falling to 0 at it.
void CoverSegment(double au, double av, double bu, double bv, double reach, int side, std::vector<float>& coverage) {
    const int i0 = std::max(0, int(std::ceil(std::min(au, bu) - reach))),
              i1 = std::min(side - 1, int(std::floor(std::max(au, bu) + reach)));
    const int j0 = std::max(0, int(std::ceil(std::min(av, bv) - reach))),
              j1 = std::min(side - 1, int(std::floor(std::max(av, bv) + reach)));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const double c = std::clamp(reach - DistanceToSegment(i, j, au, av, bu, bv), 0.0, 1.0);
            float& cell = coverage[size_t(j) * side + i];
            cell = std::max(cell, float(c));
        }
}

// Vertices closer than this to the last one drawn are passed over: far from
// the camera a texel holds many of them, and the line they make strays from
// the one drawn by at most this much.
constexpr double kShortestTexels = 0.25;

// Lines and rings `width` texels wide, their coverage falling to 0 over the
// half texel either side of the edge.
void CoverLines(const VectorLayer& layer, const TexelGrid& g, double width, std::vector<float>& coverage) {
    const double reach = 0.5 * width + 0.5;
    const std::vector<uint32_t> segments = SegmentsIn(layer, g.Around(reach));
    for (size_t k = 0; k < segments.size();) {
        // A run of consecutive segments, of one line or ring.
        size_t end = k + 1;
        while (end < segments.size() && segments[end] == segments[end - 1] + 1) ++end;
        const uint32_t first = segments[k], last = segments[end - 1] + 1;
        double au = g.U(layer.x[first]), av = g.V(layer.y[first]);
        for (uint32_t v = first + 1; v <= last; ++v) {
            const double bu = g.U(layer.x[v]), bv = g.V(layer.y[v]);
            if (v < last && (bu - au) * (bu - au) + (bv - av) * (bv - av) < kShortestTexels * kShortestTexels) continue;
            CoverSegment(au, av, bu, bv, reach, g.side, coverage);
            au = bu, av = bv;
        }
        k = end;
    }
}

uint32_t Blend(uint32_t under, uint32_t over, double amount) {
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (under >> shift) & 0xff, b = (over >> shift) & 0xff;
        out |= uint32_t(std::lround(a + (b - a) * amount)) << shift;
    }
    return out;
}

void BlendCoverage(const std::vector<float>& coverage, uint32_t colour, double opacity, std::vector<uint32_t>& texels) {
    const double alpha = opacity * double(colour >> 24) / 255;
    for (size_t i = 0; i < texels.size(); ++i)
        if (coverage[i] > 0) texels[i] = Blend(texels[i], colour, coverage[i] * alpha);
}

}  // namespace

void PaintVectors(const std::vector<DrapedLayer>& layers, const LandLayout& layout, NodeKey key, int side,
                  std::vector<uint32_t>& texels) {
    const int span = layout.NodeSamples(key.level);
    const TexelGrid grid{double(key.x) * span, double(key.z) * span, double(span) / (side - 1), side};
    std::vector<float> coverage;
    for (const DrapedLayer& layer : layers) {
        if (layer.fill > 0 && !layer.features.polygons.empty()) {
            coverage.assign(texels.size(), 0);
            CoverFills(layer.features, grid, coverage);
            BlendCoverage(coverage, layer.colour, layer.fill, texels);
        }
        coverage.assign(texels.size(), 0);
        CoverLines(layer.features, grid, layer.width, coverage);
        BlendCoverage(coverage, layer.colour, 1, texels);
    }
}
