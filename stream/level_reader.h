// The samples of one level of streamed land, read from a dataset: level L
// sample q lies on finest sample q · 2^L, so levels nest exactly.
#pragma once
#include <gdal.h>

#include <string>
#include <vector>

#include "raster/gdal_grid.h"
#include "stream/land_source.h"

struct LevelReader {
    // Where a level's samples are read: band pixel q · stride is level
    // sample q. The band is the overview of factor 2^L (stride 1), or else
    // the finest power-of-two overview under it, or the raster itself.
    struct Level {
        GDALRasterBandH band = nullptr;
        int stride = 1;
    };
    OwnedDataset dataset;
    std::vector<Level> levels;
    int width = 0, height = 0;  // finest samples
    bool hasNoData = false;
    double noData = 0;
    double scale = 1, offset = 0;
    bool wrapsAround = false;  // a world raster on the globe (LandSource::wrapsAround)
};

// Opens source.openName for levels 0 .. levels - 1; false with one line.
bool OpenLevels(const LandSource& source, int levels, LevelReader& reader, std::string& error);

// Samples across a level: those of [0, LevelSamples) lie on the raster.
int LevelSamples(int finestSamples, int level);

// Metres of level samples [x0, x0 + columns) × [z0, z0 + rows), row by row:
// NaN outside the raster, at no-data and at NaN. A sample read from an
// averaged overview is centred on its finest sample. False with GDAL's reason
// when a block fails to read.
// Round a world raster the columns wrap: those before the first are the
// last ones again, and every one past the last is the first column, where
// the east edge meets the west (the last node folds there).
bool ReadLevel(LevelReader& reader, int level, int x0, int z0, int columns, int rows, std::vector<double>& metres,
               std::string& error);
