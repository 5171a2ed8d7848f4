// The few GDAL services the importer and streamed land need, over in-memory
// grids: a GDAL view of a grid without a copy, resampling and warping onto a
// grid, and GDAL's last error as text.
#pragma once

#include <gdal.h>

#include <memory>
#include <string>

#include "raster/grid.h"

// A GDAL in-memory dataset of one Float32 band that reads and writes the
// grid's own floats; the grid must outlive it.
class GridDataset {
public:
    explicit GridDataset(Grid& grid);
    ~GridDataset();
    GridDataset(const GridDataset&) = delete;
    GridDataset& operator=(const GridDataset&) = delete;

    GDALDatasetH Handle() const { return dataset_; }
    GDALRasterBandH Band() const { return GDALGetRasterBand(dataset_, 1); }

private:
    GDALDatasetH dataset_ = nullptr;
};

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};
// A dataset GDAL made, closed with the object.
using OwnedDataset = std::unique_ptr<void, DatasetCloser>;

// A north-up geotransform's pixels subdivided `times` times over, each
// way, the pixels' centres kept where they are (every 2^times-th new pixel's).
void SubdivideGeoTransform(const double geoTransform[6], int times, double subdivided[6]);

// A window of the source, in pixel coordinates (pixel centres at .5).
struct Window {
    double x = 0, y = 0, width = 0, height = 0;
};

// Resamples the window onto out's size: averaging when out has fewer
// samples than the window covers, resampleUp when more or as many.
bool ResampleWindow(Grid& source, const Window& window, Grid& out, GDALRIOResampleAlg resampleUp);

// Resamples band 1 of source onto out, whose sample (x, y) covers the cell
// from pixel (x, y) to (x + 1, y + 1) of geoTransform, in the source's own
// coordinates: averaging or cubic (its kernel widened when out is coarser),
// from the coarsest of the source's overviews that is still fine enough.
// Source samples that are no-data (or NaN) are left out; out keeps its
// values where no source sample reaches. The source is read a block at a
// time.
bool WarpOntoGrid(GDALDatasetH source, const double geoTransform[6], bool averaging, Grid& out);

// A file's absolute path, so that a VRT naming it opens from any folder;
// GDAL's virtual files (/vsizip/ ...) keep their name.
std::string AbsoluteName(const std::string& input);

// A name beside path, this process's own, to write a file under before it
// is renamed to path once whole (PutInPlace): path never holds a part.
std::string PartialName(const std::string& path);
// Renames the partial file to path; false (and the partial file removed)
// when it cannot.
bool PutInPlace(const std::string& partial, const std::string& path);

// GDAL's last error message, or fallback when GDAL gave none.
std::string GdalReason(const char* fallback);

// GDAL prints its errors itself unless told not to: the importer says
// everything in its own one line.
void QuietGdal();

// GDAL keeps the blocks it read in a cache of 5% of the machine's memory by
// default; the importer reads each block about once and streamed land
// counts the cache in its budget, so a small cache does (unless
// GDAL_CACHEMAX says otherwise). The limit only ever comes down: a raster
// opened later (the readout's probe of the land) keeps the land's share.
constexpr size_t kGdalCacheBytes = size_t(64) << 20;
void LimitGdalCache(size_t bytes = kGdalCacheBytes);
