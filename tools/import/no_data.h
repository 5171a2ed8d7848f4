// No-data on the map, which reading leaves as NaN: where it reaches the
// map's edge through other no-data it lies outside the survey (the sea
// around a clipped country, the rest of a tile, the corners of a turned
// raster) and stays NaN; where data encloses it, it is a hole in the survey
// and is filled smoothly from the data around it.
#pragma once

#include <cstdint>

#include "raster/grid.h"

struct NoDataCounts {
    int64_t filled = 0;   // holes filled
    int64_t outside = 0;  // samples left NaN
};

// Settles every NaN of the grid as outside or a hole (neighbours share a
// side) and fills the holes. A hole takes the smooth surface that meets the
// data around it (each filled sample the mean of its four neighbours),
// solved coarse to fine, so wide voids fill without terraces or cliffs.
NoDataCounts SettleNoData(Grid& grid);
