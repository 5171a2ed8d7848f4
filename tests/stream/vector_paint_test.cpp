// Vector layers painted into nodes' surfaces against GDAL's own
// rasterisation of the same layers onto each node's texel grid: the same
// texels within the width of a line, and a grid moved by two texels that
// does not match.
#include "stream/vector_paint.h"

#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stream/land_vectors.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

// Land of 129² samples of 0.001 degrees from 10° E, 50° N.
constexpr double kWest = 10, kNorth = 50, kCell = 0.001;
constexpr uint32_t kBlack = 0xff000000u, kWhite = 0xffffffffu;

// Sample centres in degrees: the land's corner is at (kWest, kNorth), so sample column 0 lies half
// a cell east of it, at 10.0005.
double Lon(double column) { return kWest + (column + 0.5) * kCell; }
double Lat(double row) { return kNorth - (row + 0.5) * kCell; }

// Builds a GeoJSON ring or line of [longitude, latitude] positions from sample coordinates;
// std::to_string keeps six decimals, a thousandth of a cell.
std::string Coordinates(const std::vector<std::pair<double, double>>& samples) {
    std::string text = "[";
    for (size_t i = 0; i < samples.size(); ++i)
        text += (i ? ",[" : "[") + std::to_string(Lon(samples[i].first)) + "," +
                std::to_string(Lat(samples[i].second)) + "]";
    return text + "]";
}
std::string Feature(const std::string& type, const std::string& coordinates) {
    return R"({"type":"Feature","properties":{},"geometry":{"type":")" + type + R"(","coordinates":)" + coordinates +
           "}}";
}
std::string Collection(const std::string& features) {
    return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// A winding road and a straight one crossing the land, in its samples.
std::string Lines() {
    // The straight road runs from (3, 120) to (125, 9.3); the winding one has 61 vertices from
    // column 2 to 125, swinging 25 samples either side of row 40.
    std::vector<std::pair<double, double>> winding, straight = {{3, 120}, {125, 9.3}};
    for (int i = 0; i <= 60; ++i) winding.push_back({2 + 2.05 * i, 40 + 25 * std::sin(i * 0.21)});
    return Collection(Feature("LineString", Coordinates(winding)) + "," + Feature("LineString", Coordinates(straight)));
}
// A pentagon with a square hole.
std::string Polygons() {
    // GeoJSON rings must close, so each one repeats its first vertex last; the outer ring comes
    // first in the polygon's array and the hole second.
    const std::string outer = Coordinates({{20, 30}, {100, 22.3}, {118, 80}, {60, 115}, {12, 90}, {20, 30}});
    const std::string hole = Coordinates({{50, 50}, {80, 50}, {80, 75.5}, {50, 75.5}, {50, 50}});
    return Collection(Feature("Polygon", "[" + outer + "," + hole + "]"));
}

class VectorPaint : public StreamTest {
protected:
    // The base SetUp runs first, so the test's own cache folder is set before any land is opened.
    void SetUp() override {
        StreamTest::SetUp();
        // Aggregate order: width, height, value, geoTransform, then geographic set to true, so the
        // land is in WGS 84 degrees.
        Raster land{129, 129, Slopes, {kWest, kCell, 0, kNorth, 0, -kCell}, true};
        landPath = WriteRaster(scratch.Path("land.tif"), land);
        linesPath = scratch.Write("lines.geojson", Lines());
        polygonsPath = scratch.Write("polygons.geojson", Polygons());
    }

    // The layers of one source over the land, white.
    LandSource Draped(const std::string& path, double width, double fill) {
        LandOptions options = LandAt(landPath);
        // One layer of the given file, drawn in kWhite, with the line width and fill that the
        // caller passes.
        options.vectors = {{path, "", kWhite, width, fill}};
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(options, source, error)) << error;
        std::vector<std::string> refusals;
        // The layers get a budget of 64 MiB (64 << 20 bytes). The streamed message is only
        // evaluated when the expectation fails, so front() is never called on an empty list.
        OpenLandVectors(source, size_t(64) << 20, refusals);
        EXPECT_TRUE(refusals.empty()) << refusals.front();
        return source;
    }

    std::string landPath, linesPath, polygonsPath;
};

// The painted share of each texel (0 to 255) over black.
std::vector<int> Painted(const LandSource& source, NodeKey key, int side) {
    std::vector<uint32_t> texels(size_t(side) * side, kBlack);
    PaintVectors(*source.vectors, source.layout, key, side, texels);
    std::vector<int> share(texels.size());
    for (size_t i = 0; i < texels.size(); ++i) share[i] = int(texels[i] & 0xff);
    return share;
}

// GDAL's burn of the source onto the node's texel grid (a pixel centred on
// each texel), moved east and south by `shift` texels: true where burnt.
std::vector<bool> Burnt(const std::string& path, NodeKey key, int side, int shift) {
    // A node spans kNodeQuads << level samples, and its side texels run from its first sample to
    // its last, so one texel is span / (side - 1) samples wide.
    const double span = kNodeQuads << key.level, step = span / (side - 1);
    // This is the west edge of the texel grid: the node's first sample, plus half a cell for its
    // centre, minus half a texel so that a pixel is centred on each texel. A positive shift moves
    // the grid east here and south on the next line.
    const double west = kWest + (key.x * span + 0.5 - 0.5 * step + shift * step) * kCell;
    const double north = kNorth - (key.z * span + 0.5 - 0.5 * step + shift * step) * kCell;
    // Width of side pixels in degrees. Together with -ts side side, it makes each burnt pixel
    // exactly one texel.
    const double across = side * step * kCell;
    const std::vector<std::string> arguments = {"-burn",
                                                "255",
                                                "-ot",
                                                "Byte",
                                                "-of",
                                                "MEM",
                                                "-te",
                                                std::to_string(west),
                                                std::to_string(north - across),
                                                std::to_string(west + across),
                                                std::to_string(north),
                                                "-ts",
                                                std::to_string(side),
                                                std::to_string(side)};
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GDALRasterizeOptions* options = GDALRasterizeOptionsNew(argv.data(), nullptr);
    GDALDatasetH layer = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_NE(layer, nullptr);
    // With the MEM format the result stays in memory, so the empty destination name writes no
    // file.
    GDALDatasetH burnt = GDALRasterize("", nullptr, layer, options, nullptr);
    GDALRasterizeOptionsFree(options);
    std::vector<uint8_t> bytes(size_t(side) * side);
    EXPECT_NE(burnt, nullptr);
    if (burnt) {
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(burnt, 1), GF_Read, 0, 0, side, side, bytes.data(), side, side,
                               GDT_Byte, 0, 0),
                  CE_None);
        GDALClose(burnt);
    }
    GDALClose(layer);
    std::vector<bool> out(bytes.size());
    // Any nonzero byte counts as burnt; untouched pixels stay 0.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i] != 0;
    return out;
}

// Whether any texel within `radius` (rows and columns) of (i, j) is burnt.
bool Near(const std::vector<bool>& burnt, int side, int i, int j, int radius) {
    // A square window, clamped at the grid's borders so that texels near an edge look only inside
    // the grid.
    for (int y = std::max(0, j - radius); y <= std::min(side - 1, j + radius); ++y)
        for (int x = std::max(0, i - radius); x <= std::min(side - 1, i + radius); ++x)
            if (burnt[size_t(y) * side + x]) return true;
    return false;
}

// Texels that break the width rule: burnt and not painted, or painted at
// least half and farther than half the width from anything burnt.
int LineMismatches(const std::vector<int>& painted, const std::vector<bool>& burnt, int side, double width) {
    int wrong = 0;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const size_t t = size_t(j) * side + i;
            if (burnt[t] && painted[t] == 0) ++wrong;
            // The allowed distance is rounded up: width 1 gives a radius of 1 texel, width 3 gives
            // 2. A texel with a zero share cannot also reach 128, so no texel is counted twice.
            if (painted[t] >= 128 && !Near(burnt, side, i, j, int(std::ceil(width / 2)))) ++wrong;
        }
    return wrong;
}

// Texels away from the edge (all neighbours burnt alike) that are filled
// and not burnt, or burnt and not filled.
int FillMismatches(const std::vector<int>& painted, const std::vector<bool>& burnt, int side) {
    int wrong = 0, compared = 0;
    // Border texels are skipped because their 3×3 neighbourhood would leave the grid.
    for (int j = 1; j + 1 < side; ++j)
        for (int i = 1; i + 1 < side; ++i) {
            const size_t t = size_t(j) * side + i;
            bool alike = true;
            for (int y = j - 1; y <= j + 1; ++y)
                for (int x = i - 1; x <= i + 1; ++x) alike = alike && burnt[size_t(y) * side + x] == burnt[t];
            // Texels next to a burnt edge are left out, since painting and burning may round the
            // boundary differently.
            if (!alike) continue;
            ++compared;
            if ((painted[t] >= 128) != burnt[t]) ++wrong;
        }
    // At least half of the grid must be compared, so a grid made mostly of edge texels cannot pass
    // by comparing almost nothing.
    EXPECT_GT(compared, side * side / 2);
    return wrong;
}

// Nodes of three levels that the features cross, each at its own texel grid.
struct NodeCase {
    NodeKey key;
    int side;
};
// Keys are {level, x, z}. Texture sides are chosen apart from the level, from 33 to 257, so the
// painting is checked at coarser and finer texel grids than a node's samples.
const NodeCase kLineNodes[] = {{{0, 2, 1}, 65}, {{1, 1, 0}, 129}, {{2, 0, 0}, 257}, {{2, 1, 0}, 33}};
const NodeCase kPolygonNodes[] = {
    {{0, 2, 1}, 65}, {{0, 3, 3}, 65}, {{1, 1, 1}, 129}, {{2, 0, 0}, 257}, {{2, 1, 1}, 33}};

TEST_F(VectorPaint, LinesAreTheTexelsGdalBurnsWithinTheirWidth) {
    for (double width : {1.0, 3.0}) {
        const LandSource source = Draped(linesPath, width, 0);
        for (const NodeCase& n : kLineNodes) {
            const std::vector<int> painted = Painted(source, n.key, n.side);
            const std::vector<bool> burnt = Burnt(linesPath, n.key, n.side, 0);
            // Without enough burnt texels, zero mismatches would prove nothing.
            ASSERT_GT(std::count(burnt.begin(), burnt.end(), true), n.side / 2) << "the node has lines over it";
            const std::string node = "level " + std::to_string(n.key.level) + " node " + std::to_string(n.key.x) + "," +
                                     std::to_string(n.key.z) + " width " + std::to_string(width);
            EXPECT_EQ(LineMismatches(painted, burnt, n.side, width), 0) << node;
            // The same check against a grid moved two texels must fail widely, which shows the
            // width rule is strict enough to catch a misplaced grid.
            EXPECT_GT(LineMismatches(painted, Burnt(linesPath, n.key, n.side, 2), n.side, width), n.side / 4)
                << node << " moved by two texels";
        }
    }
}

TEST_F(VectorPaint, FillsAreTheTexelsGdalBurnsAwayFromTheirEdges) {
    // A fill of 1 with a thin line, so the interior decides the match.
    const LandSource source = Draped(polygonsPath, 0.5, 1);
    for (const NodeCase& n : kPolygonNodes) {
        const std::vector<int> painted = Painted(source, n.key, n.side);
        const std::vector<bool> burnt = Burnt(polygonsPath, n.key, n.side, 0);
        const std::string node =
            "level " + std::to_string(n.key.level) + " node " + std::to_string(n.key.x) + "," + std::to_string(n.key.z);
        EXPECT_EQ(FillMismatches(painted, burnt, n.side), 0) << node;
        EXPECT_GT(FillMismatches(painted, Burnt(polygonsPath, n.key, n.side, 2), n.side), n.side / 4)
            << node << " moved by two texels";
    }
}

TEST_F(VectorPaint, ALayerInAnotherCoordinateSystemPaintsTheSameTexels) {
    const std::string mercator = scratch.Path("polygons-mercator.gpkg");
    // Reprojects the polygons into EPSG:3857 metres as a GeoPackage.
    const char* argv[] = {"-t_srs", "EPSG:3857", "-f", "GPKG", nullptr};
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(argv), nullptr);
    GDALDatasetH from = GDALOpenEx(polygonsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH made = GDALVectorTranslate(mercator.c_str(), nullptr, 1, &from, options, nullptr);
    GDALVectorTranslateOptionsFree(options);
    ASSERT_NE(made, nullptr);
    // Closing the new dataset writes the GeoPackage out before Draped opens it.
    GDALClose(made), GDALClose(from);
    const LandSource degrees = Draped(polygonsPath, 2, 0.5), metres = Draped(mercator, 2, 0.5);
    for (const NodeCase& n : kPolygonNodes) {
        const std::vector<int> a = Painted(degrees, n.key, n.side), b = Painted(metres, n.key, n.side);
        int apart = 0;
        // Texels more than 8 of 255 apart count as different; smaller differences allow for
        // rounding through the reprojection.
        for (size_t t = 0; t < a.size(); ++t) apart += std::abs(a[t] - b[t]) > 8;
        EXPECT_EQ(apart, 0) << "level " << n.key.level << " node " << n.key.x << "," << n.key.z;
    }
}

TEST_F(VectorPaint, ANodeReadOverALayerIsItsSurfaceWithTheLayerPaintedOver) {
    const LandSource plain = Open(landPath), draped = Draped(linesPath, 3, 0);
    EXPECT_EQ(NodeTextureSide(plain, 0), 33) << "the tint alone: two texels a sample";
    EXPECT_EQ(NodeTextureSide(draped, 0), kMostTextureSide) << "lines as thin as asked however near";
    // Assigning a fresh empty vector replaces only bare's pointer, so draped keeps its layers
    // while bare keeps the same layout and texture size.
    LandSource bare = draped;  // as fine, nothing painted
    bare.vectors = std::make_shared<std::vector<DrapedLayer>>();
    NodeReader without, with;
    std::string error;
    ASSERT_TRUE(without.Open(bare, error)) << error;
    ASSERT_TRUE(with.Open(draped, error)) << error;
    const NodeKey key{0, 2, 1};
    NodeGrid under, over;
    // Both reads ask for the same 65-texel texture, so their texels line up index for index with
    // Painted's.
    ASSERT_TRUE(without.Read({key, 65}, under, error)) << error;
    ASSERT_TRUE(with.Read({key, 65}, over, error)) << error;
    ASSERT_EQ(over.textureSide, 65);
    const std::vector<int> painted = Painted(draped, key, 65);
    int lines = 0;
    for (size_t t = 0; t < painted.size(); ++t) {
        lines += painted[t] == 255;
        // Texels with a partial share (1 to 254) are not checked, since they blend the tint and
        // the layer.
        if (painted[t] == 0) EXPECT_EQ(over.texture[t], under.texture[t]) << "texel " << t;
        if (painted[t] == 255) EXPECT_EQ(over.texture[t], kWhite) << "texel " << t;
    }
    EXPECT_GT(lines, 65);
}

}  // namespace
