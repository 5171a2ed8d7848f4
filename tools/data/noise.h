// Deterministic 2D gradient noise: the raw material of every generated
// picture and landscape. Hash-based, so the same inputs give the same bytes
// on every run, with no global random state.
#pragma once

#include <algorithm>
#include <cstdint>

struct NoiseSample {
    float value;  // about -0.7 to 0.7
    float ddx;    // partial derivatives, used to damp detail on slopes
    float ddy;
};

// period 0 means unbounded; a positive period makes the noise repeat every
// period units on both axes, which makes tileable textures.
NoiseSample GradientNoise(float x, float y, uint32_t seed, int period = 0);

// Sum of octaves of GradientNoise, frequency doubling and amplitude halving;
// result roughly -1 to 1. With a period the base period doubles per octave.
float Fbm(float x, float y, int octaves, uint32_t seed, int period = 0);

// A well-mixed 32-bit hash of three integers.
uint32_t Hash3(uint32_t a, uint32_t b, uint32_t c);

// Hash3 mapped to [0, 1).
float HashUnit(uint32_t a, uint32_t b, uint32_t c);

// Shaping of noise and colours: 0 below edge0, 1 above edge1, a smooth
// S-curve between.
inline float SmoothStep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// a at t = 0, b at t = 1, linear between.
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
