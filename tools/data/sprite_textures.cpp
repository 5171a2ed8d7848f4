#include "tools/data/sprite_textures.h"

#include <algorithm>
#include <cmath>

#include "tools/data/noise.h"

namespace {

constexpr float kPi = 3.14159265f;

// Coverage of a shape edge at signed distance d (texels, negative inside):
// a one-texel ramp gives antialiased outlines.
float Coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float BoxDistance(float x, float y, float halfWidth, float halfHeight, float radius) {
    float qx = std::fabs(x) - halfWidth + radius, qy = std::fabs(y) - halfHeight + radius;
    float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

struct Colour {
    float r, g, b;
};

void Over(Colour& base, Colour top, float alpha) {
    base.r = Mix(base.r, top.r, alpha);
    base.g = Mix(base.g, top.g, alpha);
    base.b = Mix(base.b, top.b, alpha);
}

// One frame of the emblem, x and y in texels from the frame centre. phase
// runs from 0 to 1 over the loop; everything in the picture is periodic in
// it, so frame 28 leads smoothly back to frame 0.
Rgba EmblemTexel(float x, float y, float phase) {
    const float halfW = kAnimationFrameWidth * 0.5f, halfH = kAnimationFrameHeight * 0.5f;
    float panel = BoxDistance(x, y, halfW - 0.5f, halfH - 0.5f, 10.0f);
    Colour c{Mix(0.05f, 0.10f, (y + halfH) / kAnimationFrameHeight), 0.10f, 0.22f};

    // A square outline turning a quarter turn per loop: its symmetry makes
    // the loop seamless.
    float angle = phase * kPi * 0.5f;
    float ca = std::cos(angle), sa = std::sin(angle);
    float rx = x * ca + y * sa, ry = -x * sa + y * ca;
    float square = std::fabs(BoxDistance(rx, ry, 20.0f, 20.0f, 2.0f)) - 2.0f;
    Over(c, {0.30f, 0.85f, 1.0f}, Coverage(square));

    // A ring breathing in and out.
    float radius = 27.0f + 4.0f * std::sin(phase * 2.0f * kPi);
    float ring = std::fabs(std::sqrt(x * x + y * y) - radius) - 1.2f;
    Over(c, {1.0f, 0.62f, 0.18f}, Coverage(ring) * 0.9f);

    // Four dots orbiting the other way round.
    for (int k = 0; k < 4; ++k) {
        float a = -phase * 2.0f * kPi + k * kPi * 0.5f;
        float dx = x - std::cos(a) * 12.0f, dy = y - std::sin(a) * 12.0f;
        Over(c, {1.0f, 1.0f, 0.85f}, Coverage(std::sqrt(dx * dx + dy * dy) - 3.0f));
    }
    return ToRgba(c.r, c.g, c.b, Coverage(panel));
}

}  // namespace

Image PaintConsoleBackground(int size) {
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            float grain = Fbm(u * 6.0f, v * 6.0f, 5, 13000u, 6) * 0.035f;
            float scan = (y % 4 == 0) ? -0.012f : 0.0f;
            float rim = std::min({u, v, 1.0f - u, 1.0f - v});
            float glow = 1.0f - SmoothStep(0.0f, 0.02f, rim);
            float r = 0.02f + grain + scan + glow * 0.10f;
            float g = Mix(0.07f, 0.04f, v) + grain + scan + glow * 0.25f;
            float b = Mix(0.22f, 0.12f, v) + grain * 1.5f + scan + glow * 0.40f;
            image.At(x, y) = ToRgba(r, g, b);
        }
    return image;
}

Image PaintAnimationAtlas() {
    Image atlas(kAnimationAtlasWidth, kAnimationAtlasHeight);
    for (Rgba& t : atlas.texels) t = Rgba{0, 0, 0, 0};
    for (int frame = 0; frame < kAnimationFrames; ++frame) {
        float phase = static_cast<float>(frame) / kAnimationFrames;
        for (int y = 0; y < kAnimationFrameHeight; ++y)
            for (int x = 0; x < kAnimationFrameWidth; ++x)
                atlas.At(x, frame * kAnimationFrameHeight + y) =
                    EmblemTexel(x + 0.5f - kAnimationFrameWidth * 0.5f, y + 0.5f - kAnimationFrameHeight * 0.5f, phase);
    }
    return atlas;
}

Image PaintSphereMarker(int size) {
    Image image(size, size);
    float radius = size * 0.5f - 1.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - size * 0.5f) / radius, dy = (y + 0.5f - size * 0.5f) / radius;
            float r2 = dx * dx + dy * dy;
            float dz = std::sqrt(std::max(0.0f, 1.0f - r2));
            // Lit from the upper left, with a highlight; the ball's colour
            // comes from the current colour the viewer multiplies in.
            float lambert = std::max(0.0f, -0.45f * dx - 0.55f * dy + 0.70f * dz);
            float highlight = std::pow(std::max(0.0f, -0.35f * dx - 0.45f * dy + 0.82f * dz), 30.0f);
            float shade = std::min(1.0f, 0.35f + 0.65f * lambert + 0.5f * highlight);
            float alpha = Coverage((std::sqrt(r2) - 1.0f) * radius);
            image.At(x, y) = ToRgba(shade, shade, shade, alpha);
        }
    return image;
}

Image PaintSpark(int size) {
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            // Particles blend additively, so brightness is what shows: a hot
            // core, a soft halo, nothing at the rim.
            float halo = std::pow(std::max(0.0f, 1.0f - r), 2.2f);
            float core = std::exp(-r * r * 40.0f);
            float v = std::min(1.0f, halo * 0.8f + core);
            image.At(x, y) = ToRgba(v, v, v, v);
        }
    return image;
}
