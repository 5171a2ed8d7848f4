// Where the finest samples of a georeferenced raster lie on the Earth:
// from a sample's column and row through the raster's geotransform and
// coordinate system (PROJ, through GDAL) to WGS84, and back. Not shared
// between threads: each user (a reader, the land) keeps its own.
#pragma once
#include <memory>
#include <string>

#include "base/earth.h"

class OGRCoordinateTransformation;

class EarthPlacement {
public:
    EarthPlacement();
    ~EarthPlacement();
    EarthPlacement(const EarthPlacement&) = delete;
    EarthPlacement& operator=(const EarthPlacement&) = delete;

    // From the raster every reader opens (a file or a north-up view of it),
    // its samples subdivided finerLevels times over when further rasters
    // made the land's grid finer (LandSource::finerLevels): false with one
    // line of reason when it has no geotransform or no coordinate system
    // PROJ takes to WGS84.
    bool Open(const std::string& openName, std::string& error, int finerLevels = 0);
    // A geographic raster whose columns go once round the Earth: columns
    // past either edge are the other edge's again.
    bool WrapsAround() const { return wrapsAround_; }

    // Places of samples (finest columns and rows, fractions allowed; row 0
    // north) at heights in metres above the ellipsoid, `count` at once.
    // Latitudes past a pole (a cell's half beyond it) stay at the pole.
    void ToGeodetic(int count, const double* columns, const double* rows, const double* heights, Geodetic* out) const;
    Geodetic ToGeodetic(double column, double row, double height) const;
    Vec3d ToEcef(double column, double row, double height) const { return EcefOf(ToGeodetic(column, row, height)); }
    // The sample under a place (its height dropped); false where the
    // raster's coordinate system does not reach.
    bool ToSample(const Geodetic& place, double& column, double& row) const;

private:
    double toRaster_[6] = {};  // sample (column + 0.5, row + 0.5) to the raster's coordinates
    double toSample_[6] = {};
    bool geographic_ = false, wrapsAround_ = false;
    double middleLongitude_ = 0;                                        // of a geographic raster
    std::unique_ptr<OGRCoordinateTransformation> toWgs84_, fromWgs84_;  // null for WGS84 itself
};
