// Rasters whose rows do not run north to south and columns west to east
// (south-up, flipped east-west, rotated) are read through a north-up view
// that GDAL's warper makes: same coordinate system, same resolution.
#pragma once
#include <string>

#include "raster/elevation_grid.h"

bool IsNorthUp(const double geoTransform[6]);

// Writes the view of elevation as a warped VRT in the cache folder (once)
// and names it in view. False with one line.
bool MakeNorthUpView(const Elevation& elevation, std::string& view, std::string& error);
