#include "tools/data/wav.h"

#include <algorithm>
#include <cmath>

#include "tools/data/noise.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Partial {
    int hertz;
    double amplitude;
};

// A low idle: a 40 Hz firing fundamental with strong low harmonics, and a
// neighbouring 41 Hz voice whose beat gives the lope.
constexpr Partial kPartials[] = {
    {40, 0.30}, {80, 0.26}, {120, 0.17}, {160, 0.11}, {200, 0.06}, {240, 0.04}, {320, 0.02}, {41, 0.10}, {82, 0.06},
};

}  // namespace

std::vector<int16_t> SynthesiseEngineHum(int sampleRate) {
    std::vector<int16_t> samples(static_cast<size_t>(sampleRate));
    for (int i = 0; i < sampleRate; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        double value = 0.0;
        for (const Partial& p : kPartials) value += p.amplitude * std::sin(kTwoPi * p.hertz * t + p.hertz * 0.37);
        // Rumble: a band of whole-hertz partials with fixed random phases, so
        // even the noise repeats exactly once per loop.
        for (int hertz = 200; hertz < 420; hertz += 7)
            value += 0.006 * std::sin(kTwoPi * hertz * t + kTwoPi * HashUnit(static_cast<uint32_t>(hertz), 5u, 9u));
        // Cylinder pulses: 4 Hz throb, a whole number of cycles per loop.
        value *= 0.8 + 0.2 * std::sin(kTwoPi * 4.0 * t);
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(std::clamp(value * 20000.0, -32767.0, 32767.0)));
    }
    return samples;
}

Bytes EncodeWav(const std::vector<int16_t>& samples, int sampleRate) {
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    Bytes out;
    PutText(out, "RIFF");
    PutU32(out, 36 + dataSize);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<uint32_t>(sampleRate));
    PutU32(out, static_cast<uint32_t>(sampleRate) * 2);
    PutU16(out, 2);   // bytes per frame
    PutU16(out, 16);  // bits per sample
    PutText(out, "data");
    PutU32(out, dataSize);
    for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}
