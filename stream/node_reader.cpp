// Contents: a node's heights and colours at its own level, and what its
// parent level draws at the same samples.
#include "stream/land_source.h"

#include <algorithm>
#include <cmath>

#include "stream/draped_image.h"
#include "stream/land_colours.h"
#include "stream/level_reader.h"

namespace {

// Heights and colours of side² samples of one level.
struct Patch {
    std::vector<float> heights;
    std::vector<uint32_t> colours;
};

// The samples from level sample (x0, z0) on, read with a margin of one
// sample so the hillshade has neighbours at the edges.
bool ReadPatch(LevelReader& reader, const LandLayout& l, const ColourRamp& ramp, int level, int x0, int z0, int side,
               Patch& patch, std::string& error) {
    const int wide = side + 2;
    std::vector<double> metres;
    if (!ReadLevel(reader, level, x0 - 1, z0 - 1, wide, wide, metres, error)) return false;
    std::vector<float> heights(metres.size());
    for (size_t i = 0; i < metres.size(); ++i) heights[i] = LandHeight(metres[i], l.exaggeration);
    std::vector<double> inner(size_t(side) * side);
    patch.heights.resize(inner.size());
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const size_t from = size_t(z + 1) * wide + x + 1, to = size_t(z) * side + x;
            inner[to] = metres[from];
            patch.heights[to] = heights[from];
        }
    patch.colours = ShadedColours(ramp, heights, inner, side, l.spacingX * (1 << level), l.spacingZ * (1 << level));
    return true;
}

// What the parent's triangles give at every sample of a node, from the
// parent's samples over the node's quadrant: a shared sample, the middle of
// an edge, or the middle of a cell's diagonal, which runs from its
// north-west corner to its south-east corner. In each case the mean of the
// parent samples at (column, row) / 2 rounded down and rounded up.
template <typename Value, typename Mean>
std::vector<Value> ParentSurface(const std::vector<Value>& parent, int parentSide, Mean mean) {
    std::vector<Value> out(size_t(kNodeSide) * kNodeSide);
    for (int row = 0; row < kNodeSide; ++row)
        for (int column = 0; column < kNodeSide; ++column) {
            const Value a = parent[size_t(row / 2) * parentSide + column / 2];
            const Value b = parent[size_t((row + 1) / 2) * parentSide + (column + 1) / 2];
            out[size_t(row) * kNodeSide + column] = mean(a, b);
        }
    return out;
}

void Measure(NodeGrid& grid) {
    const auto [low, high] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    const auto [coarseLow, coarseHigh] = std::minmax_element(grid.coarseHeights.begin(), grid.coarseHeights.end());
    grid.lowest = std::min(*low, *coarseLow);
    grid.highest = std::max(*high, *coarseHigh);
    grid.error = 0;
    for (size_t i = 0; i < grid.heights.size(); ++i)
        grid.error = std::max(grid.error, std::fabs(grid.heights[i] - grid.coarseHeights[i]));
}

bool InsideGrid(const LandLayout& l, NodeKey key) {
    if (key.level < 0 || key.level >= l.levels) return false;
    const int shift = l.levels - 1 - key.level;
    return key.x >= 0 && key.z >= 0 && key.x < (l.rootsX << shift) && key.z < (l.rootsZ << shift);
}

}  // namespace

NodeReader::NodeReader() = default;
NodeReader::~NodeReader() = default;

bool NodeReader::Open(const LandSource& source, std::string& error) {
    auto levels = std::make_unique<LevelReader>();
    if (!OpenLevels(source, source.layout.levels, *levels, error)) return false;
    std::unique_ptr<ImageReader> image;
    if (!source.imageOpenName.empty()) {
        image = std::make_unique<ImageReader>();
        if (!OpenImageReader(source, *image, error)) return false;
    }
    levels_ = std::move(levels);
    image_ = std::move(image);
    ramp_ = std::make_unique<ColourRamp>(ParseColourRamp(source.colourRamp));
    layout_ = source.layout;
    input_ = source.input;
    return true;
}

bool NodeReader::Read(const NodeRequest& request, NodeGrid& grid, std::string& error) {
    const NodeKey key = request.key;
    const std::string node = input_ + ": node " + std::to_string(key.x) + ", " + std::to_string(key.z) + " of level " +
                             std::to_string(key.level);
    if (!levels_) return error = node + " cannot be read: the reader is not open", false;
    if (!InsideGrid(layout_, key)) return error = node + " lies outside the land", false;
    grid.key = key;
    Patch own, parent;
    std::string reason;
    if (!ReadPatch(*levels_, layout_, *ramp_, key.level, key.x * kNodeQuads, key.z * kNodeQuads, kNodeSide, own,
                   reason))
        return error = node + " failed to read: " + reason, false;
    grid.heights = std::move(own.heights);
    grid.colours = std::move(own.colours);
    if (key.level + 1 == layout_.levels) {
        grid.coarseHeights = grid.heights;
        grid.coarseColours = grid.colours;
    } else {
        constexpr int kHalf = kNodeQuads / 2;
        if (!ReadPatch(*levels_, layout_, *ramp_, key.level + 1, key.x * kHalf, key.z * kHalf, kHalf + 1, parent,
                       reason))
            return error = node + " failed to read its parent level: " + reason, false;
        grid.coarseHeights = ParentSurface(parent.heights, kHalf + 1, [](float a, float b) { return (a + b) * 0.5f; });
        grid.coarseColours = ParentSurface(parent.colours, kHalf + 1, MeanColour);
    }
    Measure(grid);
    grid.textureSide = 0;
    grid.texture.clear();
    if (image_ && !ReadNodeTexture(*image_, layout_, key, grid, reason))
        return error = node + " failed to read its imagery: " + reason, false;
    return true;
}
