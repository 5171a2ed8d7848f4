// Imagery draped over land (aerial photos, satellite scenes): the image's
// colour bands, an 8-bit stretch for wider types, and the image warped onto
// a grid of the land's. The importer's base texture and streamed land's node
// textures both read imagery through these, so they agree texel for texel.
#pragma once

#include <gdal.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/gdal_grid.h"

// Band values to channels: (value - low) * 255 / (high - low), clamped.
// 8-bit bands keep their values.
struct Stretch {
    double low = 0, high = 255;
};

struct Imagery {
    std::string input;  // as the user named it
    OwnedDataset file;
    int bands[3] = {1, 2, 3};  // red, green, blue (one band three times for grey)
    int alphaBand = 0;         // the image's own alpha band; 0: none
    Stretch stretch;
};

// Opens the image and picks its colour bands: `bands` when given (three
// 1-based band numbers), else those interpreted as red, green and blue, else
// 1, 2 and 3; a single band is grey. Bands wider than 8 bits get the stretch
// from the 2nd to the 98th percentile of all three, from a subsample read
// through the image's overviews. False with one line of reason: missing, a
// pipe or a device, not a raster, no georeferencing, two bands and nothing
// saying which colour they are, a band that does not exist, a palette.
bool OpenImagery(const std::string& input, const std::vector<int>& bands, Imagery& imagery, std::string& error);
// OpenImagery's refusals without reading a pixel: what a command line can
// be checked for before a window opens.
bool CheckImagery(const std::string& input, const std::vector<int>& bands, std::string& error);

// A box in some coordinates, x east and y north.
struct Extent {
    double west = HUGE_VAL, east = -HUGE_VAL, south = HUGE_VAL, north = -HUGE_VAL;
    bool Overlaps(const Extent& o) const {
        return west < o.east && o.west < east && south < o.north && o.south < north;
    }
};

// The image in the coordinate system wkt (empty: the image's own): the box
// around its footprint and the size of its cells, in that system's units.
struct ImageFootprint {
    Extent extent;
    double cellX = 0, cellY = 0;
};
bool LocateImagery(const Imagery& imagery, const std::string& wkt, ImageFootprint& footprint, std::string& error);
// The same for any raster (input names it in errors).
bool LocateRaster(GDALDatasetH raster, const std::string& input, const std::string& wkt, ImageFootprint& footprint,
                  std::string& error);

// The image on width × height cells of a north-up geoTransform in wkt's
// coordinates: a warped VRT, bilinear, of four bands (red, green and blue as
// the image holds them, then alpha, 0 outside the image's footprint and at
// its no-data), reading the image's overviews for a coarse request. Written
// to path, or held in memory when path is empty. Null with one line.
OwnedDataset WarpImagery(const Imagery& imagery, const std::string& wkt, const double geoTransform[6], int width,
                         int height, const std::string& path, std::string& error);

// Writes a warped VRT made in memory to path, whole or not at all.
bool WriteView(GDALDatasetH view, const std::string& path);

// RGBA8 texels (red in the lowest byte) of a warped view: window, in the
// view's pixel coordinates (fractions allowed), read onto columns × rows,
// each texel the view's pixel under its centre (GDAL picks an overview when
// the texels are coarser); the stretch applied, alpha 255 where the view
// holds the image and 0 elsewhere. False with GDAL's reason.
bool ReadImageTexels(GDALDatasetH view, const Window& window, int columns, int rows, const Stretch& stretch,
                     std::vector<uint32_t>& texels, std::string& error);
