// The colours of streamed land: an elevation tint from a colour ramp in
// gdaldem's colour-relief text (the importer's ramps) times a hillshade.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ColourRamp {
    struct Stop {
        double elevation;
        uint8_t r, g, b;
    };
    std::vector<Stop> stops;  // by rising elevation
};

// Reads the ramp's "elevation red green blue" lines.
ColourRamp ParseColourRamp(const std::string& text);

// RGBA8, red in the lowest byte: the ramp's colour at an elevation in
// metres, linear between stops as gdaldem blends them; the sea's colour
// outside the survey (NaN).
uint32_t TintAt(const ColourRamp& ramp, double metres);

// Towards the sun: x east, y north, z up, of length 1.
struct SunDirection {
    double x = -0.5, y = 0.5, z = 0.70710678118654752;  // north-west, 45 degrees up
};
// Azimuth clockwise from north and elevation above the horizon, in degrees.
SunDirection SunFrom(double azimuth, double elevation);

// The surface of a side² patch of texels, RGBA8 with alpha 255: heights
// holds (side + 2)² world heights, the texels and a margin of one around
// them, row 0 north, spacingX metres apart east and spacingZ south; metres
// holds the texels' own elevations for the tint. Each texel is the image's
// (when `image` is not empty and its texel's alpha is not 0) else the tint,
// lit by the sun through the surface's normal there; the image only when
// lightImage.
struct Surface {
    const std::vector<float>& heights;
    const std::vector<double>& metres;
    int side;
    double spacingX, spacingZ;
};
std::vector<uint32_t> SurfaceTexels(const ColourRamp& ramp, const Surface& surface, const SunDirection& sun,
                                    const std::vector<uint32_t>& image, bool lightImage);
