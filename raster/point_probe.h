// Single points of an elevation raster as the user sees them: where a point
// of the land's north-up grid lies in the raster's own coordinates and as
// latitude and longitude, and the raster's elevation there, bilinear
// between its four samples around the point (the north-up view's rule, so
// that a point on a sample reads that sample). A probe has its own dataset
// handle: one per thread that reads.
#pragma once
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <memory>
#include <string>

#include "raster/elevation_grid.h"

struct ProbedPoint {
    double x = 0, y = 0;                     // the raster's own coordinates
    double latitude = NAN, longitude = NAN;  // NaN without a coordinate system
    double metres = NAN;                     // NaN outside the survey and at no-data
};

class PointProbe {
public:
    PointProbe() = default;
    ~PointProbe();
    PointProbe(const PointProbe&) = delete;
    PointProbe& operator=(const PointProbe&) = delete;

    // raster: the elevation raster as GDAL opens it; grid: the north-up
    // grid the land's samples lie on (the raster itself, or its north-up
    // view), its pixels subdivided finerLevels times over when the land's
    // grid is finer than the raster. False with one line of reason.
    bool Open(const std::string& raster, const std::string& grid, std::string& error, int finerLevels = 0);
    bool IsOpen() const { return elevation_.band != nullptr; }
    // The raster has a coordinate system: latitude and longitude are known.
    bool HasLatLon() const { return toLatLon_ != nullptr; }
    // The raster's own coordinates are degrees.
    bool Geographic() const { return elevation_.geographic; }
    // Grid sample (column, row), samples at whole numbers, row 0 north.
    ProbedPoint At(double column, double row);
    // The raster's own coordinates of a grid sample, without reading.
    void GridToRaster(double column, double row, double& x, double& y) const;

private:
    double ElevationAt(double x, double y);

    Elevation elevation_;
    double grid_[6] = {};     // grid pixel corner to the raster's coordinates
    double toPixel_[6] = {};  // the raster's coordinates to its pixel corner
    bool hasNoData_ = false;
    double noData_ = 0;
    OGRCoordinateTransformationH toLatLon_ = nullptr;
};
