#include "stream/earth_placement.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <filesystem>
#include <memory>

namespace {

const std::string kOlinda = std::string(QS_REAL_LAND_DIR) + "/olinda_dem_utm25s.tif";
const std::string kWorld = "/usr/share/proj/egm96_15.gtx";

struct EarthPlacementTest : testing::Test {
    static void SetUpTestSuite() { GDALAllRegister(); }
};

TEST_F(EarthPlacementTest, ProjectedSamplesLieWherePROJPutsThem) {
    EarthPlacement placement;
    std::string error;
    ASSERT_TRUE(placement.Open(kOlinda, error)) << error;
    EXPECT_FALSE(placement.WrapsAround());
    // Sample (10, 20)'s centre in UTM 25S, taken to WGS84 by PROJ directly.
    double gt[6];
    GDALDatasetH dataset = GDALOpen(kOlinda.c_str(), GA_ReadOnly);
    ASSERT_TRUE(dataset);
    GDALGetGeoTransform(dataset, gt);
    GDALClose(dataset);
    double x = gt[0] + 10.5 * gt[1], y = gt[3] + 20.5 * gt[5];
    OGRSpatialReference utm, wgs84;
    utm.importFromEPSG(32725), wgs84.importFromEPSG(4326);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER), wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toWgs84(OGRCreateCoordinateTransformation(&utm, &wgs84));
    ASSERT_TRUE(toWgs84->Transform(1, &x, &y));
    const Geodetic place = placement.ToGeodetic(10, 20, 35);
    EXPECT_NEAR(place.longitude, x, 1e-9);
    EXPECT_NEAR(place.latitude, y, 1e-9);
    EXPECT_EQ(place.height, 35);
    double column, row;
    ASSERT_TRUE(placement.ToSample(place, column, row));
    EXPECT_NEAR(column, 10, 1e-6);
    EXPECT_NEAR(row, 20, 1e-6);
}

TEST_F(EarthPlacementTest, WorldRasterWrapsAtTheAntimeridianAndMeetsAtThePoles) {
    EarthPlacement placement;
    std::string error;
    ASSERT_TRUE(placement.Open(kWorld, error)) << error;
    EXPECT_TRUE(placement.WrapsAround());
    // Column 0 is longitude -180; column 1440, one past the last, is the same meridian.
    EXPECT_NEAR(Length(placement.ToEcef(0, 360, 0) - placement.ToEcef(1440, 360, 0)), 0, 1e-6);
    EXPECT_NEAR(placement.ToGeodetic(720, 360, 0).longitude, 0, 1e-9);
    // Row 0 is the north pole: every column meets there; row 720 the south pole.
    EXPECT_NEAR(Length(placement.ToEcef(0, 0, 0) - placement.ToEcef(333, 0, 0)), 0, 1e-6);
    EXPECT_NEAR(placement.ToGeodetic(5, 720, 0).latitude, -90, 1e-9);
    EXPECT_EQ(placement.ToGeodetic(5, -0.5, 0).latitude, 90);  // half a cell past the pole stays on it
    // Longitudes named either way round find the same sample.
    double a, b, row;
    ASSERT_TRUE(placement.ToSample({10, 179.5, 0}, a, row));
    ASSERT_TRUE(placement.ToSample({10, -180.5, 0}, b, row));
    EXPECT_NEAR(a, b, 1e-9);
    EXPECT_NEAR(row, 320, 1e-9);
}

// On a grid made finer by further rasters, sample q · 2^k is the raster's
// sample q on the Earth, both ways, and the world still wraps.
TEST_F(EarthPlacementTest, AFinerGridsSamplesLieOnTheRastersOwn) {
    for (const std::string& raster : {kOlinda, kWorld}) {
        EarthPlacement own, finer;
        std::string error;
        ASSERT_TRUE(own.Open(raster, error)) << error;
        ASSERT_TRUE(finer.Open(raster, error, 3)) << error;
        EXPECT_EQ(finer.WrapsAround(), own.WrapsAround());
        for (const auto& [column, row] : {std::pair<double, double>{10, 20}, {0.5, 3.25}, {50, 60}}) {
            EXPECT_NEAR(Length(finer.ToEcef(8 * column, 8 * row, 12) - own.ToEcef(column, row, 12)), 0, 1e-6)
                << raster << " " << column << ", " << row;
            double c = 0, r = 0;
            ASSERT_TRUE(finer.ToSample(own.ToGeodetic(column, row, 0), c, r));
            EXPECT_NEAR(c, 8 * column, 1e-5);
            EXPECT_NEAR(r, 8 * row, 1e-5);
        }
    }
}

// Places known by the projection's definition, not by asking PROJ: UTM
// zone 25 south has its central meridian at 33 W and the equator at a false
// northing of 10,000 km, so that corner lies at 0 N 33 W.
TEST_F(EarthPlacementTest, UtmCornerLiesWhereTheZoneIsDefined) {
    const std::string path = (std::filesystem::temp_directory_path() / "qs_placement_utm.tif").string();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 4, 4, 1, GDT_Int16, nullptr);
    const double gt[6] = {500000, 30, 0, 10000000, 0, -30};
    GDALSetGeoTransform(dataset, const_cast<double*>(gt));
    OGRSpatialReference utm;
    utm.importFromEPSG(32725);
    GDALSetSpatialRef(dataset, OGRSpatialReference::ToHandle(&utm));
    GDALClose(dataset);
    EarthPlacement placement;
    std::string error;
    ASSERT_TRUE(placement.Open(path, error)) << error;
    // Sample (-0.5, -0.5) is the raster's north-west corner.
    const Geodetic corner = placement.ToGeodetic(-0.5, -0.5, 0);
    EXPECT_NEAR(corner.latitude, 0, 1e-9);
    EXPECT_NEAR(corner.longitude, -33, 1e-9);
    std::filesystem::remove(path);
}

TEST_F(EarthPlacementTest, RasterWithoutCoordinateSystemIsRefused) {
    const std::string path = (std::filesystem::temp_directory_path() / "qs_placement_plain.tif").string();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 4, 4, 1, GDT_Int16, nullptr);
    const double gt[6] = {0, 1, 0, 4, 0, -1};
    GDALSetGeoTransform(dataset, const_cast<double*>(gt));
    GDALClose(dataset);
    EarthPlacement placement;
    std::string error;
    EXPECT_FALSE(placement.Open(path, error));
    EXPECT_NE(error.find("no coordinate system"), std::string::npos) << error;
    std::filesystem::remove(path);
}

}  // namespace
