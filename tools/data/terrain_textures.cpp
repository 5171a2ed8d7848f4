/*
 * For the base and blend maps, GroundUnderTexel samples the heightmap bilinearly under each texel
 * centre, finds the slope by central differences and adds slow noise. MaterialWeights turns that
 * ground into rock, grass, sand and snow weights summing to 1. BaseColour and Light make those
 * weights into lit colour, and the blend map makes them into detail strength. The detail and water
 * normal maps ignore the heightmap and use Fbm whose period spans the image, so they tile.
 */
#include "tools/data/terrain_textures.h"

#include <algorithm>
#include <cmath>

#include "tools/data/noise.h"

namespace {

struct Weights {
    float rock, grass, sand, snow;
};

struct Ground {
    float height;        // world units
    float gradX, gradZ;  // rise per unit run
    float variation;     // slow noise, -1 to 1
};

// Bilinear height at fractional sample coordinates, clamped to the map.
float HeightAt(const Heightmap& map, float x, float z) {
    float limit = static_cast<float>(map.mapSize);
    x = std::clamp(x, 0.0f, limit);
    z = std::clamp(z, 0.0f, limit);
    // Capping the cell at mapSize - 1 keeps cx + 1 a valid sample. At x = mapSize this gives fx =
    // 1, which is exactly the last sample.
    int cx = std::min(static_cast<int>(x), map.mapSize - 1);
    int cz = std::min(static_cast<int>(z), map.mapSize - 1);
    float fx = x - cx, fz = z - cz;
    return Mix(Mix(map.HeightAt(cx, cz), map.HeightAt(cx + 1, cz), fx),
               Mix(map.HeightAt(cx, cz + 1), map.HeightAt(cx + 1, cz + 1), fx), fz);
}

Ground GroundUnderTexel(const Heightmap& map, int size, int i, int j) {
    // This is sample units per texel: mapSize 256 on a 1024 texture gives 0.25, so texel 0 sits at
    // 0.125.
    float scale = static_cast<float>(map.mapSize) / size;
    float x = (i + 0.5f) * scale, z = (j + 0.5f) * scale;
    float u = static_cast<float>(i) / size, v = static_cast<float>(j) / size;
    return {HeightAt(map, x, z), (HeightAt(map, x + 1.0f, z) - HeightAt(map, x - 1.0f, z)) * 0.5f,
            (HeightAt(map, x, z + 1.0f) - HeightAt(map, x, z - 1.0f)) * 0.5f,
            Fbm(u * 24.0f, v * 24.0f, 4, 7000u) * 1.6f};
}

Weights MaterialWeights(const Ground& g) {
    float slope = std::sqrt(g.gradX * g.gradX + g.gradZ * g.gradZ);
    float sand = 1.0f - SmoothStep(kWaterLevel + 0.6f, kWaterLevel + 3.0f + g.variation, g.height);
    float snow = SmoothStep(82.0f, 96.0f, g.height + g.variation * 8.0f) * (1.0f - SmoothStep(0.7f, 1.1f, slope));
    float rock =
        std::max(SmoothStep(0.45f, 0.85f, slope + g.variation * 0.1f), SmoothStep(70.0f, 100.0f, g.height) * 0.5f);
    // Rock gives way wherever snow lies.
    rock *= 1.0f - snow;
    float grass = std::max(0.0f, 1.0f - sand - snow - rock);
    // total is never below 1, because if sand, snow and rock sum to under 1, grass makes it
    // exactly 1. For example, sand 0.6 with rock 0.7 gives grass 0 and weights of 0.46 and 0.54.
    float total = rock + grass + sand + snow;
    return {rock / total, grass / total, sand / total, snow / total};
}

struct Colour {
    float r, g, b;
};

Colour Blend(Colour a, Colour b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

Colour BaseColour(const Ground& g, const Weights& w) {
    const Colour lakeBed{0.36f, 0.34f, 0.27f}, sandColour{0.78f, 0.72f, 0.52f};
    const Colour meadow{0.33f, 0.47f, 0.17f}, dryGrass{0.52f, 0.52f, 0.27f}, forest{0.15f, 0.29f, 0.11f};
    const Colour rockColour{0.47f, 0.44f, 0.41f}, snowColour{0.94f, 0.95f, 0.98f};
    Colour sand = Blend(lakeBed, sandColour, SmoothStep(kWaterLevel - 3.0f, kWaterLevel + 0.5f, g.height));
    Colour grass = Blend(meadow, dryGrass, SmoothStep(0.2f, 0.9f, g.variation));
    // The reversed edges make the forest factor 1 at variation -0.7 and below, and 0 from -0.1 up.
    // The factor also fades out between heights 40 and 75.
    grass = Blend(grass, forest, SmoothStep(-0.1f, -0.7f, g.variation) * (1.0f - SmoothStep(40.0f, 75.0f, g.height)));
    return {sand.r * w.sand + grass.r * w.grass + rockColour.r * w.rock + snowColour.r * w.snow,
            sand.g * w.sand + grass.g * w.grass + rockColour.g * w.rock + snowColour.g * w.snow,
            sand.b * w.sand + grass.b * w.grass + rockColour.b * w.rock + snowColour.b * w.snow};
}

// Soft sunlight from the upper left of the map, never fully dark.
float Light(const Ground& g) {
    const float sun[3] = {-0.48f, 0.72f, -0.50f};
    // This is the unnormalised surface normal; dividing by its length gives the cosine. Flat
    // ground gives 0.72, so light is 0.42 + 0.54 = 0.96.
    float nx = -g.gradX, ny = 1.0f, nz = -g.gradZ;
    float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    float lambert = std::max(0.0f, (nx * sun[0] + ny * sun[1] + nz * sun[2]) / length);
    return 0.42f + 0.75f * lambert;
}

// Periodic value for tileable maps: Fbm with the period matched to the size.
float TileableFbm(int x, int y, int size, int basePeriod, int octaves, uint32_t seed) {
    // u runs from 0 to basePeriod across the image, so with that period the noise at x = size
    // matches the noise at x = 0.
    float u = static_cast<float>(x) * basePeriod / size;
    float v = static_cast<float>(y) * basePeriod / size;
    return Fbm(u, v, octaves, seed, basePeriod);
}

// Height as the base map's alpha; 255 is kept for untagged maps.
float HeightTag(float height) { return std::min(height / 128.0f, 254.0f / 255.0f); }

}  // namespace

Image PaintBaseMap(const Heightmap& map, int size) {
    Image image(size, size);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            Ground g = GroundUnderTexel(map, size, i, j);
            Colour c = BaseColour(g, MaterialWeights(g));
            float light = Light(g);
            // Height 64 is tagged 0.5, byte 128, and the cap keeps tagged texels off 255.
            image.At(i, j) = ToRgba(c.r * light, c.g * light, c.b * light, HeightTag(g.height));
        }
    return image;
}

Image PaintBlendMap(const Heightmap& map, int size) {
    Image image(size, size);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            Weights w = MaterialWeights(GroundUnderTexel(map, size, i, j));
            float detail = w.rock * 1.0f + w.grass * 0.7f + w.sand * 0.5f + w.snow * 0.3f;
            // Red 1 trusts the base map fully everywhere.
            image.At(i, j) = ToRgba(1.0f, detail, 0.0f);
        }
    return image;
}

Image PaintDetailMap(int size) {
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float grain = 0.5f + 0.20f * TileableFbm(x, y, size, 4, 6, 8100u) +
                          0.06f * TileableFbm(x, y, size, std::min(size / 4, 64), 2, 8200u);
            image.At(x, y) = ToRgba(grain, grain, grain);
        }
    return image;
}

Image PaintWaterNormalMap(int size) {
    // Heights are computed once, so the differences below reuse them.
    std::vector<float> height(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) height[static_cast<size_t>(y) * size + x] = TileableFbm(x, y, size, 4, 4, 9100u);
    // Adding size before the modulo wraps -1 to size - 1, so the normals tile across the edges
    // too.
    auto at = [&](int x, int y) { return height[static_cast<size_t>((y + size) % size) * size + (x + size) % size]; };
    Image image(size, size);
    const float strength = size / 20.0f;  // ripple steepness, independent of the resolution
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // These are central differences in texel steps. Flat water gives (0, 0, 1), stored as
            // 128, 128, 255.
            float nx = -(at(x + 1, y) - at(x - 1, y)) * 0.5f * strength;
            float ny = -(at(x, y + 1) - at(x, y - 1)) * 0.5f * strength;
            float length = std::sqrt(nx * nx + ny * ny + 1.0f);
            image.At(x, y) = ToRgba(nx / length * 0.5f + 0.5f, ny / length * 0.5f + 0.5f, 0.5f / length + 0.5f);
        }
    return image;
}
