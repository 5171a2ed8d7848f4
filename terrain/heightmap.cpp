#include "terrain/heightmap.h"

#include <cstring>
#include "base/read_file.h"
#include "terrain/build_progress.h"

namespace {

// The generator's working grid: N x N samples that wrap on both axes, kept
// in the terrain's rows of N + 1.
struct WrappedGrid {
    uint16_t* samples;
    int size;  // N, a power of two
    int rowLength;

    uint16_t& At(int row, int column) const {
        int mask = size - 1;  // also wraps negative indices
        return samples[size_t(row & mask) * rowLength + (column & mask)];
    }
};

// A new random value around avg, as wide as the amplitude, wrapped to 16 bits.
uint16_t Displace(Random15& random, int avg, float amplitude, float halfAmplitude) {
    double q = random.Draw();
    double value = q / 32767.0 * amplitude + (avg - double(halfAmplitude));
    return uint16_t(int64_t(value));
}

// Work shares for progress: the square step sets one point per cell, the
// diamond step two.
struct StepShare {
    double before, width;  // of the whole generation
};

void SquareStep(const WrappedGrid& grid, Random15& random, int s, float amplitude, StepShare share) {
    int h = s / 2;
    float half = amplitude * 0.5f;
    for (int u = 0; u < grid.size; u += s) {
        BuildProgress::Advance(share.before + share.width * u / grid.size);
        for (int v = 0; v < grid.size; v += s) {
            int avg = (grid.At(v, u) + grid.At(v, u + s) + grid.At(v + s, u) + grid.At(v + s, u + s)) / 4;
            grid.At(v + h, u + h) = Displace(random, avg, amplitude, half);
        }
    }
}

void DiamondStep(const WrappedGrid& grid, Random15& random, int s, float amplitude, StepShare share) {
    int h = s / 2;
    float half = amplitude * 0.5f;
    for (int u = 0; u < grid.size; u += s) {
        BuildProgress::Advance(share.before + share.width * u / grid.size);
        for (int v = 0; v < grid.size; v += s) {
            int avg = (grid.At(v - h, u + h) + grid.At(v, u + s) + grid.At(v, u) + grid.At(v + h, u + h)) / 4;
            grid.At(v, u + h) = Displace(random, avg, amplitude, half);
            avg = (grid.At(v + s, u) + grid.At(v + h, u - h) + grid.At(v, u) + grid.At(v + h, u + h)) / 4;
            grid.At(v + h, u) = Displace(random, avg, amplitude, half);
        }
    }
}

}  // namespace

int Random15::Draw() {
    next = next * 1103515245u + 12345u;
    return int(next / 65536u % 32768u);
}

void FillDiamondSquare(uint16_t* heightmap, int mapSize, uint32_t seed) {
    int w = mapSize + 1;
    memset(heightmap, 0, sizeof(uint16_t) * size_t(w) * w);
    WrappedGrid grid{heightmap, mapSize, w};
    Random15 random{seed};
    float amplitude = mapSize * 250.0f;
    // Each level has four times the cells of the one before: the last one
    // is three quarters of the work.
    double done = 0, total = 4.0 / 3.0 * double(mapSize) * mapSize;
    for (int s = mapSize; s >= 1; s /= 2) {
        double cells = (double(mapSize) / s) * (double(mapSize) / s);
        SquareStep(grid, random, s, amplitude, {done / total, cells / total / 3});
        DiamondStep(grid, random, s, amplitude, {(done + cells / 3) / total, cells / total * 2 / 3});
        done += cells;
        amplitude *= 0.5f;
    }
    // The field wraps: the far column and row are the near ones again.
    for (int row = 0; row < mapSize; ++row) heightmap[size_t(row) * w + mapSize] = heightmap[size_t(row) * w];
    memcpy(heightmap + size_t(mapSize) * w, heightmap, sizeof(uint16_t) * w);
}

FILE* OpenHeightmapFile(const char* fileName, const char*& reason) {
    bool notRegular = false;
    long long size = 0;
    FILE* file = OpenRegularFile(fileName, "rb", notRegular, size);
    reason = notRegular ? "It is not a regular file." : nullptr;
    if (file && size < static_cast<long long>(sizeof(uint16_t))) {
        reason = "It holds no sample.";
        fclose(file);
        file = nullptr;
    }
    return file;
}
