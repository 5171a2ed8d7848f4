// The real land the tests drape imagery over, unpacked by scripts/setup.sh
// from a Debian package into QS_REAL_LAND_DIR: an elevation model of the
// coast near Olinda and a Landsat 7 scene of the same ground.
#pragma once
#include <gdal.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gdal_programs.h"

inline std::string RealLand(const std::string& name) { return std::string(QS_REAL_LAND_DIR) + "/" + name; }
const std::string kOlinda = "olinda_dem_utm25s.tif";  // 90 m elevations with sea, UTM 25S
const std::string kLandsat = "L7_ETMs.tif";           // six 8-bit bands, 28.5 m; 3, 2, 1 are red, green, blue
constexpr double kLandsatCell = 28.5;

// Where a raster lies: its geotransform and coordinate system.
struct Ground {
    double gt[6];
    std::string wkt;
};

inline Ground GroundOf(const std::string& raster) {
    Ground g{};
    GDALDatasetH dataset = GDALOpen(raster.c_str(), GA_ReadOnly);
    EXPECT_NE(dataset, nullptr) << raster;
    if (dataset == nullptr) return g;
    GDALGetGeoTransform(dataset, g.gt);
    g.wkt = GDALGetProjectionRef(dataset);
    GDALClose(dataset);
    return g;
}

// Olinda's elevations in metres, row 0 north.
struct Elevations {
    int width = 0, height = 0;
    std::vector<float> metres;
    float At(int column, int row) const { return metres[size_t(row) * width + column]; }
};

inline Elevations ReadElevations(const std::string& path) {
    Elevations e;
    Made dataset(GDALOpen(path.c_str(), GA_ReadOnly));
    e.width = GDALGetRasterXSize(dataset.get()), e.height = GDALGetRasterYSize(dataset.get());
    e.metres.resize(size_t(e.width) * e.height);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), 1), GF_Read, 0, 0, e.width, e.height, e.metres.data(),
                           e.width, e.height, GDT_Float32, 0, 0),
              CE_None);
    return e;
}

inline bool IsSea(float metres) { return metres <= 0; }
