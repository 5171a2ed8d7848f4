// Single points of a raster as the land's readout shows them, against
// GDAL's own reading of the same sample and GDAL's own program for
// latitude and longitude, in every layout a raster may have.
#include "raster/point_probe.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "stream/land_source.h"
#include "tests/raster/probe_rasters.h"
#include "tests/support/temp_dir.h"

namespace {

struct Layout {
    const char* name;
    double gt[6];
    int epsg;
};

const double kTurn = 20 * M_PI / 180;
const Layout kLayouts[] = {
    {"north-up", {290000, 30, 0, 9110000, 0, -30}, 32725},
    {"south-up", {290000, 30, 0, 9110000, 0, 30}, 32725},
    {"mirrored", {290000, -30, 0, 9110000, 0, -30}, 32725},
    {"turned",
     {290000, 30 * std::cos(kTurn), 30 * std::sin(kTurn), 9110000, 30 * std::sin(kTurn), -30 * std::cos(kTurn)},
     32725},
    {"geographic", {-35.0, 0.001, 0, -8.0, 0, -0.001}, 4326},
};

TEST(PointProbe, ReadsEachSampleWhereGdalDoesInEveryLayout) {
    TempDir folder("point-probe");
    setenv("XDG_CACHE_HOME", folder.Path().c_str(), 1);
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const std::string path = WriteRaster(folder.Path(std::string(layout.name) + ".tif"), layout.gt, layout.epsg);
        LandOptions options;
        options.path = path;
        LandSource source;
        std::string error;
        ASSERT_TRUE(OpenLandSource(options, source, error)) << error;
        PointProbe probe;
        ASSERT_TRUE(probe.Open(path, source.openName, error)) << error;
        ASSERT_TRUE(probe.HasLatLon());
        // Where the land's grid holds the raster's sample: the grid's
        // geotransform taken back from the sample's centre.
        OwnedDataset grid(GDALOpen(source.openName.c_str(), GA_ReadOnly));
        double gridGt[6], toGrid[6];
        ASSERT_EQ(GDALGetGeoTransform(grid.get(), gridGt), CE_None);
        ASSERT_TRUE(GDALInvGeoTransform(gridGt, toGrid));
        const std::pair<int, int> samples[] = {{0, 0}, {4, 3}, {8, 6}, {2, 5}, {7, 1}};
        std::vector<std::pair<double, double>> centres;
        for (const auto& [column, row] : samples) {
            double x, y;
            GDALApplyGeoTransform(const_cast<double*>(layout.gt), column + 0.5, row + 0.5, &x, &y);
            centres.push_back({x, y});
        }
        const std::vector<LatLon> latLons = LatLonsByGdal(layout.epsg, centres);
        for (size_t i = 0; i < centres.size(); ++i) {
            const auto [column, row] = samples[i];
            const auto [x, y] = centres[i];
            SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
            double gridColumn, gridRow;
            GDALApplyGeoTransform(toGrid, x, y, &gridColumn, &gridRow);
            const ProbedPoint p = probe.At(gridColumn - 0.5, gridRow - 0.5);
            const double tolerance = layout.epsg == 4326 ? 1e-9 : 1e-6;
            EXPECT_NEAR(p.x, x, tolerance);
            EXPECT_NEAR(p.y, y, tolerance);
            EXPECT_NEAR(p.metres, ReadByGdal(path, column, row), 1e-4);
            EXPECT_NEAR(p.latitude, latLons[i].latitude, 1e-9);
            EXPECT_NEAR(p.longitude, latLons[i].longitude, 1e-9);
        }
        // And the land draws what the probe reads at each sample of its grid.
        NodeReader reader;
        ASSERT_TRUE(reader.Open(source, error)) << error;
        NodeGrid node;
        ASSERT_TRUE(reader.Read(NodeKey{0, 0, 0}, node, error)) << error;
        int compared = 0;
        for (int row = 0; row < source.layout.height; ++row)
            for (int column = 0; column < source.layout.width; ++column) {
                const float drawn = node.heights[size_t(row) * kNodeSide + column];
                if (drawn == LandHeight(NAN, 1)) continue;  // outside the raster
                EXPECT_NEAR(drawn, LandHeight(probe.At(column, row).metres, 1), 1e-3) << column << ", " << row;
                ++compared;
            }
        EXPECT_GE(compared, kWidth * kHeight / 2);
    }
}

TEST(PointProbe, InterpolatesBetweenSamplesAndKnowsNothingOutside) {
    TempDir folder("point-probe-between");
    const Layout& north = kLayouts[0];
    const std::string path = WriteRaster(folder.Path("land.tif"), north.gt, north.epsg);
    PointProbe probe;
    std::string error;
    ASSERT_TRUE(probe.Open(path, path, error)) << error;
    // A quarter of the way east and half the way south of sample (2, 3).
    const double expected =
        0.5 * (0.75 * ValueAt(2, 3) + 0.25 * ValueAt(3, 3)) + 0.5 * (0.75 * ValueAt(2, 4) + 0.25 * ValueAt(3, 4));
    EXPECT_NEAR(probe.At(2.25, 3.5).metres, expected, 1e-4);
    EXPECT_TRUE(std::isnan(probe.At(-1, 3).metres));
    EXPECT_TRUE(std::isnan(probe.At(3, kHeight + 0.5).metres));
}

// On land whose grid is finer than the raster (further rasters laid on it),
// the grid's sample q · 2^k is the raster's sample q, and a sample between
// lies between.
TEST(PointProbe, OnAFinerGridReadsTheRastersSampleWhereTheGridHoldsIt) {
    TempDir folder("point-probe-finer");
    const Layout& north = kLayouts[0];
    const std::string path = WriteRaster(folder.Path("land.tif"), north.gt, north.epsg);
    PointProbe own;
    std::string error;
    ASSERT_TRUE(own.Open(path, path, error)) << error;
    for (const int finerLevels : {1, 3}) {
        PointProbe finer;
        ASSERT_TRUE(finer.Open(path, path, error, finerLevels)) << error;
        const double ratio = double(1 << finerLevels);
        for (const auto& [column, row] : {std::pair<double, double>{2, 3}, {4.5, 1}, {0.25, 5.75}}) {
            const ProbedPoint a = own.At(column, row), b = finer.At(column * ratio, row * ratio);
            EXPECT_NEAR(b.metres, a.metres, 1e-9) << column << ", " << row << " at " << finerLevels;
            EXPECT_NEAR(b.x, a.x, 1e-6);
            EXPECT_NEAR(b.y, a.y, 1e-6);
        }
    }
}

TEST(PointProbe, LandWithoutCoordinateSystemHasNoLatitude) {
    TempDir folder("point-probe-plain");
    GDALAllRegister();
    const std::string path = folder.Path("plain.tif");
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 4, 4, 1, GDT_Float32, nullptr);
    GDALFillRaster(GDALGetRasterBand(d, 1), 12, 0);
    GDALClose(d);
    PointProbe probe;
    std::string error;
    ASSERT_TRUE(probe.Open(path, path, error)) << error;
    EXPECT_FALSE(probe.HasLatLon());
    const ProbedPoint p = probe.At(1, 2);
    EXPECT_TRUE(std::isnan(p.latitude));
    EXPECT_EQ(p.metres, 12);
    // One-metre cells, the first row north, y counted from the southern edge.
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, 4 - 2.5);
}

}  // namespace
