/*
 * Wraps in-memory float grids as GDAL MEM datasets that point at the grid's own buffer, then
 * drives GDAL's RasterIO and warper through those views to resample a window of a grid or warp
 * another raster onto a grid. The grid must stay alive and must not be resized while a GridDataset
 * over it exists, because the band reads and writes the vector's storage directly. Small helpers
 * sit alongside: absolute names for VRT references, a write under a partial name that is then
 * renamed, pixel subdivision of a geotransform, GDAL's last error as text, silencing GDAL and
 * capping its block cache.
 */
#include "raster/gdal_grid.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {}  // namespace

// The MEM dataset is created with zero bands, then given one band whose DATAPOINTER option is the
// address of grid.values, so reads and writes land in the vector itself. If adding the band fails,
// the dataset is closed and Handle() stays null, which every caller tests.
GridDataset::GridDataset(Grid& grid) {
    GDALAllRegister();
    dataset_ = GDALCreate(GDALGetDriverByName("MEM"), "", grid.width, grid.height, 0, GDT_Float32, nullptr);
    char pointer[64];
    std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p", static_cast<void*>(grid.values.data()));
    char* options[] = {pointer, nullptr};
    if (dataset_ != nullptr && GDALAddBand(dataset_, GDT_Float32, options) != CE_None) {
        GDALClose(dataset_);
        dataset_ = nullptr;
    }
}

GridDataset::~GridDataset() {
    if (dataset_ != nullptr) GDALClose(dataset_);
}

bool ResampleWindow(Grid& source, const Window& window, Grid& out, GDALRIOResampleAlg resampleUp) {
    GridDataset view(source);
    if (view.Handle() == nullptr) return false;
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // This compares sample counts, not sides. A 100 × 100 window (10000 samples) onto a 50 × 300
    // out (15000) uses resampleUp even though out is narrower.
    const bool shrinking = static_cast<double>(out.width) * out.height < window.width * window.height;
    extra.eResampleAlg = shrinking ? GRIORA_Average : resampleUp;
    // The fractional dfXOff to dfYSize give GDAL the exact window; the whole-pixel window passed
    // below only has to contain it.
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = window.x;
    extra.dfYOff = window.y;
    extra.dfXSize = window.width;
    extra.dfYSize = window.height;
    // The whole-pixel window must hold the fractional one.
    const int x0 = static_cast<int>(window.x), y0 = static_cast<int>(window.y);
    // The far edge rounds up to the next whole pixel, and min keeps it inside the source. For
    // example, x 10.25 with width 4.5 ends at 14.75, so x1 is 15.
    const int x1 = std::min(source.width, static_cast<int>(window.x + window.width + 0.999999));
    const int y1 = std::min(source.height, static_cast<int>(window.y + window.height + 0.999999));
    return GDALRasterIOEx(view.Band(), GF_Read, x0, y0, x1 - x0, y1 - y0, out.values.data(), out.width, out.height,
                          GDT_Float32, 0, 0, &extra) == CE_None;
}

bool WarpOntoGrid(GDALDatasetH source, const double geoTransform[6], bool averaging, Grid& out) {
    // The target gets the given geotransform and the source's projection, so the warp maps between
    // two grids in one coordinate system.
    GridDataset target(out);
    if (target.Handle() == nullptr) return false;
    double transform[6];
    std::copy(geoTransform, geoTransform + 6, transform);
    GDALSetGeoTransform(target.Handle(), transform);
    GDALSetProjection(target.Handle(), GDALGetProjectionRef(source));
    // An exact transform: both grids are affine in the same coordinates.
    CPLStringList arguments;
    arguments.AddString("-r");
    arguments.AddString(averaging ? "average" : "cubic");
    arguments.AddString("-et");
    arguments.AddString("0");
    GDALRasterBandH band = GDALGetRasterBand(source, 1);
    int hasNoData = 0;
    GDALGetRasterNoDataValue(band, &hasNoData);
    // A floating-point band that declares no no-data value has NaN declared as its no-data, so NaN
    // samples are left out as well.
    if (!hasNoData && GDALDataTypeIsFloating(GDALGetRasterDataType(band))) {
        arguments.AddString("-srcnodata");
        arguments.AddString("nan");
    }
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(arguments.List(), nullptr);
    GDALDatasetH sources[] = {source};
    // With an existing destination, GDALWarp writes into it and returns its handle, so null means
    // failure; the options are freed on both paths.
    const bool warped = GDALWarp(nullptr, target.Handle(), 1, sources, options, nullptr) != nullptr;
    GDALWarpAppOptionsFree(options);
    return warped;
}

std::string AbsoluteName(const std::string& input) {
    // Names beginning /vsi are GDAL virtual paths and stay as they are. If absolute() fails, the
    // input comes back unchanged. lexically_normal drops "." and ".." parts, so
    // /data/./maps/../dem.tif becomes /data/dem.tif.
    if (input.rfind("/vsi", 0) == 0) return input;
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(input, failed);
    return failed ? input : full.lexically_normal().string();
}

// The process id in the name keeps two processes writing the same path from sharing one partial
// file.
std::string PartialName(const std::string& path) { return path + ".partial-" + std::to_string(getpid()); }

bool PutInPlace(const std::string& partial, const std::string& path) {
    // VSIRename returns 0 on success; on failure the partial file is unlinked so that nothing is
    // left beside path.
    if (VSIRename(partial.c_str(), path.c_str()) == 0) return true;
    VSIUnlink(partial.c_str());
    return false;
}

// The step is 2^-times. With times 1 and 30 m cells, the new cells are 15 m and the origin moves
// by 0.5 × (30 − 15) = 7.5 m, so the first new centre sits at gt[0] + 15, the old first centre.
// gt[5]'s sign carries through the same formula, and the rotation terms are copied unchanged.
void SubdivideGeoTransform(const double gt[6], int times, double out[6]) {
    std::copy(gt, gt + 6, out);
    const double step = std::ldexp(1.0, -times);
    out[1] = gt[1] * step, out[5] = gt[5] * step;
    out[0] = gt[0] + 0.5 * (gt[1] - out[1]);
    out[3] = gt[3] + 0.5 * (gt[5] - out[5]);
}

std::string GdalReason(const char* fallback) {
    const char* message = CPLGetLastErrorMsg();
    // An empty message counts as none.
    return message != nullptr && message[0] != '\0' ? std::string(message) : std::string(fallback);
}

void QuietGdal() {
    // CPLQuietErrorHandler prints nothing, while CPLGetLastErrorMsg still holds the last message
    // for GdalReason.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
}

void LimitGdalCache(size_t bytes) {
    // The limit is lowered only when GDAL_CACHEMAX is unset and the current cache is larger than
    // bytes; it is never raised.
    if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr && GDALGetCacheMax64() > GIntBig(bytes))
        GDALSetCacheMax64(GIntBig(bytes));
}
