#include "stream/land_colours.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/import/base_texture.h"

namespace {

uint32_t Pack(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u; }

uint8_t Channel(uint32_t colour, int shift) { return uint8_t(colour >> shift); }

// 255 for ground facing the sun, about 180 for flat ground, 0 facing away.
uint8_t Hillshade(double eastSlope, double southSlope) {
    // Towards the sun: west and north in equal parts, 45 degrees up; x east,
    // y north, z up.
    const double sun[3] = {-0.5, 0.5, std::sqrt(0.5)};
    const double normal[3] = {-eastSlope, southSlope, 1};
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + 1);
    const double lit = (normal[0] * sun[0] + normal[1] * sun[1] + normal[2] * sun[2]) / length;
    return uint8_t(std::clamp(lit, 0.0, 1.0) * 255 + 0.5);
}

// The shade also goes into alpha: imagery draped over the land can be lit
// by it.
uint32_t Shade(uint32_t colour, uint8_t shade) {
    const uint32_t shaded = Pack(ShadedChannel(Channel(colour, 0), shade), ShadedChannel(Channel(colour, 8), shade),
                                 ShadedChannel(Channel(colour, 16), shade));
    return (shaded & 0x00FFFFFFu) | uint32_t(shade) << 24;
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
        if (fields >> elevation >> r >> g >> b) ramp.stops.push_back({elevation, uint8_t(r), uint8_t(g), uint8_t(b)});
    }
    return ramp;
}

uint32_t TintAt(const ColourRamp& ramp, double metres) {
    if (std::isnan(metres) || ramp.stops.empty()) return Pack(kSeaColour.r, kSeaColour.g, kSeaColour.b);
    const auto& stops = ramp.stops;
    auto above = std::lower_bound(stops.begin(), stops.end(), metres,
                                  [](const ColourRamp::Stop& s, double m) { return s.elevation < m; });
    if (above == stops.begin()) return Pack(above->r, above->g, above->b);
    if (above == stops.end()) return Pack(stops.back().r, stops.back().g, stops.back().b);
    const ColourRamp::Stop& below = *(above - 1);
    const double t = (metres - below.elevation) / (above->elevation - below.elevation);
    auto blend = [t](uint8_t a, uint8_t b) { return int(std::lround(a + t * (b - a))); };
    return Pack(blend(below.r, above->r), blend(below.g, above->g), blend(below.b, above->b));
}

std::vector<uint32_t> ShadedColours(const ColourRamp& ramp, const std::vector<float>& heights,
                                    const std::vector<double>& metres, int side, double spacingX, double spacingZ) {
    const int wide = side + 2;
    auto h = [&](int x, int z) { return double(heights[size_t(z) * wide + x]); };
    std::vector<uint32_t> colours(size_t(side) * side);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const double east = (h(x + 2, z + 1) - h(x, z + 1)) / (2 * spacingX);
            const double south = (h(x + 1, z + 2) - h(x + 1, z)) / (2 * spacingZ);
            const size_t i = size_t(z) * side + x;
            colours[i] = Shade(TintAt(ramp, metres[i]), Hillshade(east, south));
        }
    return colours;
}

uint32_t MeanColour(uint32_t a, uint32_t b) {
    uint32_t mean = 0;
    for (int shift = 0; shift < 32; shift += 8)
        mean |= uint32_t((Channel(a, shift) + Channel(b, shift) + 1) / 2) << shift;
    return mean;
}
