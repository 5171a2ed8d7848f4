// Several elevation rasters as one land: a finer raster laid on a coarse
// one gives its heights where it holds the ground, the coarse one's beyond
// it and in its no-data, and blends between them at its edge without a
// step; nodes agree with the level read whole; one raster reads as before.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/scene.h"
#include "stream/source_stack.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

// The coarse raster: 65² samples 40 m apart, a tilted plane. The finer:
// 64² samples 10 m apart whose centres lie on every finest sample of the
// land from (80, 60) on, well above the plane and bumpy.
constexpr double kCoarseCell = 40, kFineCell = 10;
constexpr int kFineWidth = 64, kFineFirstColumn = 80, kFineFirstRow = 60;
constexpr int kHoleFrom = 26, kHoleTo = 38;  // fine samples of the hole, both ways

double CoarseAt(double x, double y) { return 100 + 0.05 * x + 0.08 * (2560 - y); }
double Coarse(int column, int row) { return CoarseAt(20 + kCoarseCell * column, 2560 - 20 - kCoarseCell * row); }
double Fine(int column, int row) { return 400 + 6 * std::sin(column * 0.3) * std::cos(row * 0.2) + 0.5 * column; }
bool InHole(int column, int row) {
    return column >= kHoleFrom && column < kHoleTo && row >= kHoleFrom && row < kHoleTo;
}
double FineWithHole(int column, int row) { return InHole(column, row) ? -9999 : Fine(column, row); }

// Ground of the land's finest sample (20 + 10 q, 2540 - 10 p).
double GroundX(int q) { return 20 + kFineCell * q; }
double GroundY(int p) { return 2540 - kFineCell * p; }

struct StackCase {
    const char* name;
    bool hole;
};

class SourceStack : public StreamTest {
protected:
    LandSource OpenStackOf(const StackCase& c) {
        Raster coarse;
        coarse.width = coarse.height = 65, coarse.value = Coarse;
        coarse.geoTransform = {0, kCoarseCell, 0, 2560, 0, -kCoarseCell};
        Raster fine;
        fine.width = fine.height = kFineWidth, fine.value = c.hole ? FineWithHole : Fine;
        fine.hasNoData = c.hole, fine.noData = -9999;
        fine.geoTransform = {GroundX(kFineFirstColumn) - 5, kFineCell, 0, GroundY(kFineFirstRow) + 5, 0, -kFineCell};
        LandOptions options = LandAt(WriteRaster(scratch.Path("coarse.tif"), coarse));
        options.more.rasters = {WriteRaster(scratch.Path(std::string(c.name) + ".tif"), fine)};
        LandSource source;
        std::string error;
        EXPECT_TRUE(OpenLandSource(options, source, error)) << error;
        return source;
    }

    // Metres of a whole level in one read.
    std::vector<double> WholeLevel(const LandSource& source, int level) {
        StackReader reader;
        std::string error;
        EXPECT_TRUE(OpenStack(source, reader, error)) << error;
        std::vector<double> metres;
        EXPECT_TRUE(ReadStack(reader, level, 0, 0, LevelSamples(source.layout.width, level),
                              LevelSamples(source.layout.height, level), metres, error))
            << error;
        return metres;
    }
};

// Cells of the fine raster from its sample (column, row) to its nearest
// sample without data or beyond its edge.
double CellsFromNoData(int column, int row, bool hole) {
    const double edge = std::min({column + 1, kFineWidth - column, row + 1, kFineWidth - row});
    if (!hole) return edge;
    const int dx = std::max({kHoleFrom - column, 0, column - (kHoleTo - 1)});
    const int dz = std::max({kHoleFrom - row, 0, row - (kHoleTo - 1)});
    return std::min(edge, std::hypot(dx, dz));
}

TEST_F(SourceStack, AFinerRasterGivesItsHeightsInsideTheCoarseOnesOutsideAndInItsHolesAndBlendsWithoutAStep) {
    for (const StackCase& c : {StackCase{"fine", false}, StackCase{"fine with a hole", true}}) {
        SCOPED_TRACE(c.name);
        const LandSource source = OpenStackOf(c);
        const LandLayout& l = source.layout;
        // The coarse grid subdivided twice: its samples every 4 finest ones.
        ASSERT_EQ(source.finerLevels, 2);
        ASSERT_EQ(l.width, 257);
        ASSERT_DOUBLE_EQ(l.spacingX, kFineCell);
        ASSERT_EQ(source.laid.size(), 1u);
        const std::vector<double> metres = WholeLevel(source, 0);
        auto at = [&](int q, int p) { return metres[size_t(p) * l.width + q]; };
        double largestDifference = 0, largestOwnStep = 0;
        int inside = 0, outside = 0, holes = 0;
        for (int p = 0; p < l.height; ++p)
            for (int q = 0; q < l.width; ++q) {
                const double coarse = CoarseAt(GroundX(q), GroundY(p));
                const int column = q - kFineFirstColumn, row = p - kFineFirstRow;
                const bool onFine = column >= 0 && row >= 0 && column < kFineWidth && row < kFineWidth;
                const double fine = onFine ? Fine(column, row) : coarse;
                largestDifference = std::max(largestDifference, std::fabs(fine - coarse));
                if (onFine && column > 0)
                    largestOwnStep = std::max(largestOwnStep, std::fabs(fine - Fine(column - 1, row)));
                if (onFine && row > 0)
                    largestOwnStep = std::max(largestOwnStep, std::fabs(fine - Fine(column, row - 1)));

                if (!onFine || (c.hole && InHole(column, row))) {
                    EXPECT_NEAR(at(q, p), coarse, 1e-3) << q << ", " << p;
                    ++(onFine ? holes : outside);
                } else if (CellsFromNoData(column, row, c.hole) >= kBlendCells) {
                    EXPECT_NEAR(at(q, p), fine, 1e-3) << q << ", " << p;
                    ++inside;
                }
            }
        EXPECT_GT(inside, 1000);
        EXPECT_GT(outside, 1000);
        EXPECT_EQ(holes, c.hole ? (kHoleTo - kHoleFrom) * (kHoleTo - kHoleFrom) : 0);
        // Across the edge: each step at most the sources' own steps and
        // their difference spread over the blend.
        const double coarseStep = 0.08 * kFineCell;
        const double bound = std::max(largestOwnStep, coarseStep) + largestDifference / kBlendCells + 1e-3;
        ASSERT_GT(largestDifference / 2, bound) << "a plain step would pass";
        for (int p = 0; p < l.height; ++p)
            for (int q = 0; q < l.width; ++q) {
                if (q > 0) EXPECT_LE(std::fabs(at(q, p) - at(q - 1, p)), bound) << q << ", " << p;
                if (p > 0) EXPECT_LE(std::fabs(at(q, p) - at(q, p - 1)), bound) << q << ", " << p;
            }
    }
}

// Each node's heights are its level's read whole at its samples: nodes are
// read window by window, yet neighbours agree and the blend does not
// depend on the window.
TEST_F(SourceStack, EveryNodeOfEveryLevelHoldsTheLevelReadWhole) {
    const LandSource source = OpenStackOf({"fine with a hole", true});
    const LandLayout& l = source.layout;
    NodeReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(source, error)) << error;
    for (int level = 0; level < l.levels; ++level) {
        const std::vector<double> metres = WholeLevel(source, level);
        const int across = LevelSamples(l.width, level);
        for (int z = 0; z < l.NodesDown(level); ++z)
            for (int x = 0; x < l.NodesAcross(level); ++x) {
                const NodeGrid node = ReadNode(reader, {level, x, z});
                for (int j = 0; j < kNodeSide; ++j)
                    for (int i = 0; i < kNodeSide; ++i) {
                        const int q = x * kNodeQuads + i, p = z * kNodeQuads + j;
                        if (q >= across || p >= LevelSamples(l.height, level)) continue;
                        ASSERT_EQ(node.heights[size_t(j) * kNodeSide + i],
                                  LandHeight(metres[size_t(p) * across + q], l.exaggeration))
                            << "level " << level << " node " << x << ", " << z << " sample " << i << ", " << j;
                    }
            }
    }
}

// A raster in another coordinate system lies where PROJ puts it: a 2 km
// square in UTM 25S, 10 m cells of 500 m, on coarse land in degrees. The
// samples that hold its height cover its area around its centre, and
// across its edge the heights change without a step.
double GentlePlane(int column, int row) { return 100 + 0.5 * column + 0.25 * row; }
double FiveHundred(int, int) { return 500; }

TEST_F(SourceStack, ARasterInAnotherCoordinateSystemLiesWherePROJPutsIt) {
    Raster coarse;
    coarse.width = coarse.height = 65, coarse.value = GentlePlane, coarse.geographic = true;
    coarse.geoTransform = {-35.0, 0.001, 0, -8.0, 0, -0.001};
    constexpr double kLongitude = -34.97, kLatitude = -8.03, kSide = 2000;
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr), utm = OSRNewSpatialReference(nullptr);
    OSRSetWellKnownGeogCS(wgs84, "WGS84");
    OSRImportFromEPSG(utm, 32725);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH toUtm = OCTNewCoordinateTransformation(wgs84, utm);
    double east = kLongitude, north = kLatitude;
    ASSERT_TRUE(OCTTransform(toUtm, 1, &east, &north, nullptr));
    OCTDestroyCoordinateTransformation(toUtm);
    Raster fine;
    fine.width = fine.height = 200, fine.value = FiveHundred;
    fine.geoTransform = {east - kSide / 2, 10, 0, north + kSide / 2, 0, -10};
    const std::string finePath = WriteRaster(scratch.Path("utm.tif"), fine);
    {
        OwnedDataset opened(GDALOpen(finePath.c_str(), GA_Update));
        GDALSetSpatialRef(opened.get(), utm);
    }
    OSRDestroySpatialReference(wgs84), OSRDestroySpatialReference(utm);
    LandOptions options = LandAt(WriteRaster(scratch.Path("degrees.tif"), coarse));
    options.more.rasters = {finePath};
    LandSource source;
    std::string error;
    ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
    const LandLayout& l = source.layout;
    ASSERT_LE(std::max(l.spacingX, l.spacingZ), 10.0);
    const std::vector<double> metres = WholeLevel(source, 0);
    double finest[6];
    SubdivideGeoTransform(coarse.geoTransform.data(), source.finerLevels, finest);
    long held = 0;
    double sumX = 0, sumZ = 0, largestStep = 0;
    for (int p = 0; p < l.height; ++p)
        for (int q = 0; q < l.width; ++q) {
            const double m = metres[size_t(p) * l.width + q];
            if (std::fabs(m - 500) < 1e-3) ++held, sumX += q, sumZ += p;
            if (q > 0) largestStep = std::max(largestStep, std::fabs(m - metres[size_t(p) * l.width + q - 1]));
            if (p > 0) largestStep = std::max(largestStep, std::fabs(m - metres[size_t(p - 1) * l.width + q]));
        }
    // Inside its blend it holds a little less than its square.
    const double area = held * l.spacingX * l.spacingZ;
    EXPECT_GT(area, 0.9 * kSide * kSide);
    EXPECT_LT(area, 1.02 * kSide * kSide);
    const double longitude = finest[0] + (sumX / held + 0.5) * finest[1];
    const double latitude = finest[3] + (sumZ / held + 0.5) * finest[5];
    EXPECT_NEAR(longitude, kLongitude, 2e-5);
    EXPECT_NEAR(latitude, kLatitude, 2e-5);
    EXPECT_LE(largestStep, (500 - 100) / double(kBlendCells) + 1);
}

// One raster: no levels added, nothing laid, and every window of every
// level read through the stack is the level reader's own, bit for bit.
TEST_F(SourceStack, OneRasterReadsAsTheLevelReaderBitForBit) {
    Raster r;
    r.width = 101, r.height = 67, r.value = Slopes, r.overviews = {2, 4};
    r.geoTransform = {0, 25, 0, 0, 0, -25};
    r.hasNoData = true, r.noData = Slopes(10, 10);
    const LandSource source = Open(WriteRaster(scratch.Path("one.tif"), r));
    EXPECT_EQ(source.finerLevels, 0);
    EXPECT_TRUE(source.laid.empty());
    EXPECT_EQ(source.layout.width, r.width);
    StackReader stack;
    LevelReader levels;
    std::string error;
    ASSERT_TRUE(OpenStack(source, stack, error)) << error;
    ASSERT_TRUE(OpenLevels(source, source.layout.levels, levels, error)) << error;
    struct Window {
        int x0, z0, columns, rows;
    };
    for (int level = 0; level < source.layout.levels; ++level)
        for (const Window& w : {Window{-1, -1, 19, 19}, Window{0, 0, 101, 67}, Window{90, 60, 20, 20}}) {
            std::vector<double> fromStack, fromLevels;
            ASSERT_TRUE(ReadStack(stack, level, w.x0, w.z0, w.columns, w.rows, fromStack, error)) << error;
            ASSERT_TRUE(ReadLevel(levels, level, w.x0, w.z0, w.columns, w.rows, fromLevels, error)) << error;
            ASSERT_EQ(fromStack.size(), fromLevels.size());
            EXPECT_EQ(std::memcmp(fromStack.data(), fromLevels.data(), fromStack.size() * sizeof(double)), 0)
                << "level " << level << " from " << w.x0 << ", " << w.z0;
        }
}

}  // namespace
