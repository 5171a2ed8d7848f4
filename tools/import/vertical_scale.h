// From elevations in metres to the viewer's heights (0 to 128 units, one
// unit per map sample across), with the water plane in mind: sea level goes
// on the water plane, or the lowest land just above it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/import/elevation_grid.h"

struct VerticalScale {
    double metresAcross = 1;   // ground distance of one unit across
    double metresUp = 1;       // elevation difference of one unit up
    double exaggeration = 1;   // metresAcross / metresUp
    double baseElevation = 0;  // this elevation ...
    double baseHeight = 0;     // ... is drawn at this height
    bool seaLevel = false;     // the base is sea level on the water plane
    bool explicitRange = false;

    double HeightOf(double elevation) const { return baseHeight + (elevation - baseElevation) / metresUp; }
    double ElevationOf(double height) const { return baseElevation + (height - baseHeight) * metresUp; }
};

// The highest height a raw sample holds.
constexpr double kTopHeight = 65535.0 / 512.0;
// By default the relief stands at least this tall.
constexpr double kLeastRelief = 32.0;
// The lowest land of a raster that does not reach the sea stands this far
// above the water plane.
constexpr double kLandAboveWater = 0.25;

VerticalScale ChooseVerticalScale(const ImportOptions& options, double metresAcross, double lowest, double highest);

// The map's raw samples; returns how many were clipped to 0 or the top.
// Unless the range was given explicitly, land above the base never ends up
// on or under the water plane.
int64_t EncodeHeights(const Grid& map, const VerticalScale& scale, std::vector<uint16_t>& raw);
