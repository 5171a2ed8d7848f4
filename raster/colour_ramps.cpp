/*
 * Builds gdaldem colour-relief ramps as text, one "elevation r g b" line per stop, chooses between
 * the fixed hypsometric ramp and a ramp scaled to the land by whether the raster has a place on
 * Earth, and shades one colour channel by a hillshade value. Both ramps are stop tables passed
 * through the same formatter.
 */
#include "raster/colour_ramps.h"

#include <gdal.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "formats/scene.h"

namespace {

struct Stop {
    double elevation;
    int r, g, b;
};

std::string RampText(const Stop* stops, size_t count) {
    std::string ramp;
    char line[96];
    for (size_t i = 0; i < count; ++i) {
        // Six decimals keep fractional stops such as 0.5 m and the relative ramp's computed
        // heights.
        std::snprintf(line, sizeof line, "%.6f %d %d %d\n", stops[i].elevation, stops[i].r, stops[i].g, stops[i].b);
        ramp += line;
    }
    return ramp;
}

}  // namespace

uint8_t ShadedChannel(uint8_t colour, uint8_t shade) {
    // A flat ground (shade about 180 of 255 under a light 45 degrees up)
    // keeps most of its colour; slopes facing the light brighten.
    const int value = colour * (64 + shade * 220 / 255) / 255;
    return static_cast<uint8_t>(std::min(value, 255));
}

ColourRule ColourRuleFor(const ElevationInput& options) {
    // Raw heightmaps are Relative without being opened, and a file GDAL cannot open also falls
    // back to Relative instead of failing.
    if (options.rawSide > 0) return ColourRule::Relative;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(options.input.c_str(), GA_ReadOnly);
    if (dataset == nullptr) return ColourRule::Relative;
    double transform[6];
    // Ground control points alone count as a place on Earth, even with no geotransform.
    const bool placed = GDALGetGeoTransform(dataset, transform) == CE_None || GDALGetGCPCount(dataset) > 0;
    GDALClose(dataset);
    return placed ? ColourRule::TrueElevation : ColourRule::Relative;
}

std::string HypsometricRamp() {
    const RampColour& sea = kSeaColour;
    const Stop stops[] = {
        {-8000, 14, 34, 62},   {-1000, 24, 60, 96},   {-100, 40, 88, 118},   {0, sea.r, sea.g, sea.b},
        {0.5, 196, 184, 138},  {5, 122, 156, 84},     {100, 96, 140, 66},    {400, 120, 146, 76},
        {800, 150, 150, 92},   {1500, 150, 126, 90},  {2300, 130, 116, 104}, {3200, 156, 150, 146},
        {3600, 228, 230, 236}, {4200, 246, 248, 252},
    };
    return RampText(stops, std::size(stops));
}

std::string RelativeRamp(const VerticalScale& scale, double highest) {
    const double water = scale.ElevationOf(kWaterLevel);
    // The land span is never less than scale.metresUp. For example, water 40, highest 50 and
    // metresUp 100 give a span of 100, so the stops run from -60 up to 132.
    const double land = std::max(highest - water, scale.metresUp);
    const Stop stops[] = {
        {water - land, 92, 86, 68},           {water, 190, 174, 128},
        {water + 0.02 * land, 196, 182, 136}, {water + 0.06 * land, 104, 138, 62},
        {water + 0.35 * land, 76, 110, 48},   {water + 0.55 * land, 122, 112, 98},
        {water + 0.8 * land, 150, 144, 138},  {water + 0.92 * land, 242, 244, 248},
    };
    return RampText(stops, std::size(stops));
}
