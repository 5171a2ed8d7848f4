// Elevation rasters read through GDAL into memory: the chosen band of any
// raster GDAL opens, or the viewer's own headerless heightmap, with the
// ground size of its cells and its holes filled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/import/import_options.h"

// A grid of floats, row by row, row 0 first.
struct Grid {
    int width = 0, height = 0;
    std::vector<float> values;

    Grid() = default;
    Grid(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h) {}
    float& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

struct Elevation {
    Grid grid;                // metres, every hole filled
    double cellWidth = 1;     // ground size of one cell in metres, across (columns)
    double cellHeight = 1;    // and down (rows)
    bool geographic = false;  // the cells were given in degrees
    int64_t holes = 0;        // no-data samples filled by interpolation
};

// Reads options.input (and options.rawSide, options.band). False with one
// line of reason in error: missing or unreadable file, not a raster, a colour
// or multi-band image without --band, fewer than 2 × 2 samples, all no-data.
bool ReadElevation(const ImportOptions& options, Elevation& elevation, std::string& error);

// The viewer's headerless format: side² unsigned 16-bit little-endian
// samples read as the viewer reads them (raw / 512, one unit per sample),
// taken as metres on a one-metre grid.
bool DecodeRawHeightmap(const std::vector<uint8_t>& bytes, int side, Grid& grid, std::string& error);

// Fills every NaN of the grid from its surroundings and returns how many
// there were; -1 when every sample is NaN. Holes within reach of valid
// samples take GDAL's fill algorithm (inverse-distance interpolation); wider
// holes are filled from a coarser copy of the grid, filled the same way.
int64_t FillHoles(Grid& grid);
