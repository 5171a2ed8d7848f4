// The importer on hostile files, all in memory: its whole conversion (read,
// fill, resample, scale, texture, scene), writing nothing. Built twice:
//   import_raw_fuzz  the headerless raw path; the first byte picks the
//                    side (the file's own, one more, or one less), the rest
//                    is the file;
//   import_tiff_fuzz the input is a GeoTIFF (or anything GDAL opens).
// Maps are capped at 64 so each run is quick, and rasters whose header
// claims more than a million samples are skipped: the importer holds whole
// rasters in memory by design.
#include <gdal.h>
#include <cpl_vsi.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raster/gdal_grid.h"
#include "tools/import/importer.h"

namespace {

constexpr const char* kFile = "/vsimem/fuzz_input";

void Store(const uint8_t* data, size_t size) {
    VSIFCloseL(VSIFileFromMemBuffer(kFile, const_cast<GByte*>(data), size, FALSE));
}

bool SmallEnough() {
    GDALDatasetH dataset = GDALOpenEx(kFile, GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) return true;  // the importer's refusal is part of what is fuzzed
    const double samples = static_cast<double>(GDALGetRasterXSize(dataset)) * GDALGetRasterYSize(dataset);
    GDALClose(dataset);
    return samples <= 1 << 20;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietGdal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImportOptions options;
    options.source.input = kFile;
    options.maxSize = 64;
#ifdef IMPORT_RAW
    if (size < 1) return 0;
    const int side = static_cast<int>(std::sqrt((size - 1) / 2.0)) + data[0] % 3 - 1;
    options.source.rawSide = side < 1 ? 1 : side;
    Store(data + 1, size - 1);
#else
    Store(data, size);
    if (!SmallEnough()) {
        VSIUnlink(kFile);
        return 0;
    }
#endif
    ImportResult result;
    std::string error;
    BuildImport(options, result, error);
    VSIUnlink(kFile);
    return 0;
}
