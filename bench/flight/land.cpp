#include "bench/flight/land.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/heightmap_raw.h"

namespace {

constexpr float kBaseHeight = 40.0f;  // world units, the land's mean
constexpr float kHighest = 127.0f;    // byte heights of the compact layout

// A displacement in [-1, 1] for a grid point, from a 64-bit mix.
float Jitter(uint32_t column, uint32_t row) {
    uint64_t z = (uint64_t(row) << 32 | column) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return float(z >> 40) / float(1u << 23) - 1.0f;
}

// Amplitude of the features of one side length: the land of the data kit's
// 2048 map has hills of every size up to its whole width; features wider
// than that grow weaker, so larger maps keep the height range.
float Amplitude(int side) {
    constexpr float kWidest = 28.0f;
    const float scale = side / 2048.0f;
    return scale <= 1 ? kWidest * std::pow(scale, 0.8f) : kWidest / scale;
}

struct Grid {
    std::vector<float> h;
    int w;
    float& At(int column, int row) { return h[size_t(row) * w + column]; }
};

void Displace(Grid& g, int column, int row, float sum, int count, float amplitude) {
    g.At(column, row) = sum / float(count) + amplitude * Jitter(uint32_t(column), uint32_t(row));
}

void SquareStep(Grid& g, int mapSize, int s, float amplitude) {
    const int h = s / 2;
    for (int row = 0; row < mapSize; row += s)
        for (int column = 0; column < mapSize; column += s) {
            float sum = g.At(column, row) + g.At(column + s, row) + g.At(column, row + s) + g.At(column + s, row + s);
            Displace(g, column + h, row + h, sum, 4, amplitude);
        }
}

void DiamondStep(Grid& g, int mapSize, int s, float amplitude) {
    const int h = s / 2;
    for (int row = 0; row <= mapSize; row += h)
        for (int column = (row / h) % 2 == 0 ? h : 0; column <= mapSize; column += s) {
            float sum = 0;
            int count = 0;
            if (column >= h) sum += g.At(column - h, row), ++count;
            if (column + h <= mapSize) sum += g.At(column + h, row), ++count;
            if (row >= h) sum += g.At(column, row - h), ++count;
            if (row + h <= mapSize) sum += g.At(column, row + h), ++count;
            Displace(g, column, row, sum, count, amplitude);
        }
}

std::vector<uint16_t> GrowLand(int mapSize) {
    Grid g{std::vector<float>(size_t(mapSize + 1) * (mapSize + 1), kBaseHeight), mapSize + 1};
    for (int s = mapSize; s >= 2; s /= 2) {
        SquareStep(g, mapSize, s, Amplitude(s));
        DiamondStep(g, mapSize, s, Amplitude(s));
    }
    std::vector<uint16_t> raw(g.h.size());
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint16_t(std::clamp(g.h[i], 0.0f, kHighest) * kRawPerUnit);
    return raw;
}

}  // namespace

bool EnsureLandFile(const std::string& path, int mapSize) {
    const size_t bytes = size_t(mapSize + 1) * (mapSize + 1) * 2;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && size_t(existing.st_size) == bytes) return true;
    std::printf("growing a %d map into %s ...\n", mapSize, path.c_str());
    std::fflush(stdout);
    const std::vector<uint16_t> raw = GrowLand(mapSize);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // The machine is little-endian, as the file format is.
    const bool written = std::fwrite(raw.data(), 2, raw.size(), file) == raw.size();
    return std::fclose(file) == 0 && written;
}
