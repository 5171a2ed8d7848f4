// Measured paths: their length on the ellipsoid against PROJ's inverse
// problem solved on points that GDAL's own program placed, and the profile
// written as CSV against GDAL's reading of the same samples.
#include "raster/path_profile.h"

#include <geodesic.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/raster/probe_rasters.h"
#include "tests/support/temp_dir.h"

namespace {

// One raster placement: a test name, a geotransform and an EPSG code for the raster's coordinate
// system.
struct PathCase {
    const char* name;
    double gt[6];
    int epsg;
};

// One case has 30-unit pixels, and the other has pixels of 0.01 degrees.
const PathCase kCases[] = {
    {"utm", {290000, 30, 0, 9110000, 0, -30}, 32725},
    {"geographic", {-35.0, 0.01, 0, -8.0, 0, -0.01}, 4326},
};

// Whole-sample steps along rows and columns: every profile sample lies on
// one of the raster's own.
const std::vector<GridPoint> kPath = {{1, 1}, {7, 1}, {7, 5}, {2, 5}};

// Splits the text into lines and each line at commas, with no handling of quoted cells.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::istringstream file(text);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> cells;
        std::stringstream cellsOf(line);
        for (std::string cell; std::getline(cellsOf, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(PathProfile, LengthOnTheEllipsoidAndProfileMatchProjAndGdal) {
    TempDir folder("path-profile");
    geod_geodesic wgs84;
    // The WGS84 semi-major axis and flattening.
    geod_init(&wgs84, 6378137, 1 / 298.257223563);
    for (const PathCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteRaster(folder.Path(std::string(c.name) + ".tif"), c.gt, c.epsg);
        PointProbe probe;
        std::string error;
        ASSERT_TRUE(probe.Open(path, path, error)) << error;
        const PathMeasure m = MeasurePath(
            kPath, [&](double column, double row) { return probe.At(column, row); }, true);

        std::vector<std::pair<double, double>> corners;
        for (const GridPoint& p : kPath) {
            double x, y;
            // Adding 0.5 places each corner at its pixel centre.
            GDALApplyGeoTransform(const_cast<double*>(c.gt), p.column + 0.5, p.row + 0.5, &x, &y);
            corners.push_back({x, y});
        }
        // GDAL converts the corners to latitude and longitude, and PROJ's inverse problem gives
        // the length of each segment; the segments are summed.
        const std::vector<LatLon> ends = LatLonsByGdal(c.epsg, corners);
        double expected = 0;
        for (size_t i = 1; i < ends.size(); ++i) {
            double segment;
            geod_inverse(&wgs84, ends[i - 1].latitude, ends[i - 1].longitude, ends[i].latitude, ends[i].longitude,
                         &segment, nullptr, nullptr);
            expected += segment;
        }
        EXPECT_NEAR(m.length, expected, 1e-3);
        // The ground length also counts the rise and fall, so it is never shorter than the flat
        // length.
        EXPECT_GE(m.groundLength, m.length);
        EXPECT_NEAR(m.rise, ValueAt(2, 5) - ValueAt(1, 1), 1e-4);

        const auto rows = ReadCsv(ProfileCsv(m));
        // One header row, plus 6 + 4 + 5 samples along the three legs, plus the starting sample.
        ASSERT_EQ(rows.size(), 1 + 6 + 4 + 5 + 1u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"distance", "x", "y", "latitude", "longitude", "elevation"}));
        double toPixel[6];
        ASSERT_TRUE(GDALInvGeoTransform(const_cast<double*>(c.gt), toPixel));
        std::vector<std::pair<double, double>> written;
        for (size_t r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 6u) << r;
            written.push_back({std::stod(rows[r][1]), std::stod(rows[r][2])});
        }
        const std::vector<LatLon> latLons = LatLonsByGdal(c.epsg, written);
        for (size_t r = 1; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            double column, row;
            // Each written x, y is mapped back to a pixel so that GDAL's own reading of that pixel
            // can be compared with the written elevation.
            GDALApplyGeoTransform(toPixel, written[r - 1].first, written[r - 1].second, &column, &row);
            EXPECT_NEAR(std::stod(rows[r][5]), ReadByGdal(path, int(column), int(row)), 1e-3);
            EXPECT_NEAR(std::stod(rows[r][3]), latLons[r - 1].latitude, 1e-7);
            EXPECT_NEAR(std::stod(rows[r][4]), latLons[r - 1].longitude, 1e-7);
        }
        // The last distance is the total length.
        EXPECT_NEAR(std::stod(rows.back()[0]), m.length, 1e-3);
    }
}

TEST(PathProfile, LandWithoutLatitudeIsMeasuredInItsOwnUnits) {
    // A plane rising one unit per unit east: 45 degrees, 3 units across.
    const ProbeAt probe = [](double column, double row) {
        ProbedPoint p;
        // The elevation equals the column, so the first leg rises 3 units over 3 units.
        p.x = column, p.y = -row, p.metres = column;
        return p;
    };
    const PathMeasure m = MeasurePath({{0, 0}, {3, 0}, {3, 4}}, probe, false);
    EXPECT_DOUBLE_EQ(m.length, 7);
    // The first leg slopes, giving 3√2, and the second leg is flat, giving 4.
    EXPECT_NEAR(m.groundLength, 3 * std::sqrt(2.0) + 4, 1e-9);
    EXPECT_DOUBLE_EQ(m.rise, 3);
    EXPECT_DOUBLE_EQ(m.steepest, 1);
    const auto rows = ReadCsv(ProfileCsv(m));
    // One header row and 3 + 4 + 1 samples.
    ASSERT_EQ(rows.size(), 1 + 8u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"distance", "x", "y", "elevation"}));
    // Without latitude, the latitude and longitude columns are dropped, and distance and elevation
    // are printed with three decimals.
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"7.000", "3", "-4", "3.000"}));
}

}  // namespace
