// Contents: a node's heights at its own level, what its parent level draws
// at the same samples, and its lit surface at the texels asked for.
#include "stream/land_source.h"

#include <algorithm>
#include <cmath>

#include "stream/draped_image.h"
#include "stream/land_colours.h"
#include "stream/earth_placement.h"
#include "stream/level_reader.h"
#include "stream/node_placement.h"
#include "stream/source_stack.h"
#include "stream/vector_paint.h"

namespace {

// World heights of side² samples of one level from level sample (x0, z0) on.
bool ReadHeights(StackReader& reader, const LandLayout& layout, int level, int x0, int z0, int side,
                 std::vector<float>& heights, std::string& error) {
    std::vector<double> metres;
    if (!ReadStack(reader, level, x0, z0, side, side, metres, error)) return false;
    heights.resize(metres.size());
    for (size_t i = 0; i < metres.size(); ++i) heights[i] = LandHeight(metres[i], layout.exaggeration);
    return true;
}

// What a coarser grid's triangles give at every sample of a grid twice as
// fine over the same ground ((2 coarseSide - 1)² samples): a shared sample,
// the middle of an edge, or the middle of a cell's diagonal, which runs
// from its north-west corner to its south-east corner. In each case the
// mean of the coarse samples at (column, row) / 2 rounded down and up.
std::vector<float> CoarseSurface(const std::vector<float>& coarse, int coarseSide) {
    const int side = 2 * coarseSide - 1;
    std::vector<float> out(size_t(side) * side);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const float a = coarse[size_t(row / 2) * coarseSide + column / 2];
            const float b = coarse[size_t((row + 1) / 2) * coarseSide + (column + 1) / 2];
            out[size_t(row) * side + column] = (a + b) * 0.5f;
        }
    return out;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

void Measure(NodeGrid& grid) {
    const auto [low, high] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    const auto [coarseLow, coarseHigh] = std::minmax_element(grid.coarseHeights.begin(), grid.coarseHeights.end());
    grid.lowest = std::min(*low, *coarseLow);
    grid.highest = std::max(*high, *coarseHigh);
    grid.error = LargestDifference(grid.heights, grid.coarseHeights);
}

// What drawing the node instead of the finer levels loses, from the samples
// of up to two levels finer over it against its own surface there: a
// measure of the node alone, whatever else has been read.
bool MeasureDetail(StackReader& reader, const LandLayout& layout, NodeKey key, NodeGrid& grid, std::string& error) {
    grid.detail = 0;
    const int finer = std::min(key.level, 2);
    if (finer == 0) return true;
    std::vector<float> surface = grid.heights;
    int side = kNodeSide;
    for (int step = 0; step < finer; ++step) {
        surface = CoarseSurface(surface, side);
        side = 2 * side - 1;
    }
    std::vector<float> fine;
    const int quads = kNodeQuads << finer;
    if (!ReadHeights(reader, layout, key.level - finer, key.x * quads, key.z * quads, side, fine, error)) return false;
    grid.detail = LargestDifference(fine, surface);
    return true;
}

bool InsideGrid(const LandLayout& layout, NodeKey key) {
    if (key.level < 0 || key.level >= layout.levels) return false;
    return key.x >= 0 && key.z >= 0 && key.x < layout.NodesAcross(key.level) && key.z < layout.NodesDown(key.level);
}

int SideOfSteps(int steps) {
    int side = kNodeQuads;
    while (side < steps && side < kMostTextureSide - 1) side *= 2;
    return side + 1;
}

// Elevations at a node's texels and a margin of one texel around them,
// (side + 2)² row by row. Texels that fall on a level's samples are that
// level's; texels finer than the finest level are its bilinear
// interpolation.
bool ReadTexelMetres(StackReader& reader, const LandLayout& layout, NodeKey key, int side, std::vector<double>& metres,
                     std::string& error) {
    const int wide = side + 2, steps = side - 1;
    const int span = layout.NodeSamples(key.level);
    if (steps <= span) {
        const int level = int(std::lround(std::log2(double(span) / steps)));
        return ReadStack(reader, level, key.x * steps - 1, key.z * steps - 1, wide, wide, metres, error);
    }
    std::vector<double> finest;
    const int read = span + 3;  // the node and a sample of margin around it
    if (!ReadStack(reader, 0, key.x * span - 1, key.z * span - 1, read, read, finest, error)) return false;
    const double step = double(span) / steps;
    auto at = [&](int x, int z) { return finest[size_t(z) * read + x]; };
    metres.resize(size_t(wide) * wide);
    for (int j = 0; j < wide; ++j)
        for (int i = 0; i < wide; ++i) {
            const double u = 1 + (i - 1) * step, v = 1 + (j - 1) * step;
            const int x = std::min(int(u), read - 2), z = std::min(int(v), read - 2);
            const double fu = u - x, fv = v - z;
            metres[size_t(j) * wide + i] = (at(x, z) * (1 - fu) + at(x + 1, z) * fu) * (1 - fv) +
                                           (at(x, z + 1) * (1 - fu) + at(x + 1, z + 1) * fu) * fv;
        }
    return true;
}

// Row `row` of a grid `side` samples wide all at the height of the level's
// first sample of level row `levelRow`.
bool OneHeightAlong(StackReader& reader, const LandLayout& layout, int level, int levelRow, int row, int side,
                    std::vector<float>& heights, std::string& error) {
    std::vector<float> first;
    if (!ReadHeights(reader, layout, level, 0, levelRow, 1, first, error)) return false;
    std::fill_n(heights.begin() + size_t(row) * side, side, first[0]);
    return true;
}

// A row on a pole is one point: every sample there, the node's and its
// parent's, takes the height of its level's first sample of the row, so that
// all the nodes round the pole meet at one point.
bool OnePointAtPoles(StackReader& reader, const LandLayout& layout, NodeKey key, bool topLevel,
                     const std::vector<Geodetic>& places, std::vector<float>& heights, std::vector<float>& parent,
                     std::string& error) {
    constexpr int kHalf = kNodeQuads / 2;
    for (int row = 0; row < kNodeSide; ++row) {
        if (!RowOnPole(places, row)) continue;
        if (!OneHeightAlong(reader, layout, key.level, key.z * kNodeQuads + row, row, kNodeSide, heights, error))
            return false;
        if (!topLevel && row % 2 == 0 &&
            !OneHeightAlong(reader, layout, key.level + 1, key.z * kHalf + row / 2, row / 2, kHalf + 1, parent, error))
            return false;
    }
    return true;
}

}  // namespace

int NodeTextureSide(const LandSource& source, int level, int asked) {
    const LandLayout& layout = source.layout;
    // Lines drawn on the tint stay as thin as asked however near: texels
    // finer than the heights.
    const int tintSteps = source.vectors ? kMostTextureSide : layout.NodeSamples(level) * kTintTexelsPerSample;
    const double imageCell = FinestImageCell(source);
    const int most = imageCell > 0 ? TextureSide(layout, imageCell, level) : SideOfSteps(tintSteps);
    return asked <= 0 ? most : std::min(SideOfSteps(asked - 1), most);
}

NodeReader::NodeReader() = default;
NodeReader::~NodeReader() = default;

bool NodeReader::Open(const LandSource& source, std::string& error) {
    auto levels = std::make_unique<StackReader>();
    if (!OpenStack(source, *levels, error)) return false;
    std::unique_ptr<ImageReader> image;
    if (FinestImageCell(source) > 0) {
        image = std::make_unique<ImageReader>();
        if (!OpenImageReader(source, *image, error)) return false;
    }
    std::unique_ptr<EarthPlacement> earth;
    if (source.onGlobe) {
        earth = std::make_unique<EarthPlacement>();
        if (!earth->Open(source.placeName, error, source.finerLevels)) return false;
    }
    levels_ = std::move(levels);
    image_ = std::move(image);
    earth_ = std::move(earth);
    ramp_ = std::make_unique<ColourRamp>(ParseColourRamp(source.colourRamp));
    source_ = source;
    return true;
}

bool NodeReader::ReadSurface(NodeKey key, int side, NodeGrid& grid, std::string& error) {
    const LandLayout& layout = source_.layout;
    std::vector<double> metres;
    if (!ReadTexelMetres(*levels_, layout, key, side, metres, error)) return false;
    std::vector<uint32_t> image;
    if (image_ && !ReadNodeTexture(*image_, layout, key, side, image, error)) return false;
    const int wide = side + 2;
    std::vector<float> heights(metres.size());
    std::vector<double> inner(size_t(side) * side);
    for (int z = 0; z < wide; ++z)
        for (int x = 0; x < wide; ++x) {
            const size_t i = size_t(z) * wide + x;
            heights[i] = LandHeight(metres[i], layout.exaggeration);
            if (x > 0 && z > 0 && x <= side && z <= side) inner[size_t(z - 1) * side + x - 1] = metres[i];
        }
    const double step = double(layout.NodeSamples(key.level)) / (side - 1);
    const Surface surface{heights, inner, side, layout.spacingX * step, layout.spacingZ * step};
    grid.textureSide = side;
    grid.texture = SurfaceTexels(*ramp_, surface, SunFrom(source_.options.sunAzimuth, source_.options.sunElevation),
                                 image, source_.options.imageLight);
    if (source_.vectors) PaintVectors(*source_.vectors, layout, key, side, grid.texture);
    return true;
}

bool NodeReader::Read(const NodeRequest& request, NodeGrid& grid, std::string& error) {
    const NodeKey key = request.key;
    const std::string node = source_.options.path + ": node " + std::to_string(key.x) + ", " + std::to_string(key.z) +
                             " of level " + std::to_string(key.level);
    if (!levels_) return error = node + " cannot be read: the reader is not open", false;
    const LandLayout& layout = source_.layout;
    if (!InsideGrid(layout, key)) return error = node + " lies outside the land", false;
    grid.key = key;
    std::string reason;
    if (!ReadHeights(*levels_, layout, key.level, key.x * kNodeQuads, key.z * kNodeQuads, kNodeSide, grid.heights,
                     reason))
        return error = node + " failed to read: " + reason, false;
    const bool topLevel = key.level + 1 == layout.levels;
    constexpr int kHalf = kNodeQuads / 2;
    std::vector<float> parent;
    if (!topLevel &&
        !ReadHeights(*levels_, layout, key.level + 1, key.x * kHalf, key.z * kHalf, kHalf + 1, parent, reason))
        return error = node + " failed to read its parent level: " + reason, false;
    std::vector<Geodetic> places;
    if (earth_) {
        places = NodeSamplePlaces(*earth_, layout, source_.wrapsAround, key);
        if (!OnePointAtPoles(*levels_, layout, key, topLevel, places, grid.heights, parent, reason))
            return error = node + " failed to read at a pole: " + reason, false;
    }
    grid.coarseHeights = topLevel ? grid.heights : CoarseSurface(parent, kHalf + 1);
    Measure(grid);
    if (!MeasureDetail(*levels_, layout, key, grid, reason))
        return error = node + " failed to read its finer levels: " + reason, false;
    if (!ReadSurface(key, NodeTextureSide(source_, key.level, request.textureSide), grid, reason))
        return error = node + " failed to read its surface: " + reason, false;
    if (earth_) PlaceNode(places, topLevel, grid);
    return true;
}

void NodeReader::Place(NodeGrid& grid) const {
    if (!earth_) return;
    const LandLayout& layout = source_.layout;
    PlaceNode(NodeSamplePlaces(*earth_, layout, source_.wrapsAround, grid.key), grid.key.level + 1 == layout.levels,
              grid);
}
