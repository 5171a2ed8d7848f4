// In-memory pictures as the generators paint them: 8-bit RGBA texels, the
// top row first. Row 0 is the row the viewer's readers hand to OpenGL first
// (texture coordinate t = 0), whichever file format carries it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> texels;  // width × height, row by row

    Image() = default;
    Image(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * h) {}
    Rgba& At(int x, int y) { return texels[static_cast<size_t>(y) * width + x]; }
    const Rgba& At(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

// A colour from floats in 0..1 (clamped, rounded).
Rgba ToRgba(float r, float g, float b, float a = 1.0f);

// The next mipmap level: half size on each axis (at least 1), each texel the
// average of the 2×2 (or 2×1) texels it covers.
Image HalveImage(const Image& image);

// Level 0 followed by every smaller level down to 1×1.
std::vector<Image> MipChain(const Image& image);
