/*
 * Turns elevations and optional imagery into lit RGBA8 texels. TintAt interpolates the stops that
 * ParseColourRamp reads. Light compares each texel's surface normal with the unit vector from
 * SunFrom. SurfaceTexels picks image or tint for each texel and shades it through Shade.
 */
#include "stream/land_colours.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "raster/colour_ramps.h"

namespace {

// Red sits in the lowest byte and alpha is forced to 255 in the top byte.
uint32_t Pack(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u; }

uint8_t Channel(uint32_t colour, int shift) { return uint8_t(colour >> shift); }

// 255 for ground facing the sun, 0 facing away.
uint8_t Light(double eastSlope, double southSlope, const SunDirection& sun) {
    // Rows grow south, so ground rising southward tilts the normal north (hence +southSlope), and
    // ground rising eastward tilts it west.
    const double normal[3] = {-eastSlope, southSlope, 1};
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + 1);
    // This is the cosine between the normal and the sun. Flat ground under the default sun gives
    // 0.7071, which rounds to 180.
    const double lit = (normal[0] * sun.x + normal[1] * sun.y + normal[2] * sun.z) / length;
    return uint8_t(std::clamp(lit, 0.0, 1.0) * 255 + 0.5);
}

uint32_t Shade(uint32_t colour, uint8_t light) {
    return Pack(ShadedChannel(Channel(colour, 0), light), ShadedChannel(Channel(colour, 8), light),
                ShadedChannel(Channel(colour, 16), light));
}

}  // namespace

ColourRamp ParseColourRamp(const std::string& text) {
    ColourRamp ramp;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double elevation;
        int r, g, b;
        // Lines that do not start with four numbers are skipped. Stops keep the text's order, and
        // TintAt's binary search needs that order to be rising.
        if (fields >> elevation >> r >> g >> b) ramp.stops.push_back({elevation, uint8_t(r), uint8_t(g), uint8_t(b)});
    }
    return ramp;
}

uint32_t TintAt(const ColourRamp& ramp, double metres) {
    if (std::isnan(metres) || ramp.stops.empty()) return Pack(kSeaColour.r, kSeaColour.g, kSeaColour.b);
    const auto& stops = ramp.stops;
    // This finds the first stop at or above the elevation. Below the first stop or past the last,
    // that end stop's colour holds.
    auto above = std::lower_bound(stops.begin(), stops.end(), metres,
                                  [](const ColourRamp::Stop& s, double m) { return s.elevation < m; });
    if (above == stops.begin()) return Pack(above->r, above->g, above->b);
    if (above == stops.end()) return Pack(stops.back().r, stops.back().g, stops.back().b);
    const ColourRamp::Stop& below = *(above - 1);
    // below lies strictly under metres, so t is in (0, 1] and the divisor is never zero. With
    // stops at 0 m and 100 m and red going from 0 to 200, 25 m gives t = 0.25 and red 50.
    const double t = (metres - below.elevation) / (above->elevation - below.elevation);
    auto blend = [t](uint8_t a, uint8_t b) { return int(std::lround(a + t * (b - a))); };
    return Pack(blend(below.r, above->r), blend(below.g, above->g), blend(below.b, above->b));
}

SunDirection SunFrom(double azimuth, double elevation) {
    constexpr double kRadians = 3.14159265358979323846 / 180;
    const double flat = std::cos(elevation * kRadians);
    // Azimuth 315 and elevation 45 give (-0.5, 0.5, 0.7071), the default SunDirection.
    return {std::sin(azimuth * kRadians) * flat, std::cos(azimuth * kRadians) * flat, std::sin(elevation * kRadians)};
}

std::vector<uint32_t> SurfaceTexels(const ColourRamp& ramp, const Surface& surface, const SunDirection& sun,
                                    const std::vector<uint32_t>& image, bool lightImage) {
    const int side = surface.side, wide = side + 2;
    // Heights carry a one-sample margin, so texel (x, z) sits at heights (x + 1, z + 1), and its
    // neighbours on both sides are two spacings apart.
    auto h = [&](int x, int z) { return double(surface.heights[size_t(z) * wide + x]); };
    std::vector<uint32_t> texels(size_t(side) * side);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const size_t i = size_t(z) * side + x;
            // A non-empty image must hold side² texels in the texels' order. Alpha 0 means no
            // imagery there, so the tint shows.
            const bool imaged = !image.empty() && Channel(image[i], 24) != 0;
            const uint32_t colour = imaged ? image[i] | 0xFF000000u : TintAt(ramp, surface.metres[i]);
            if (imaged && !lightImage) {
                texels[i] = colour;
                continue;
            }
            const double east = (h(x + 2, z + 1) - h(x, z + 1)) / (2 * surface.spacingX);
            const double south = (h(x + 1, z + 2) - h(x + 1, z)) / (2 * surface.spacingZ);
            texels[i] = Shade(colour, Light(east, south, sun));
        }
    return texels;
}
