// The tint of land by its elevation, which the importer's base texture and
// streamed land's node textures share: which ramp a raster gets, the
// built-in ramps in gdaldem's colour-relief format, the sea's colour, and a
// colour under a hillshade.
#pragma once

#include <cstdint>
#include <string>

#include "raster/elevation_grid.h"
#include "raster/vertical_scale.h"

enum class ColourRule {
    TrueElevation,  // metres: a hypsometric tint, one colour for one elevation on any land
    Relative,       // heights of no known unit: the ramp spread over the land's own range
};

// TrueElevation for a raster with a place on Earth (a geotransform or ground
// control points); Relative for the viewer's raw heights and bare images.
ColourRule ColourRuleFor(const ElevationInput& options);

// The built-in ramps in gdaldem's colour-relief format. The hypsometric
// tint: sea, sand at the shore, lowland green, upland, rock, and snow only
// above about 3500 m.
std::string HypsometricRamp();
// Lake bed under the water plane, sand at the water's edge, lowland green,
// rock and snow, spread over the land's own heights.
std::string RelativeRamp(const VerticalScale& scale, double highest);

struct RampColour {
    uint8_t r = 0, g = 0, b = 0;
};

// The colour of the sea at sea level, also given to the land outside the survey.
constexpr RampColour kSeaColour{62, 116, 134};

// One colour channel under a hillshade value (255: facing the light).
uint8_t ShadedChannel(uint8_t colour, uint8_t shade);
