// Putting an elevation raster onto the viewer's square map of (N + 1)²
// samples with square cells: the ground box around the raster, north up
// whatever the raster's own layout, centred on the map and read at the
// map's resolution. Map samples outside the survey stay NaN; holes in it
// are filled.
#pragma once

#include <cstdint>
#include <string>

#include "raster/elevation_grid.h"
#include "tools/import/import_options.h"
#include "tools/import/no_data.h"

// The least map size chosen for a small raster: 512 cells is the smallest
// of the viewer's own maps that takes more than a few seconds to cross at
// its default flying speed (150 km/h, about 42 units a second).
constexpr int kLeastMapSize = 512;

// Samples along the longer side of the raster's ground box, at the finer of
// its two cell sizes.
int64_t SamplesAcross(const Elevation& elevation);

// N: --size, or the smallest power of two at least the samples across less
// one (so a 2^n + 1 raster keeps every sample) and at least kLeastMapSize;
// capped by --max-size.
int ChooseMapSize(const ImportOptions& options, int64_t samplesAcross);

struct Placement {
    int mapSize = 0;
    int width = 0, height = 0;     // the ground box on the map, in samples
    int offsetX = 0, offsetY = 0;  // its first sample, counted from the west and from the north
    double metresAcross = 0;       // ground distance between map samples
    // Map pixel (column, row counted from the south) to the raster's own
    // coordinates.
    double geoTransform[6] = {};
    // The map's cells are more than twice the raster's each way: averaging,
    // where a cubic kernel widened to match would be slow; cubic otherwise.
    bool averaging = false;
};

Placement PlaceOnMap(const Elevation& elevation, int mapSize);

// The map's (N + 1)² elevations in metres, row 0 the southern edge (the
// viewer's z grows northward): NaN outside the survey, finite everywhere
// else. False when nothing is left but no-data.
bool ResampleOntoMap(const Elevation& elevation, const Placement& placement, Grid& map, NoDataCounts& counts,
                     std::string& error);
