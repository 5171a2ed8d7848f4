// Putting an elevation raster onto the viewer's square map of (N + 1)²
// samples with square cells: resampled to keep its ground proportions,
// centred, and the border beyond a non-square raster filled by extending
// its edge samples.
#pragma once

#include <cstdint>
#include <string>

#include "tools/import/elevation_grid.h"

// N: --size, or the smallest power of two at least the raster's longer side
// in cells (samples - 1), so a 2^n + 1 raster keeps every sample; capped by
// --max-size.
int ChooseMapSize(const ImportOptions& options, const Grid& raster);

struct Placement {
    int mapSize = 0;
    int width = 0, height = 0;     // the raster's samples on the map
    int offsetX = 0, offsetY = 0;  // where its first sample lies
    int64_t extended = 0;          // map samples filled from the edges
    double metresAcross = 0;       // ground distance between map samples
};

Placement PlaceOnMap(const Elevation& elevation, int mapSize);

// The map's (N + 1)² elevations in metres, row 0 the southern edge (the
// viewer's z grows northward).
bool ResampleOntoMap(Elevation& elevation, const Placement& placement, Grid& map, std::string& error);
