// NAME-base.tga: the colour of the land for "tersetbasemap", an elevation
// colour ramp multiplied by a hillshade, both made by GDAL's DEM processing.
#pragma once

#include <string>

#include "tools/data/image.h"
#include "tools/import/elevation_grid.h"
#include "tools/import/imagery.h"
#include "tools/import/map_grid.h"
#include "tools/import/vertical_scale.h"

enum class ColourRule {
    TrueElevation,  // metres: a hypsometric tint, one colour for one elevation on any land
    Relative,       // heights of no known unit: the ramp spread over the land's own range
};

// TrueElevation for a raster with a place on Earth (a geotransform or ground
// control points); Relative for the viewer's raw heights and bare images.
ColourRule ColourRuleFor(const ImportOptions& options);

// Side of the texture: the map size, at most 4096.
int BaseTextureSide(int mapSize);

// The built-in ramps in gdaldem's colour-relief format. The hypsometric
// tint: sea, sand at the shore, lowland green, upland, rock, and snow only
// above about 3500 m.
std::string HypsometricRamp();
// Lake bed under the water plane, sand at the water's edge, lowland green,
// rock and snow, spread over the land's own heights.
std::string RelativeRamp(const VerticalScale& scale, double highest);

// The colour of the sea at sea level, also given to the land outside the survey.
constexpr Rgba kSeaColour{62, 116, 134, 255};

// One colour channel under a hillshade value (255: facing the light).
uint8_t ShadedChannel(uint8_t colour, uint8_t shade);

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
