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

// The colours of a side² patch of samples: heights holds (side + 2)² world
// heights, the patch and a margin of one sample around it, row 0 north, the
// samples spacingX metres apart east and spacingZ south; metres holds the
// patch's own side² elevations for the tint. Lit by a sun in the north-west,
// 45 degrees up; alpha holds the shade (255 facing the sun).
std::vector<uint32_t> ShadedColours(const ColourRamp& ramp, const std::vector<float>& heights,
                                    const std::vector<double>& metres, int side, double spacingX, double spacingZ);

// The channel-wise mean of two colours, rounded half up.
uint32_t MeanColour(uint32_t a, uint32_t b);
