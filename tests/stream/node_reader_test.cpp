// Reading nodes: where a level's samples come from, neighbours that agree
// on their shared edge, the parent's surface drawn exactly by a child
// blended to coarse, and the surface's tint under the sun.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "formats/scene.h"
#include "raster/colour_ramps.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

// Slopes with bumps, so that averaging and the parent's triangles lose
// something.
double Bumpy(int column, int row) { return Slopes(column, row) + 40 * std::sin(column * 0.7) * std::cos(row * 0.45); }

struct Case {
    const char* name;
    int width, height;
    std::vector<int> overviews;
};

// Without overviews, with the factor of every level, with some, and with a
// factor no level has; sizes that are not a whole number of nodes.
const Case kCases[] = {
    {"no overviews", 100, 70, {}},   {"every factor", 100, 70, {2, 4}}, {"factor 2 only", 101, 67, {2}},
    {"factor 4 only", 101, 67, {4}}, {"factor 3", 100, 70, {3}},
};

class NodeReading : public StreamTest {
protected:
    LandSource OpenCase(const Case& c) {
        Raster r;
        r.width = c.width, r.height = c.height, r.value = Bumpy, r.overviews = c.overviews;
        r.geoTransform = {0, 25, 0, 0, 0, -25};
        path = WriteRaster(scratch.Path(std::string(c.name) + ".tif"), r);
        const LandSource source = Open(path);
        reader = std::make_unique<NodeReader>();
        std::string error;
        EXPECT_TRUE(reader->Open(source, error)) << error;
        return source;
    }

    NodeGrid Read(NodeKey key) { return ReadNode(*reader, key); }

    std::string path;
    std::unique_ptr<NodeReader> reader;
};

// Level L sample q is finest sample q · 2^L: read from the overview of
// factor 2^L when there is one, centred on that sample (an averaged pixel
// of factor 2 is centred half a finest sample past it: a quarter of the
// pixel before it is blended in per axis), from the raster itself otherwise.
TEST_F(NodeReading, LevelSamplesComeFromTheOverviewOfTheirFactorOrTheRaster) {
    for (const Case& c : {kCases[0], kCases[2]}) {
        OpenCase(c);
        GDALDatasetH raster = GDALOpen(path.c_str(), GA_ReadOnly);
        ASSERT_NE(raster, nullptr);
        // Level 1 is the overview of factor 2, or every other sample.
        const bool hasHalf = !c.overviews.empty();
        GDALRasterBandH base = GDALGetRasterBand(raster, 1);
        GDALRasterBandH band = hasHalf ? GDALGetOverview(base, 0) : base;
        const int step = hasHalf ? 1 : 2;
        const double before = hasHalf ? 0.25 : 0.0;
        auto stored = [&](int x, int z) {
            double v = NAN;
            EXPECT_EQ(GDALRasterIO(band, GF_Read, x * step, z * step, 1, 1, &v, 1, 1, GDT_Float64, 0, 0), CE_None);
            return v;
        };
        const NodeGrid grid = Read({1, 1, 0});
        for (int row = 0; row < kNodeSide; ++row)
            for (int column = 0; column < kNodeSide; ++column) {
                const int q = kNodeQuads + column;  // node x = 1; the row before the first is the first
                const int up = std::max(row - 1, 0);
                const double centred = (1 - before) * ((1 - before) * stored(q, row) + before * stored(q - 1, row)) +
                                       before * ((1 - before) * stored(q, up) + before * stored(q - 1, up));
                EXPECT_EQ(grid.heights[At(column, row)], LandHeight(centred, 1))
                    << c.name << ": sample " << column << ", " << row;
            }
        GDALClose(raster);
    }
}

void ExpectSameEdge(const NodeGrid& a, const NodeGrid& b, bool across, const std::string& what) {
    for (int i = 0; i < kNodeSide; ++i) {
        const size_t from = across ? At(kNodeQuads, i) : At(i, kNodeQuads), to = across ? At(0, i) : At(i, 0);
        ASSERT_EQ(a.heights[from], b.heights[to]) << what << ", sample " << i;
        ASSERT_EQ(a.coarseHeights[from], b.coarseHeights[to]) << what << ", sample " << i;
    }
    ASSERT_EQ(a.textureSide, b.textureSide) << what;
    const int side = a.textureSide;
    for (int i = 0; i < side; ++i) {
        const size_t from = across ? size_t(i) * side + side - 1 : size_t(side - 1) * side + i;
        const size_t to = across ? size_t(i) * side : size_t(i);
        ASSERT_EQ(a.texture[from], b.texture[to]) << what << ", texel " << i;
    }
}

TEST_F(NodeReading, NeighboursShareTheirEdgeSamplesAtEveryLevel) {
    for (const Case& c : kCases) {
        const LandLayout l = OpenCase(c).layout;
        for (int level = 0; level < l.levels; ++level)
            for (int z = 0; z < l.NodesDown(level); ++z)
                for (int x = 0; x < l.NodesAcross(level); ++x) {
                    const NodeGrid node = Read({level, x, z});
                    const std::string what = std::string(c.name) + ", level " + std::to_string(level) + ", node " +
                                             std::to_string(x) + ", " + std::to_string(z);
                    if (x + 1 < l.NodesAcross(level))
                        ExpectSameEdge(node, Read({level, x + 1, z}), true, what + " and east");
                    if (z + 1 < l.NodesDown(level))
                        ExpectSameEdge(node, Read({level, x, z + 1}), false, what + " and south");
                }
    }
}

// The parent's surface at (u, v) in its samples: two triangles per cell,
// split by the diagonal from the north-west corner to the south-east one.
double TriangleSurface(const std::vector<float>& h, double u, double v) {
    const int i = std::min(int(u), kNodeQuads - 1), j = std::min(int(v), kNodeQuads - 1);
    const double fx = u - i, fy = v - j;
    const double nw = h[At(i, j)], ne = h[At(i + 1, j)], sw = h[At(i, j + 1)], se = h[At(i + 1, j + 1)];
    if (fx >= fy) return nw + fx * (ne - nw) + fy * (se - ne);
    return nw + fy * (sw - nw) + fx * (se - sw);
}

TEST_F(NodeReading, CoarseIsExactlyTheParentsSurface) {
    const LandLayout l = OpenCase(kCases[1]).layout;
    ASSERT_GE(l.levels, 3);
    for (int level = 0; level < l.levels; ++level)
        for (int z = 0; z < l.NodesDown(level); ++z)
            for (int x = 0; x < l.NodesAcross(level); ++x) {
                const NodeGrid child = Read({level, x, z});
                float largest = 0;
                for (size_t i = 0; i < child.heights.size(); ++i)
                    largest = std::max(largest, std::fabs(child.heights[i] - child.coarseHeights[i]));
                EXPECT_EQ(child.error, largest);
                EXPECT_EQ(child.lowest,
                          std::min(*std::min_element(child.heights.begin(), child.heights.end()),
                                   *std::min_element(child.coarseHeights.begin(), child.coarseHeights.end())));
                if (level + 1 == l.levels) {
                    EXPECT_EQ(child.coarseHeights, child.heights);
                    continue;
                }
                const NodeGrid parent = Read({level + 1, x / 2, z / 2});
                const int u0 = (x % 2) * kNodeQuads / 2, v0 = (z % 2) * kNodeQuads / 2;
                for (int row = 0; row < kNodeSide; ++row)
                    for (int column = 0; column < kNodeSide; ++column) {
                        const double u = u0 + column / 2.0, v = v0 + row / 2.0;
                        ASSERT_FLOAT_EQ(child.coarseHeights[At(column, row)], TriangleSurface(parent.heights, u, v))
                            << "level " << level << ", node " << x << ", " << z << ", sample " << column << ", " << row;
                    }
            }
}

uint32_t Packed(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFFu << 24;
}

int Brightness(uint32_t colour) { return int(colour & 0xFF) + int(colour >> 8 & 0xFF) + int(colour >> 16 & 0xFF); }

// A plane of 100 m on georeferenced land is the hypsometric ramp's colour at
// 100 m under the flat-ground shade; slopes facing the sun are brighter,
// slopes facing away darker, whichever way the sun is; outside the survey
// is the sea.
TEST_F(StreamTest, TheSurfaceIsTheElevationTintUnderTheSun) {
    struct Case {
        const char* name;
        std::function<double(int, int)> value;
    };
    const Case cases[] = {
        {"flat", [](int, int) { return 100.0; }},
        {"facing north-west", [](int c, int r) { return 100.0 + 5 * (c + r); }},
        {"facing south-east", [](int c, int r) { return 100.0 - 5 * (c + r) + 300; }},
        {"outside", [](int, int) { return NAN; }},
    };
    // The default sun in the north-west, then one in the south-east.
    const double suns[][2] = {{315, 45}, {135, 45}};
    std::vector<uint32_t> centre;
    for (const auto& sun : suns)
        for (const Case& c : cases) {
            Raster r;
            r.width = r.height = kNodeSide, r.value = c.value, r.geoTransform = {0, 10, 0, 0, 0, -10};
            LandOptions options = LandAt(WriteRaster(scratch.Path(std::string(c.name) + ".tif"), r));
            options.sunAzimuth = sun[0], options.sunElevation = sun[1];
            LandSource source;
            std::string error;
            ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
            EXPECT_EQ(source.colourRamp, HypsometricRamp());
            NodeReader reader;
            ASSERT_TRUE(reader.Open(source, error)) << error;
            const NodeGrid node = ReadNode(reader, {0, 0, 0});
            const int middle = node.textureSide / 2;
            ASSERT_EQ(node.textureSide, NodeTextureSide(source, 0));
            centre.push_back(node.texture[size_t(middle) * node.textureSide + middle]);
        }
    // The ramp has a stop at 100 m; flat ground under a sun 45 degrees up
    // has a shade of 255 · sin 45°.
    const std::string ramp = HypsometricRamp();
    const size_t stop = ramp.find("\n100.");
    ASSERT_NE(stop, std::string::npos);
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(ramp.c_str() + stop, "%*f %d %d %d", &r, &g, &b), 3);
    const uint8_t flat = uint8_t(std::lround(255 * std::sqrt(0.5)));
    for (int sun = 0; sun < 2; ++sun) {
        const uint32_t* c = &centre[size_t(sun) * 4];
        EXPECT_EQ(c[0], Packed(ShadedChannel(uint8_t(r), flat), ShadedChannel(uint8_t(g), flat),
                               ShadedChannel(uint8_t(b), flat)));
        const bool northWestSun = sun == 0;
        EXPECT_EQ(Brightness(c[1]) > Brightness(c[0]), northWestSun) << "sun " << sun;
        EXPECT_EQ(Brightness(c[2]) < Brightness(c[0]), northWestSun) << "sun " << sun;
        EXPECT_EQ(c[3], Packed(ShadedChannel(kSeaColour.r, flat), ShadedChannel(kSeaColour.g, flat),
                               ShadedChannel(kSeaColour.b, flat)));
    }
}

}  // namespace
