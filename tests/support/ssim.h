// Structural similarity of two grey pictures (Wang et al. 2004): per
// window, the product of the likeness of means, contrasts and structure,
// averaged over windows of 8 x 8 pixels every 4 pixels. 1 for the same
// picture; a picture moved by a few pixels scores far lower.
#pragma once
#include <cassert>
#include <cstdint>
#include <vector>

// Luminance from 0 to 255, row 0 first.
struct GreyPicture {
    int width = 0, height = 0;
    std::vector<double> values;
    double At(int x, int y) const { return values[size_t(y) * width + x]; }
};

// ITU-R BT.601 weights.
inline double Luminance(uint8_t r, uint8_t g, uint8_t b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

inline double WindowSsim(const GreyPicture& a, const GreyPicture& b, int x0, int y0, int window) {
    // The usual constants for 8-bit pictures: they keep flat windows from
    // dividing by nearly nothing.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    const double n = double(window) * window;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = y0; y < y0 + window; ++y)
        for (int x = x0; x < x0 + window; ++x) {
            const double p = a.At(x, y), q = b.At(x, y);
            sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
        }
    const double ma = sa / n, mb = sb / n;
    const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
    return (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
}

inline double MeanSsim(const GreyPicture& a, const GreyPicture& b, int window = 8, int stride = 4) {
    assert(a.width == b.width && a.height == b.height);
    double sum = 0;
    int windows = 0;
    for (int y = 0; y + window <= a.height; y += stride)
        for (int x = 0; x + window <= a.width; x += stride) {
            sum += WindowSsim(a, b, x, y, window);
            ++windows;
        }
    return windows ? sum / windows : 0;
}
