/*
 * PaintSky visits each texel centre of each face and CubeTexelDirection turns it into a world
 * direction. SkyColour normalises it and layers a horizon-to-zenith blend, haze below the horizon,
 * a sun glow and clouds. CloudCover finds the clouds by projecting the direction onto a flat
 * layer.
 */
#include "tools/data/sky_texture.h"

#include <algorithm>
#include <cmath>

#include "formats/scene.h"
#include "tools/data/noise.h"

namespace {

constexpr float kZenith[3] = {0.16f, 0.36f, 0.78f};
constexpr float kSunDirection[3] = {0.5773503f, 0.4472136f, 0.6831301f};  // about 27 degrees up

// Cloud cover over the sky dome: noise on a flat layer above the viewer,
// thinning toward the horizon where the layer is seen edge-on.
float CloudCover(float x, float y, float z) {
    if (y <= 0.0f) return 0.0f;
    // Dividing by the height projects onto the layer. The 0.12 keeps the divisor positive near the
    // horizon and limits how far the pattern stretches there.
    float u = x / (y + 0.12f) * 0.9f;
    float v = z / (y + 0.12f) * 0.9f;
    float density = Fbm(u + 3.1f, v + 7.7f, 5, 11000u) + 0.25f * Fbm(u * 3.0f, v * 3.0f, 3, 12000u);
    float cover = SmoothStep(0.05f, 0.55f, density);
    return cover * SmoothStep(0.02f, 0.25f, y);
}

}  // namespace

Direction CubeTexelDirection(CubeFace face, float s, float t) {
    // Maps 0..1 to -1..1. The centre of PositiveY, s = t = 0.5, gives (0, 1, 0), straight up.
    float sc = 2.0f * s - 1.0f;
    float tc = 2.0f * t - 1.0f;
    switch (face) {
        case PositiveX: return {1.0f, -tc, -sc};
        case NegativeX: return {-1.0f, -tc, sc};
        case PositiveY: return {sc, 1.0f, tc};
        case NegativeY: return {sc, -1.0f, -tc};
        case PositiveZ: return {sc, -tc, 1.0f};
        case NegativeZ: return {-sc, -tc, -1.0f};
    }
    return {0.0f, 0.0f, 1.0f};
}

Rgba SkyColour(Direction d) {
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Directions from CubeTexelDirection have one component at ±1, so their length is never below
    // 1.
    float x = d.x / length, y = d.y / length, z = d.z / length;
    float up = std::max(0.0f, y);
    // The cube moves colour toward the zenith early: halfway up, blend is 1 - 0.5³ = 0.875.
    float blend = 1.0f - std::pow(1.0f - up, 3.0f);
    float colour[3];
    for (int i = 0; i < 3; ++i) colour[i] = Mix(kHorizonColor[i], kZenith[i], blend);
    // Below the horizon: a slightly darker haze of the horizon colour.
    if (y < 0.0f)
        for (int i = 0; i < 3; ++i) colour[i] = kHorizonColor[i] * Mix(1.0f, 0.8f, SmoothStep(0.0f, 0.6f, -y));

    float toSun = std::max(0.0f, x * kSunDirection[0] + y * kSunDirection[1] + z * kSunDirection[2]);
    // The power of 900 gives a tight sun disc and the power of 12 a wide halo.
    float glow = 0.35f * std::pow(toSun, 12.0f) + 0.9f * std::pow(toSun, 900.0f);
    const float sunTint[3] = {1.0f, 0.93f, 0.75f};

    float cloud = CloudCover(x, y, z);
    // Clouds are lit on the sun's side and greyer underneath.
    float cloudShade = 0.82f + 0.18f * toSun;
    for (int i = 0; i < 3; ++i) {
        colour[i] += glow * sunTint[i];
        colour[i] = Mix(colour[i], cloudShade * (i == 2 ? 1.0f : 0.97f), cloud * 0.85f);
    }
    return ToRgba(colour[0], colour[1], colour[2]);
}

CubeFaces PaintSky(int faceSize) {
    CubeFaces faces;
    for (int face = 0; face < 6; ++face) {
        // The loop index serves both as the array index and as the CubeFace, so the two orders
        // must agree.
        Image& image = faces[static_cast<size_t>(face)];
        image = Image(faceSize, faceSize);
        for (int row = 0; row < faceSize; ++row)
            for (int col = 0; col < faceSize; ++col)
                image.At(col, row) = SkyColour(
                    CubeTexelDirection(static_cast<CubeFace>(face), (col + 0.5f) / faceSize, (row + 0.5f) / faceSize));
    }
    return faces;
}
