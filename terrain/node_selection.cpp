#include "terrain/node_selection.h"

#include <algorithm>
#include <cmath>

void ErrorHistogram::Add(float error) {
    const double bin = error <= kSmallest ? 0.0 : std::ceil(4.0 * std::log2(error / kSmallest));
    ++counts[std::min(int(bin), kBins - 1)];
    ++total;
}

float ErrorHistogram::Quantile(double share) const {
    if (total == 0) return -1;
    const double wanted = share * total;
    uint32_t seen = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        seen += counts[bin];
        if (seen >= wanted) return float(kSmallest * std::exp2(bin / 4.0));
    }
    return float(kSmallest * std::exp2((kBins - 1) / 4.0));
}

LevelRanges MakeLevelRanges(const LandLayout& layout, const std::vector<float>& errors, float pixelError,
                            float pixelsPerTangent) {
    // Unknown errors (finer levels not read yet) are guessed as half the
    // level above, as smooth land halves its error with every level.
    std::vector<double> known(layout.levels, 0.0);
    for (int level = layout.levels - 1; level >= 0; --level) {
        const bool measured = level < int(errors.size()) && errors[level] >= 0;
        const double above = level + 1 < layout.levels ? known[level + 1] * 0.5 : 0.0;
        known[level] = measured ? errors[level] : above;
    }
    LevelRanges ranges;
    ranges.range.resize(layout.levels);
    const double spacing = std::max(layout.spacingX, layout.spacingZ);
    const double perPixel = std::max(pixelError, 1e-3f) / std::max(pixelsPerTangent, 1.0f);
    double largest = 0;
    for (int level = 0; level < layout.levels; ++level) {
        // Drawing level L + 1 instead of the finest loses about the largest
        // error of the levels up to L (their sum bounds it, but errors grow
        // with level and seldom line up: the sum would draw twice the nodes).
        largest = std::max(largest, known[level]);
        const double onScreen = largest / perPixel;
        const double nodes = kLeastRangeInNodes * layout.NodeSamples(level) * spacing;
        const double below = level > 0 ? 2.0 * ranges.range[level - 1] : 0.0;
        ranges.range[level] = std::max({onScreen, nodes, below});
    }
    return ranges;
}

NodeBox BoxOf(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds) {
    const double side = layout.NodeSamples(key.level);
    return {layout.WorldX(key.x * side),
            layout.WorldX((key.x + 1) * side),
            layout.WorldZ((key.z + 1) * side),
            layout.WorldZ(key.z * side),
            bounds.lowest,
            bounds.highest};
}

double DistanceToBox(const NodeBox& box, double x, double y, double z) {
    const double dx = std::max({box.west - x, 0.0, x - box.east});
    const double dz = std::max({box.south - z, 0.0, z - box.north});
    const double dy = std::max({double(box.lowest) - y, 0.0, y - double(box.highest)});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

namespace {

struct Walk {
    const LandLayout& layout;
    const LevelRanges& ranges;
    const ViewFrustum& view;
    double x, y, z;
    const NodeLookup& lookup;
    Selection& out;
    std::vector<std::pair<double, NodeKey>> wanted;  // (priority, key)
};

double DistanceToBox(const Walk& walk, const NodeBox& box) { return DistanceToBox(box, walk.x, walk.y, walk.z); }

bool InView(const Walk& walk, const NodeBox& box, double distance) {
    if (distance > walk.view.farDistance) return false;
    const Vector3 centre{float(0.5 * (box.west + box.east)), 0.5f * (box.lowest + box.highest),
                         float(0.5 * (box.south + box.north))};
    const double hx = 0.5 * (box.east - box.west), hz = 0.5 * (box.north - box.south);
    const double hy = 0.5 * (double(box.highest) - box.lowest);
    const float radius = float(std::sqrt(hx * hx + hy * hy + hz * hz));
    return TestSphere(walk.view, centre, radius) != FrustumOutside;
}

// The node is drawn whole, blending toward its parent over the last part of its level's range.
void AddToDrawn(Walk& walk, const NodeKey& key) {
    const bool top = key.level + 1 >= walk.layout.levels;
    const double end = top ? 1e30 : walk.ranges.range[key.level];
    walk.out.drawn.push_back({key, float(end * kMorphStartShare), float(end)});
}

// A node in view is drawn whole when the camera is beyond its children's
// range or a child is missing (which is then wanted), else split.
void SelectWithin(Walk& walk, const NodeKey& key, const NodeBounds& bounds) {
    ++walk.out.visited;
    const NodeBox box = BoxOf(walk.layout, key, bounds);
    const double distance = DistanceToBox(walk, box);
    if (!InView(walk, box, distance)) return;
    if (key.level == 0 || distance >= walk.ranges.range[key.level - 1]) {
        AddToDrawn(walk, key);
        return;
    }
    const int level = key.level - 1;
    const int across = walk.layout.NodesAcross(level), down = walk.layout.NodesDown(level);
    NodeKey children[4];
    const NodeBounds* childBounds[4];
    int count = 0, missing = 0;
    for (int dz = 0; dz < 2; ++dz)
        for (int dx = 0; dx < 2; ++dx) {
            const NodeKey child{level, 2 * key.x + dx, 2 * key.z + dz};
            if (child.x >= across || child.z >= down) continue;
            children[count] = child;
            childBounds[count] = walk.lookup(child);
            if (!childBounds[count]) {
                ++missing;
                walk.wanted.push_back({-1e12 * level + distance, child});
            }
            ++count;
        }
    if (missing > 0) {
        AddToDrawn(walk, key);
        return;
    }
    for (int i = 0; i < count; ++i) SelectWithin(walk, children[i], *childBounds[i]);
}

}  // namespace

void SelectNodes(const LandLayout& layout, const LevelRanges& ranges, const ViewFrustum& view, double cameraX,
                 double cameraY, double cameraZ, const NodeLookup& lookup, Selection& out) {
    out.drawn.clear();
    out.wanted.clear();
    out.visited = 0;
    Walk walk{layout, ranges, view, cameraX, cameraY, cameraZ, lookup, out, {}};
    const int top = layout.levels - 1;
    for (int z = 0; z < layout.NodesDown(top); ++z)
        for (int x = 0; x < layout.NodesAcross(top); ++x) {
            const NodeKey root{top, x, z};
            if (const NodeBounds* bounds = lookup(root)) SelectWithin(walk, root, *bounds);
        }
    std::sort(walk.wanted.begin(), walk.wanted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : walk.wanted) out.wanted.push_back(entry.second);
}
