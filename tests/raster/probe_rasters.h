// Small rasters whose samples differ in both directions, and GDAL's own
// readings of them, for the tests of point and path readings.
#pragma once
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "raster/gdal_grid.h"

constexpr int kWidth = 9, kHeight = 7;

// Distinct in both directions, so that a flipped or turned reading shows.
inline double ValueAt(int column, int row) { return 100 + 3 * column + 17 * row + (column * row) % 5 * 0.25; }

inline std::string WriteRaster(const std::string& path, const double (&gt)[6], int epsg) {
    GDALAllRegister();
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kWidth, kHeight, 1, GDT_Float32, nullptr);
    double copy[6];
    std::copy(gt, gt + 6, copy);
    GDALSetGeoTransform(d, copy);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, epsg);
    GDALSetSpatialRef(d, srs);
    OSRDestroySpatialReference(srs);
    std::vector<float> values;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column) values.push_back(float(ValueAt(column, row)));
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(d, 1), GF_Write, 0, 0, kWidth, kHeight, values.data(), kWidth, kHeight,
                           GDT_Float32, 0, 0),
              CE_None);
    GDALClose(d);
    return path;
}

inline double ReadByGdal(const std::string& path, int column, int row) {
    OwnedDataset d(GDALOpen(path.c_str(), GA_ReadOnly));
    double value = NAN;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(d.get(), 1), GF_Read, column, row, 1, 1, &value, 1, 1, GDT_Float64, 0, 0),
              CE_None);
    return value;
}

struct LatLon {
    double latitude = NAN, longitude = NAN;
};

// gdaltransform's latitudes and longitudes of points (x, y) of the EPSG
// system, in one run of the program.
inline std::vector<LatLon> LatLonsByGdal(int epsg, const std::vector<std::pair<double, double>>& points) {
    std::string command = "printf '%b' '";
    char line[80];
    for (const auto& [x, y] : points) {
        std::snprintf(line, sizeof line, "%.10f %.10f\\n", x, y);
        command += line;
    }
    command += "' | gdaltransform -s_srs EPSG:" + std::to_string(epsg) + " -t_srs EPSG:4326 -output_xy";
    std::vector<LatLon> out(points.size());
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return out;
    for (LatLon& p : out) EXPECT_EQ(std::fscanf(pipe, "%lf %lf", &p.longitude, &p.latitude), 2);
    pclose(pipe);
    return out;
}
