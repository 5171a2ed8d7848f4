// Opening a raster as streamed land: the sea rule, any orientation read as
// north-up, band scale and offset, degrees turned into metres, the levels
// of the tree, and the files that are refused.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "formats/scene.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

// The three outcomes a height can have against the water plane; Outside is the one fixed height
// given to samples that hold no elevation.
enum class Side { UnderWater, AboveWater, Outside };

// Under water includes a height exactly on kWaterLevel, so 0 m counts as sea; above water must be
// strictly higher; outside is compared with exact float equality against kWaterLevel -
// kLandOutsideBelowWater.
void ExpectSide(float height, Side side, const std::string& what) {
    switch (side) {
        case Side::UnderWater: EXPECT_LE(height, kWaterLevel) << what; break;
        case Side::AboveWater: EXPECT_GT(height, kWaterLevel) << what; break;
        case Side::Outside: EXPECT_EQ(height, float(kWaterLevel - kLandOutsideBelowWater)) << what; break;
    }
}

// Zero metres stays under water at any exaggeration, while the least positive elevation stays
// above it even at exaggeration 0.01; NaN and infinite elevations both take the outside height.
TEST(LandHeight, TheSeaLiesUnderTheWaterAndLandAboveIt) {
    struct Case {
        double metres, exaggeration;
        Side side;
    };
    const Case cases[] = {
        {-100, 1, Side::UnderWater}, {-1e-9, 1, Side::UnderWater}, {0, 1, Side::UnderWater},
        {0, 5, Side::UnderWater},    {1e-9, 1, Side::AboveWater},  {1e-9, 0.01, Side::AboveWater},
        {250, 3, Side::AboveWater},  {NAN, 1, Side::Outside},      {HUGE_VAL, 1, Side::Outside},
    };
    for (const Case& c : cases) ExpectSide(LandHeight(c.metres, c.exaggeration), c.side, std::to_string(c.metres));
    // Away from the shore the height is the exaggerated elevation.
    EXPECT_FLOAT_EQ(LandHeight(250, 3), kWaterLevel + 750);
    // The sea floor is exaggerated like the land: -100 m at exaggeration 2 lies 200 below the
    // water plane.
    EXPECT_FLOAT_EQ(LandHeight(-100, 2), kWaterLevel - 200);
}

// No cliff at the shore: sea level lies on the water plane, the least land
// just above it, and across the shore the height changes as the elevation
// does; the sea floor reaches its own depth.
TEST(LandHeight, TheShoreIsAsSmoothAsTheElevations) {
    // Exaggerations from 0.01 to 20 cover both a flattened and a steep land.
    for (double exaggeration : {0.01, 1.0, 3.0, 20.0}) {
        SCOPED_TRACE(exaggeration);
        EXPECT_EQ(LandHeight(0, exaggeration), kWaterLevel);
        // 1e-12 m lands one float step above the water plane, so no height is left between the sea
        // and the least land.
        EXPECT_EQ(LandHeight(1e-12, exaggeration), std::nextafter(kWaterLevel, HUGE_VALF));
        const double step = 0.01;  // metres
        float previous = LandHeight(-50, exaggeration);
        // Across -50 m to 50 m in 0.01 m steps, each height may not fall and may rise by at most
        // the step times the exaggeration, plus 1% and a rounding allowance; at exaggeration 20
        // that is 0.202 plus 2e-6 per step.
        for (double metres = -50 + step; metres <= 50; metres += step) {
            const float height = LandHeight(metres, exaggeration);
            EXPECT_GE(height, previous) << metres;
            EXPECT_LE(height - previous, step * exaggeration * 1.01 + 2e-6) << metres << " m: a cliff";
            previous = height;
        }
        // At -2 m the depth is 2 times the exaggeration, 40 below the water plane at exaggeration
        // 20.
        EXPECT_FLOAT_EQ(LandHeight(-2, exaggeration), kWaterLevel - 2 * exaggeration);
    }
}

// Uniform rasters of one stored value each: what the band's type, no-data,
// scale and offset make of it, in metres (NaN: outside the survey).
TEST_F(StreamTest, StoredValuesBecomeMetresWithTheSeaRule) {
    // Each case is one raw stored value, the band's type, no-data, scale and offset, and the
    // metres expected from them, NaN standing for outside.
    struct Case {
        const char* name;
        GDALDataType type;
        double stored;
        bool hasNoData;
        double noData, scale, offset;
        double metres;
    };
    // Scaled values are stored times scale plus offset: 40 * 0.5 - 10 = 10 m, 20 gives 0 m (sea),
    // 21 gives 0.5 m (land); a stored no-data value gives NaN rather than being scaled.
    const Case cases[] = {
        {"land", GDT_Float32, 12.5, false, 0, 1, 0, 12.5},
        {"sea", GDT_Float32, -3, false, 0, 1, 0, -3},
        {"shore", GDT_Float32, 0, false, 0, 1, 0, 0},
        {"nan", GDT_Float32, NAN, false, 0, 1, 0, NAN},
        {"no-data", GDT_Float32, -9999, true, -9999, 1, 0, NAN},
        {"scaled land", GDT_Int16, 40, true, -32768, 0.5, -10, 10},
        {"scaled shore", GDT_Int16, 20, true, -32768, 0.5, -10, 0},
        {"scaled low land", GDT_Int16, 21, true, -32768, 0.5, -10, 0.5},
        {"scaled no-data", GDT_Int16, -32768, true, -32768, 0.5, -10, NAN},
    };
    const double exaggeration = 2;
    for (const Case& c : cases) {
        Raster r;
        r.width = r.height = kNodeSide;
        // The value ignores its column and row, so every sample of the raster holds the case's
        // stored value.
        r.value = [&](int, int) { return c.stored; };
        r.type = c.type, r.hasNoData = c.hasNoData, r.noData = c.noData, r.scale = c.scale, r.offset = c.offset;
        const LandSource source = Open(WriteRaster(scratch.Path(std::string(c.name) + ".tif"), r), exaggeration);
        NodeReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(source, error)) << error;
        const NodeGrid grid = ReadNode(reader, {0, 0, 0});
        const Side side = std::isnan(c.metres) ? Side::Outside : c.metres > 0 ? Side::AboveWater : Side::UnderWater;
        for (float height : grid.heights) {
            // LandHeight turns NaN metres into the finite outside height, so exact equality holds
            // for the no-data cases as well.
            EXPECT_EQ(height, LandHeight(c.metres, exaggeration)) << c.name;
            ExpectSide(height, side, c.name);
        }
    }
}

// Degrees are turned into metres at the raster's centre latitude, 60° here.
TEST_F(StreamTest, ADegreeRasterGetsItsSpacingInMetres) {
    // Metres per degree come from a mean Earth radius of 6371008.8 m times pi / 180.
    const double degrees = 1.0 / 1200, metresPerDegree = 6371008.8 * M_PI / 180;
    Raster r;
    r.width = r.height = 40;
    r.value = Slopes;
    // The top edge lies 20 cells north of 60°, so the 40 rows centre on 60°, where a degree east
    // is half a degree north: cos 60° = 0.5.
    r.geoTransform = {10, degrees, 0, 60 + 20 * degrees, 0, -degrees};
    r.geographic = true;
    const LandLayout l = Open(WriteRaster(scratch.Path("degrees.tif"), r)).layout;
    // Both spacings must match to a relative 1e-9.
    EXPECT_NEAR(l.spacingZ, degrees * metresPerDegree, 1e-9 * l.spacingZ);
    EXPECT_NEAR(l.spacingX, degrees * metresPerDegree * 0.5, 1e-9 * l.spacingX);
}

// The ground: W x H cells of 30 m east by 20 m south, Slopes on it. Each
// layout stores the same ground with its rows and columns another way.
constexpr int kW = 40, kH = 24;
// The north-west corner of the ground, in the raster's own units.
constexpr double kX0 = 5000, kY0 = 9000;

// A raster's stored width and height, its geo transform, and its value at a stored column and row.
struct Orientation {
    const char* name;
    int width, height;
    std::vector<double> geoTransform;
    std::function<double(int, int)> value;
};

// Each value function maps a stored column and row back to the north-up ones before calling
// Slopes, so all four describe the same ground; south-up stored row 0 is north-up row kH - 1.
std::vector<Orientation> Orientations() {
    return {
        {"north-up", kW, kH, {kX0, 30, 0, kY0, 0, -20}, Slopes},
        {"south-up", kW, kH, {kX0, 30, 0, kY0 - 20 * kH, 0, 20}, [](int c, int r) { return Slopes(c, kH - 1 - r); }},
        {"east-west flipped",
         kW,
         kH,
         {kX0 + 30 * kW, -30, 0, kY0, 0, -20},
         [](int c, int r) { return Slopes(kW - 1 - c, r); }},
        // Columns run north, rows east.
        {"turned 90 degrees",
         kH,
         kW,
         {kX0, 0, 30, kY0 - 20 * kH, 20, 0},
         [](int c, int r) { return Slopes(r, kH - 1 - c); }},
    };
}

// Every orientation must read back as the same kW x kH north-up land at 30 m by 20 m, with the
// levels of the first.
TEST_F(StreamTest, EveryOrientationGivesTheSameNorthUpLand) {
    std::vector<std::vector<NodeGrid>> nodes;
    LandLayout first;
    for (const Orientation& o : Orientations()) {
        Raster r;
        r.width = o.width, r.height = o.height, r.geoTransform = o.geoTransform, r.value = o.value;
        const LandSource source = Open(WriteRaster(scratch.Path(std::string(o.name) + ".tif"), r));
        const LandLayout& l = source.layout;
        if (nodes.empty()) first = l;
        EXPECT_EQ(l.width, kW) << o.name;
        EXPECT_EQ(l.height, kH) << o.name;
        EXPECT_DOUBLE_EQ(l.spacingX, 30) << o.name;
        EXPECT_DOUBLE_EQ(l.spacingZ, 20) << o.name;
        ASSERT_EQ(l.levels, first.levels) << o.name;
        NodeReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(source, error)) << error;
        nodes.emplace_back();
        // Level-0 nodes are read row by row, so node n is the same piece of ground in every
        // orientation.
        for (int z = 0; z < l.NodesDown(0); ++z)
            for (int x = 0; x < l.NodesAcross(0); ++x) nodes.back().push_back(ReadNode(reader, {0, x, z}));
    }
    const std::vector<Orientation> orientations = Orientations();
    // Each orientation is compared sample by sample with the north-up one, to within 1e-3.
    for (size_t o = 1; o < nodes.size(); ++o) {
        ASSERT_EQ(nodes[o].size(), nodes[0].size());
        for (size_t n = 0; n < nodes[0].size(); ++n)
            for (size_t i = 0; i < nodes[0][n].heights.size(); ++i)
                ASSERT_NEAR(nodes[o][n].heights[i], nodes[0][n].heights[i], 1e-3)
                    << orientations[o].name << ", node " << n << ", sample " << i;
    }
}

// The top level covers the raster in at most 2 x 2 nodes, and is the
// lowest level that does.
TEST_F(StreamTest, TheTopLevelCoversTheRasterInAtMostTwoByTwoNodes) {
    // Sizes just over one node, a square, an oblong and a thin strip of 1000 x 3.
    const int sizes[][2] = {{17, 17}, {18, 17}, {33, 33}, {100, 70}, {1000, 3}};
    for (const auto& size : sizes) {
        Raster r;
        r.width = size[0], r.height = size[1], r.value = Slopes;
        const LandLayout l =
            Open(WriteRaster(scratch.Path(std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".tif"), r)).layout;
        const std::string what = std::to_string(size[0]) + " x " + std::to_string(size[1]);
        const int top = l.levels - 1;
        EXPECT_LE(l.NodesAcross(top), 2) << what;
        EXPECT_LE(l.NodesDown(top), 2) << what;
        // A raster of w samples spans w - 1 intervals, and the top level's nodes together must
        // span them.
        EXPECT_GE(l.NodesAcross(top) * l.NodeSamples(top), l.width - 1) << what;
        EXPECT_GE(l.NodesDown(top) * l.NodeSamples(top), l.height - 1) << what;
        // One level lower, 2 x 2 nodes must fall short in at least one direction, so the top is
        // the lowest covering level.
        if (top > 0) {
            EXPECT_TRUE(2 * l.NodeSamples(top - 1) < l.width - 1 || 2 * l.NodeSamples(top - 1) < l.height - 1) << what;
        }
        EXPECT_LE(l.lowest, l.highest) << what;
        EXPECT_GE(l.lowest, LandHeight(Slopes(0, 0), 1)) << what;
    }
}

TEST_F(StreamTest, FilesThatHoldNoElevationAreRefusedWithOneLine) {
    const std::string text = scratch.Write("notes.txt", std::string("not a raster\n"));
    const std::string fifo = scratch.Path("pipe.tif");
    // A named pipe under a .tif name, which is no regular file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string rgb = scratch.Path("photo.tif");
    GDALAllRegister();
    // Creating and closing at once leaves an 8 x 8 three-band Byte GeoTIFF.
    GDALClose(GDALCreate(GDALGetDriverByName("GTiff"), rgb.c_str(), 8, 8, 3, GDT_Byte, nullptr));
    // Each refusal must name the path and stay on a single line.
    for (const std::string& path : {scratch.Path("missing.tif"), text, fifo, rgb}) {
        LandSource source;
        std::string error;
        EXPECT_FALSE(OpenLandSource(LandAt(path), source, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
