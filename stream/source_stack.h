// Several elevation rasters as one land. The first sets the grid (its
// layout, levels and coordinate system); each further raster is warped onto
// that grid at the level as fine as its cells, and the grid gains levels
// under the first raster's own samples until its finest reaches the finest
// raster's cells. A sample's height comes from the finest raster that holds
// it, laid over the coarser ones: a raster's no-data and the ground beyond
// it show the coarser, and its edge blends into the coarser over
// kBlendCells of its cells, so that no step shows where it begins.
#pragma once
#include <string>
#include <vector>

#include "stream/land_source.h"
#include "stream/level_reader.h"

constexpr int kBlendCells = 4;

// Lays options.more.rasters on the opened first raster: the layout gains the
// levels their cells need, source.laid gets their views (made once in the
// cache folder), coarsest first. False with one line: a raster that does
// not open, a first raster with no place on Earth, a raster elsewhere.
bool LayFurtherRasters(LandSource& source, std::string& error);

// One thread's reader of every raster of the land.
struct StackReader {
    struct Laid {
        LaidSource source;
        OwnedDataset view;
        int width = 0, height = 0;
    };
    LevelReader first;
    std::vector<Laid> laid;  // coarsest first
    int finerLevels = 0;
    double firstCell = 0;  // the first raster's larger cell side in metres
};

// Opens every raster of the land for all its levels; false with one line.
bool OpenStack(const LandSource& source, StackReader& reader, std::string& error);

// ReadLevel for the land's grid: metres of level samples [x0, x0 + columns)
// × [z0, z0 + rows), row by row, NaN where no raster holds the ground. With
// the first raster alone, ReadLevel's samples themselves.
bool ReadStack(StackReader& reader, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
               std::string& error);
