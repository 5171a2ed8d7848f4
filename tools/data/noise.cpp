/*
 * Each integer lattice corner is wrapped by the period and hashed with the seed to one of sixteen
 * unit gradients. GradientNoise blends the four corners' dot products with a quintic fade and
 * returns the value with its exact partial derivatives. Fbm stacks octaves of it. Hash3 and
 * HashUnit stand apart, for callers that need repeatable random numbers.
 */
#include "tools/data/noise.h"

#include <cmath>

namespace {

constexpr int kGradientCount = 16;

// Unit gradients at the angles (i + 0.5) * 22.5 degrees.
constexpr float kGradients[kGradientCount * 2] = {
    0.98078528f,  0.19509032f,  0.83146961f,  0.55557023f,  0.55557023f,  0.83146961f,  0.19509032f,  0.98078528f,
    -0.19509032f, 0.98078528f,  -0.55557023f, 0.83146961f,  -0.83146961f, 0.55557023f,  -0.98078528f, 0.19509032f,
    -0.98078528f, -0.19509032f, -0.83146961f, -0.55557023f, -0.55557023f, -0.83146961f, -0.19509032f, -0.98078528f,
    0.19509032f,  -0.98078528f, 0.55557023f,  -0.83146961f, 0.83146961f,  -0.55557023f, 0.98078528f,  -0.19509032f,
};

// std::floor is a library call without SSE4.1; this is the hot path.
int FloorToInt(float value) {
    int truncated = static_cast<int>(value);
    // Casting truncates toward zero, so negatives need one less: -1.5 truncates to -1, which lies
    // above -1.5, so the result is -2.
    return value < static_cast<float>(truncated) ? truncated - 1 : truncated;
}

int Wrap(int value, int period) {
    if (period <= 0) return value;
    // The remainder keeps the dividend's sign, and adding the period maps -1 with period 4 to 3.
    // This makes corners one period apart hash alike.
    int r = value % period;
    return r < 0 ? r + period : r;
}

struct Corner {
    float gx, gy, v;
};

Corner CornerAt(int ix, int iy, float fx, float fy, uint32_t seed, int period) {
    // A light hash is enough here: only its top four bits pick the gradient.
    uint32_t h = static_cast<uint32_t>(Wrap(ix, period)) * 0x27d4eb2du ^
                 static_cast<uint32_t>(Wrap(iy, period)) * 0x165667b1u ^ seed * 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    const float* g = &kGradients[(h >> 28) * 2];
    // v is the gradient dotted with the offset from this corner to the point, so it is zero at the
    // corner itself.
    return {g[0], g[1], g[0] * fx + g[1] * fy};
}

}  // namespace

uint32_t Hash3(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ c * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float HashUnit(uint32_t a, uint32_t b, uint32_t c) {
    // The top 24 bits fit a float's mantissa exactly, and scaling by 2^-24 keeps the largest
    // result just below 1.
    return static_cast<float>(Hash3(a, b, c) >> 8) * (1.0f / 16777216.0f);
}

NoiseSample GradientNoise(float x, float y, uint32_t seed, int period) {
    int ix = FloorToInt(x);
    int iy = FloorToInt(y);
    float fx = x - static_cast<float>(ix);
    float fy = y - static_cast<float>(iy);

    Corner a = CornerAt(ix, iy, fx, fy, seed, period);
    Corner b = CornerAt(ix + 1, iy, fx - 1.0f, fy, seed, period);
    Corner c = CornerAt(ix, iy + 1, fx, fy - 1.0f, seed, period);
    Corner d = CornerAt(ix + 1, iy + 1, fx - 1.0f, fy - 1.0f, seed, period);

    // Quintic fade: continuous second derivative, so lit slopes show no grid.
    float ux = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
    float uy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
    // These are the derivatives of the fade curves, which are zero at 0 and 1, for the chain rule
    // in ddx and ddy.
    float dux = 30.0f * fx * fx * (fx * (fx - 2.0f) + 1.0f);
    float duy = 30.0f * fy * fy * (fy * (fy - 2.0f) + 1.0f);

    float k = a.v - b.v - c.v + d.v;
    NoiseSample s;
    s.value = a.v + ux * (b.v - a.v) + uy * (c.v - a.v) + ux * uy * k;
    // By the product rule: the corner gradients blended by the fade, plus the fade's slope times
    // how the corner values change along x.
    s.ddx = a.gx + ux * (b.gx - a.gx) + uy * (c.gx - a.gx) + ux * uy * (a.gx - b.gx - c.gx + d.gx) +
            dux * (uy * k + (b.v - a.v));
    s.ddy = a.gy + ux * (b.gy - a.gy) + uy * (c.gy - a.gy) + ux * uy * (a.gy - b.gy - c.gy + d.gy) +
            duy * (ux * k + (c.v - a.v));
    return s;
}

float Fbm(float x, float y, int octaves, uint32_t seed, int period) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        // The period doubles with the frequency, so each octave still repeats over the same input
        // span. Period 6 at octave 2 becomes 24, and x * 4 covers 0 to 24 while x covers 0 to 6.
        int octavePeriod = period > 0 ? period << i : 0;
        sum += amplitude *
               GradientNoise(x * frequency, y * frequency, seed + static_cast<uint32_t>(i) * 101u, octavePeriod).value;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum;
}
