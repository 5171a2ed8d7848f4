/*
 * Maps a raster's samples to WGS84 latitude, longitude and height, and back. Open reads the
 * geotransform and its inverse, builds coordinate transformations both ways unless the raster is
 * already WGS84, notes whether a geographic raster spans the whole globe, then subdivides the
 * geotransform for finer grids. ToGeodetic goes from sample to raster coordinates to WGS84, and
 * ToSample goes the reverse way, both using the state Open leaves.
 */
#include "stream/earth_placement.h"

#include <gdal.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/gdal_grid.h"

namespace {

void Apply(const double gt[6], double column, double row, double& x, double& y) {
    x = gt[0] + column * gt[1] + row * gt[2];
    y = gt[3] + column * gt[4] + row * gt[5];
}

}  // namespace

EarthPlacement::EarthPlacement() = default;
EarthPlacement::~EarthPlacement() = default;

bool EarthPlacement::Open(const std::string& openName, std::string& error, int finerLevels) {
    OwnedDataset dataset(GDALOpen(openName.c_str(), GA_ReadOnly));
    if (!dataset) return error = openName + " cannot be opened: " + GdalReason("unknown reason"), false;
    if (GDALGetGeoTransform(dataset.get(), toRaster_) != CE_None || !GDALInvGeoTransform(toRaster_, toSample_))
        return error = openName + " has no usable geotransform", false;
    const OGRSpatialReference* raster = OGRSpatialReference::FromHandle(GDALGetSpatialRef(dataset.get()));
    if (!raster || !(raster->IsGeographic() || raster->IsProjected()))
        return error = openName + " has no coordinate system on the Earth", false;
    OGRSpatialReference source(*raster), wgs84;
    wgs84.importFromEPSG(4326);
    // Traditional GIS order keeps x as longitude or easting and y as latitude on both sides, which
    // Apply and the clamping in ToGeodetic rely on.
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geographic_ = source.IsGeographic();
    // When the system already is WGS84, the transformations stay null and coordinates pass through
    // unchanged.
    if (!source.IsSame(&wgs84)) {
        toWgs84_.reset(OGRCreateCoordinateTransformation(&source, &wgs84));
        fromWgs84_.reset(OGRCreateCoordinateTransformation(&wgs84, &source));
        if (!toWgs84_ || !fromWgs84_)
            return error = openName + "'s coordinate system cannot be taken to WGS84: " + GdalReason("unknown reason"),
                   false;
    }
    // Span and middle come from the raster's own geotransform before subdivision. It wraps when
    // its columns cover 360 degrees to within half a column: 3600 columns of 0.1 degrees span 360,
    // off by 0 < 0.05.
    const double span = std::fabs(toRaster_[1]) * GDALGetRasterXSize(dataset.get());
    middleLongitude_ = toRaster_[0] + 0.5 * toRaster_[1] * GDALGetRasterXSize(dataset.get());
    wrapsAround_ = geographic_ && toRaster_[2] == 0 && std::fabs(span - 360) < 0.5 * std::fabs(toRaster_[1]);
    // Subdivision reads this copy and writes its result into toRaster_.
    const double own[6] = {toRaster_[0], toRaster_[1], toRaster_[2], toRaster_[3], toRaster_[4], toRaster_[5]};
    SubdivideGeoTransform(own, finerLevels, toRaster_);
    GDALInvGeoTransform(toRaster_, toSample_);  // invertible as the raster's own
    return true;
}

void EarthPlacement::ToGeodetic(int count, const double* columns, const double* rows, const double* heights,
                                Geodetic* out) const {
    std::vector<double> x(count), y(count);
    for (int i = 0; i < count; ++i) Apply(toRaster_, columns[i] + 0.5, rows[i] + 0.5, x[i], y[i]);
    if (toWgs84_) toWgs84_->Transform(count, x.data(), y.data());
    for (int i = 0; i < count; ++i) {
        // The remainder folds longitude into [-180, 180], so 190 becomes -170.
        out[i] = {std::clamp(y[i], -90.0, 90.0), std::remainder(x[i], 360.0), heights[i]};
    }
}

Geodetic EarthPlacement::ToGeodetic(double column, double row, double height) const {
    Geodetic place;
    ToGeodetic(1, &column, &row, &height, &place);
    return place;
}

bool EarthPlacement::ToSample(const Geodetic& place, double& column, double& row) const {
    double x = place.longitude, y = place.latitude;
    if (fromWgs84_ && !fromWgs84_->Transform(1, &x, &y)) return false;
    // The longitude named as near the raster's middle as it can be, whichever way round.
    if (geographic_) x = middleLongitude_ + std::remainder(x - middleLongitude_, 360.0);
    Apply(toSample_, x, y, column, row);
    // Takes off the half sample that ToGeodetic adds, so the two conversions are inverses.
    column -= 0.5, row -= 0.5;
    // A transformation that yields infinity or NaN counts as out of reach.
    return std::isfinite(column) && std::isfinite(row);
}
