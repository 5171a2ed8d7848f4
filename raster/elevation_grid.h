// Elevation rasters opened through GDAL, ready to be read at the map's
// resolution: the chosen band of any raster GDAL opens, or the viewer's own
// headerless heightmap, with where its samples lie on the ground.
#pragma once

#include <string>

#include "raster/gdal_grid.h"
#include "raster/grid.h"

// What to open as elevation: the raster as the user named it, and how to
// read it.
struct ElevationInput {
    std::string input;
    int rawSide = 0;  // > 0: the input is a headerless raw heightmap of this side
    int band = 0;     // 0: the raster's only band
};

struct Elevation {
    std::string input;  // as the user named it
    OwnedDataset file;  // as GDAL opened it
    OwnedDataset band;  // its elevation band alone, with a geotransform, over file
    int width = 0, height = 0;
    // Pixel corner (column, row) to the raster's own coordinates, x east and
    // y north; a raster without one has one-metre cells, its first row north.
    double geoTransform[6] = {0, 1, 0, 0, 0, -1};
    double metresEast = 1, metresNorth = 1;  // ground metres of one unit of those coordinates
    double cellWidth = 1, cellHeight = 1;    // ground size of one cell, along a row and down a column
    bool geographic = false;                 // the coordinates are degrees
    double scale = 1, offset = 0;            // metres = band value × scale + offset
};

// Only a regular file is read, or a folder (some formats are one), or one of
// GDAL's own virtual files (/vsimem/, /vsizip/, /vsicurl/...); false with
// one line for anything else or nothing (for a URL, whether its server
// cannot be reached or has no such file).
bool CheckReadable(const std::string& path, std::string& error);

// Opens options.input (with options.rawSide, options.band). False with one
// line of reason in error: missing, no regular file (a pipe or a device),
// not a raster, a colour or multi-band image without --band, fewer than
// 2 × 2 samples, a geotransform without a usable cell size or that cannot
// lie on Earth.
bool OpenElevation(const ElevationInput& options, Elevation& elevation, std::string& error);

// The same for a dataset already open (options.input names it in errors).
bool DescribeElevation(OwnedDataset dataset, const ElevationInput& options, Elevation& elevation, std::string& error);

// The viewer's headerless format as a raster: side² unsigned 16-bit
// little-endian samples scaled as the viewer reads them (raw / 512, one unit
// per sample), its first row south, read from the file as they are needed.
// Null with the reason in error when the file's size does not fit the side.
OwnedDataset OpenRawHeightmap(const std::string& path, int side, std::string& error);
