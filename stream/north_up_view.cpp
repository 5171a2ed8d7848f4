#include "stream/north_up_view.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>

#include <cmath>
#include <cstdio>

#include "stream/cache_folder.h"

namespace {

// The view's cell size east and south: the raster's own cell sizes, that of
// the axis nearer east-west first.
void ViewResolution(const double* gt, double& east, double& south) {
    const double alongRow = std::hypot(gt[1], gt[4]), downColumn = std::hypot(gt[2], gt[5]);
    const bool rowsRunEast = std::fabs(gt[1]) >= std::fabs(gt[4]);
    east = rowsRunEast ? alongRow : downColumn;
    south = rowsRunEast ? downColumn : alongRow;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

bool IsNorthUp(const double gt[6]) { return gt[1] > 0 && gt[5] < 0 && gt[2] == 0 && gt[4] == 0; }

bool MakeNorthUpView(const Elevation& e, std::string& view, std::string& error) {
    if (!CacheFileFor(e.input, "-north-up.vrt", view, error)) return false;
    VSIStatBufL stat;
    if (VSIStatL(view.c_str(), &stat) == 0) return true;
    // Opened by its absolute name, so the view finds it from any folder.
    OwnedDataset raster(
        GDALOpenEx(AbsoluteName(e.input).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!raster) return error = e.input + " cannot be opened again: " + GdalReason("unknown reason"), false;
    double east, south;
    ViewResolution(e.geoTransform, east, south);
    // Bilinear at the raster's own cell size: a flip or a quarter turn lands
    // every sample on one of the raster's own (the kernel kept at one cell,
    // which GDAL would otherwise widen for a turned raster). NaN outside.
    CPLStringList arguments;
    for (const char* a : {"-of", "VRT", "-r", "bilinear", "-et", "0", "-wo", "XSCALE=1", "-wo", "YSCALE=1", "-ot",
                          "Float32", "-dstnodata", "nan", "-tr"})
        arguments.AddString(a);
    arguments.AddString(Number(east).c_str());
    arguments.AddString(Number(south).c_str());
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(arguments.List(), nullptr);
    GDALDatasetH sources[] = {raster.get()};
    const std::string partial = PartialName(view);
    OwnedDataset warped(GDALWarp(partial.c_str(), nullptr, 1, sources, options, nullptr));
    GDALWarpAppOptionsFree(options);
    const bool made = warped != nullptr;
    warped.reset();  // written whole
    if (!made || !PutInPlace(partial, view)) {
        error = "a north-up view of " + e.input + " cannot be made: " + GdalReason("unknown reason");
        VSIUnlink(partial.c_str());
        return false;
    }
    return true;
}
