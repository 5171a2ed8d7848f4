// NAME-base.tga: the colour of the land for "tersetbasemap", an elevation
// colour ramp multiplied by a hillshade, both made by GDAL's DEM processing.
#pragma once

#include <string>

#include "raster/colour_ramps.h"
#include "raster/elevation_grid.h"
#include "raster/imagery.h"
#include "tools/data/image.h"
#include "tools/import/map_grid.h"
#include "tools/import/vertical_scale.h"

// Side of the texture: the map size, at most 4096.
int BaseTextureSide(int mapSize);

// False with one line of reason when the file cannot be read or holds no
// line gdaldem takes as a colour: an elevation, "nv" or a percentage, then
// red green blue [alpha] from 0 to 255 or a colour name.
bool CheckColourFile(const std::string& path, std::string& error);

// map holds the (N + 1)² elevations in metres, NaN outside the survey; the
// NaN samples are replaced, in place, by the elevation of kOutsideHeight and
// their texels painted kSeaColour under the hillshade. colorsFile is a ramp
// in gdaldem's format, or empty for the rule's built-in ramp. Alpha is 255
// everywhere, so the viewer shows the texture at every height.
bool PaintBaseTexture(Grid& map, const VerticalScale& scale, ColourRule rule, const std::string& colorsFile,
                      Image& image, std::string& error);

// Paints the image over the texture, reprojected onto its texels (texel i
// centred on map position (i + 0.5)·N/T, as the tint is), wherever the image
// lies; the tint stays elsewhere. False with one line: land without a place
// on Earth, or an image that does not overlap the map.
bool DrapeImagery(const Imagery& imagery, const Elevation& elevation, const Placement& placement, Image& image,
                  std::string& error);
