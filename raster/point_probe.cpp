/*
 * Reads single points of an elevation raster for a north-up grid. Open must succeed before At. It
 * fills grid_ from the raster or its north-up view and then subdivides it, inverts the raster's
 * own geotransform into toPixel_, reads the no-data value and, where the system allows, makes a
 * latitude and longitude transform. At maps a grid sample through grid_ to raster coordinates,
 * then to latitude and longitude, then to a bilinear elevation through toPixel_. The destructor
 * frees the transform.
 */
#include "raster/point_probe.h"

#include <algorithm>
#include <cfloat>

namespace {

void Apply(const double gt[6], double column, double row, double& x, double& y) {
    x = gt[0] + column * gt[1] + row * gt[2];
    y = gt[3] + column * gt[4] + row * gt[5];
}

// Latitude and longitude in that order of the user's mind, longitude first
// in the transform's (x, y) whatever the authority's axis order says.
OGRCoordinateTransformationH TransformToLatLon(OGRSpatialReferenceH from) {
    // Only geographic or projected systems get a transform; for others, latitude and longitude
    // stay NaN.
    if (from == nullptr || !(OSRIsGeographic(from) || OSRIsProjected(from))) return nullptr;
    OGRSpatialReferenceH source = OSRClone(from), wgs84 = OSRNewSpatialReference(nullptr);
    OSRSetAxisMappingStrategy(source, OAMS_TRADITIONAL_GIS_ORDER);
    OSRImportFromEPSG(wgs84, 4326);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(source, wgs84);
    OSRDestroySpatialReference(source);
    OSRDestroySpatialReference(wgs84);
    return transform;
}

}  // namespace

PointProbe::~PointProbe() {
    if (toLatLon_) OCTDestroyCoordinateTransformation(toLatLon_);
}

bool PointProbe::Open(const std::string& raster, const std::string& grid, std::string& error, int finerLevels) {
    ElevationInput input;
    input.input = raster;
    if (!OpenElevation(input, elevation_, error)) return false;
    std::copy(elevation_.geoTransform, elevation_.geoTransform + 6, grid_);
    if (grid != raster) {
        OwnedDataset view(GDALOpen(grid.c_str(), GA_ReadOnly));
        if (!view || GDALGetGeoTransform(view.get(), grid_) != CE_None)
            return error = "the north-up view of " + raster + " cannot be read: " + GdalReason("unknown reason"), false;
    }
    // Copied so that the subdivision reads an array separate from the grid_ it writes.
    const double own[6] = {grid_[0], grid_[1], grid_[2], grid_[3], grid_[4], grid_[5]};
    SubdivideGeoTransform(own, finerLevels, grid_);
    if (!GDALInvGeoTransform(elevation_.geoTransform, toPixel_))
        return error = raster + " has a geotransform without a usable cell size", false;
    GDALRasterBandH band = GDALGetRasterBand(elevation_.band.get(), 1);
    int hasNoData = 0;
    noData_ = GDALGetRasterNoDataValue(band, &hasNoData);
    hasNoData_ = hasNoData != 0;
    // Compared as a float band stores it, as the land's readers do.
    if (GDALGetRasterDataType(band) == GDT_Float32)
        noData_ = static_cast<float>(std::clamp(noData_, double(-FLT_MAX), double(FLT_MAX)));
    toLatLon_ = TransformToLatLon(GDALGetSpatialRef(elevation_.band.get()));
    return true;
}

void PointProbe::GridToRaster(double column, double row, double& x, double& y) const {
    // grid_ maps pixel corners while samples sit at whole numbers, so half a pixel moves to the
    // centre: (0, 0) reads at the first pixel's middle.
    Apply(grid_, column + 0.5, row + 0.5, x, y);
}

ProbedPoint PointProbe::At(double column, double row) {
    ProbedPoint p;
    GridToRaster(column, row, p.x, p.y);
    double longitude = p.x, latitude = p.y;
    // Latitude and longitude stay NaN when there is no transform or it fails for this point.
    if (toLatLon_ && OCTTransform(toLatLon_, 1, &longitude, &latitude, nullptr))
        p.latitude = latitude, p.longitude = longitude;
    p.metres = ElevationAt(p.x, p.y);
    return p;
}

// Bilinear between the four samples around the point, over those that hold
// a value; NaN beyond half a cell outside the raster or where none does.
double PointProbe::ElevationAt(double x, double y) {
    double px, py;
    Apply(toPixel_, x, y, px, py);
    const double sx = px - 0.5, sy = py - 0.5;
    const int w = elevation_.width, h = elevation_.height;
    // Written negated so that a NaN coordinate, which fails every comparison, is refused as well.
    if (!(sx >= -0.5 && sy >= -0.5 && sx <= w - 0.5 && sy <= h - 0.5)) return NAN;
    // The 2×2 window stays inside the raster, and the fractions are clamped so that the edge's
    // half cells read the edge samples flat. For example, sx = −0.3 gives i0 = 0 and fx = 0,
    // reading column 0 alone.
    const int i0 = std::clamp(int(std::floor(sx)), 0, w - 2), j0 = std::clamp(int(std::floor(sy)), 0, h - 2);
    const double fx = std::clamp(sx - i0, 0.0, 1.0), fy = std::clamp(sy - j0, 0.0, 1.0);
    double values[4];
    GDALRasterBandH band = GDALGetRasterBand(elevation_.band.get(), 1);
    if (GDALRasterIO(band, GF_Read, i0, j0, 2, 2, values, 2, 2, GDT_Float64, 0, 0) != CE_None) return NAN;
    const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    double sum = 0, weight = 0;
    for (int k = 0; k < 4; ++k) {
        // A neighbour of zero weight is passed over, so a point exactly on a sample reads that
        // sample even beside no-data. The remaining weights are renormalised by their sum.
        if ((hasNoData_ && values[k] == noData_) || std::isnan(values[k]) || weights[k] == 0) continue;
        sum += weights[k] * values[k];
        weight += weights[k];
    }
    return weight > 0 ? sum / weight * elevation_.scale + elevation_.offset : NAN;
}
