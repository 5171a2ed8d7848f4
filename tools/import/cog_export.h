// quadscape-import --cog: the elevation band written unchanged as a
// Cloud-Optimized GeoTIFF, which the viewer streams piece by piece
// ("quadscape OUT.tif") instead of holding a map.
#pragma once

#include <string>

#include "raster/elevation_grid.h"

// The file can be written: it names a file, not a folder, its folder
// exists and takes it or can be made, and it replaces nothing unless force
// is set.
bool CheckCogOutput(const std::string& out, bool force, std::string& error);

// Writes the band through GDAL's COG driver (256-sample tiles, DEFLATE with
// a predictor, averaged overviews down to under one tile), to a temporary
// name renamed to out when complete, printing GDAL's progress line. False
// with one line of reason in error; nothing is left behind.
bool WriteCog(const Elevation& elevation, const std::string& out, std::string& error);

// "wrote OUT: W x H samples, N overviews down to w x h, layout COG", read
// back from the file.
std::string DescribeCog(const std::string& out);
