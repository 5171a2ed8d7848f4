// From elevations to the viewer's heights (0 to 128 units, one unit per map
// sample across), with the water plane in mind. Elevations in metres: the
// sea (elevation 0 and below) lies under the water plane and all land above
// it; land that does not reach the sea has its lowest point just above it.
// The viewer's own raw heights are kept as they were read.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/scene.h"
#include "raster/grid.h"
#include "raster/vertical_scale.h"
#include "tools/import/import_options.h"

// The highest height a raw sample holds.
constexpr double kTopHeight = 65535.0 / 512.0;
// By default, land whose relief is less than this share of the map's width
// is lifted until it reaches it, by at most kMostLift; steeper land keeps
// its true proportions.
constexpr double kLeastReliefShare = 0.02;
constexpr double kMostLift = 4.0;
// The lowest land of a raster that does not reach the sea stands this far
// above the water plane.
constexpr double kLandAboveWater = 0.25;
// The sea lies at least this far under the water plane, deep enough that the
// depth buffer never lets it show through the water surface far away.
constexpr double kSeaBelowWater = 0.25;
// Samples outside the survey (NaN) lie flat at this height, under the water.
constexpr double kOutsideHeight = kWaterLevel - kSeaBelowWater;

struct ElevationRange {
    double lowest = 0, highest = 0;  // both 0 when no sample is a number
};

// The lowest and highest elevations that are numbers.
ElevationRange FiniteRange(const Grid& map);

VerticalScale ChooseVerticalScale(const ImportOptions& options, double metresAcross, int mapSize,
                                  const ElevationRange& range);

// The map's raw samples; returns how many were clipped to 0 or the top.
// Unless the range was given explicitly, what lies under the water plane
// (the sea, or the raw map's lakes) stays under it and the rest stays above.
// NaN samples lie flat at kOutsideHeight and are not counted as clipped.
int64_t EncodeHeights(const Grid& map, const VerticalScale& scale, std::vector<uint16_t>& raw);
