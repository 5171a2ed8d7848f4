// NAME-base.tga: the colour of the land for "tersetbasemap", an elevation
// colour ramp multiplied by a hillshade, both made by GDAL's DEM processing.
#pragma once

#include <string>

#include "tools/data/image.h"
#include "tools/import/elevation_grid.h"
#include "tools/import/vertical_scale.h"

// Side of the texture: the map size, at most 4096.
int BaseTextureSide(int mapSize);

// The built-in ramp in gdaldem's colour-relief format: lake bed under the
// water plane, sand at the water's edge, lowland green, rock, snow, spread
// over the land's own elevations (metres).
std::string DefaultColourRamp(const VerticalScale& scale, double highest);

// map holds the (N + 1)² elevations in metres; colorsFile is a colour ramp
// file in gdaldem's format, or empty for DefaultColourRamp. Alpha is 255
// everywhere, so the viewer shows the texture at every height.
bool PaintBaseTexture(Grid& map, const VerticalScale& scale, const std::string& colorsFile, Image& image,
                      std::string& error);
