// How high the resident map's ground is under a point: the plane through
// three samples of the cell, raised to the highest sample around the
// nearest one, so that a camera kept above the answer never cuts into the
// drawn surface.
#include <algorithm>
#include <cstdint>
#include "formats/heightmap_raw.h"
#include "terrain/resident_land.h"

float ResidentLand::HeightAt(float x, float z, int radius) const {
    const uint16_t* heightmap = map_.heightmap.get();
    if (!map_.HasMap() || !heightmap || map_.samplesPerSide < 2) return 0.0f;
    const int w = map_.samplesPerSide;
    const int mapSize = w - 1;
    const int half = w >> 1;
    const float gx = x + half, gz = z + half;
    // Written as "inside" tests so that a NaN coordinate counts as outside.
    if (!(gx >= 0.0f && gz >= 0.0f && gx <= mapSize && gz <= mapSize)) return 0.0f;

    const int ix = gx == mapSize ? mapSize - 1 : static_cast<int>(gx);
    const int iz = gz == mapSize ? mapSize - 1 : static_cast<int>(gz);
    const float fx = gx - ix, fz = gz - iz;
    auto sample = [&](int i, int j) { return static_cast<float>(heightmap[j * w + i]); };
    const float h00 = sample(ix, iz);
    float o = h00 + (sample(ix + 1, iz) - h00) * fx + (sample(ix, iz + 1) - h00) * fz;

    const int cx = static_cast<int>(gx + 0.5f), cz = static_cast<int>(gz + 0.5f);
    // 64-bit bounds: a huge radius must not overflow the loop limits.
    const int64_t r = radius;
    const int64_t lastRow = std::min<int64_t>(cz + r, w - 1);
    const int64_t lastColumn = std::min<int64_t>(cx + r, w - 1);
    for (int64_t j = std::max<int64_t>(0, cz - r); j <= lastRow; ++j)
        for (int64_t i = std::max<int64_t>(0, cx - r); i <= lastColumn; ++i)
            o = std::max(o, sample(static_cast<int>(i), static_cast<int>(j)));
    return o / kRawPerUnit;
}

float ResidentLand::SurfaceAt(float x, float z) const {
    const uint16_t* heightmap = map_.heightmap.get();
    if (!map_.HasMap() || !heightmap || map_.samplesPerSide < 2) return 0.0f;
    const int w = map_.samplesPerSide, mapSize = w - 1, half = w >> 1;
    const float gx = std::clamp(x + half, 0.0f, float(mapSize)), gz = std::clamp(z + half, 0.0f, float(mapSize));
    if (!(gx == gx && gz == gz)) return 0.0f;
    const int ix = std::min(static_cast<int>(gx), mapSize - 1), iz = std::min(static_cast<int>(gz), mapSize - 1);
    const float fx = gx - ix, fz = gz - iz;
    // Heights as the vertices hold them: whole units in the compact layout.
    auto at = [&](int i, int j) {
        const float h = static_cast<float>(heightmap[(iz + j) * w + ix + i]) / kRawPerUnit;
        return map_.compactLayout ? static_cast<float>(static_cast<uint8_t>(h)) : h;
    };
    // terrain/index_lists.cpp's full-detail cells: the diagonal alternates
    // with the cell's parity.
    if ((ix + iz) % 2 == 1) {
        // From (x, z + 1) to (x + 1, z).
        if (fx + fz <= 1) return at(0, 0) + (at(1, 0) - at(0, 0)) * fx + (at(0, 1) - at(0, 0)) * fz;
        return at(1, 1) + (at(0, 1) - at(1, 1)) * (1 - fx) + (at(1, 0) - at(1, 1)) * (1 - fz);
    }
    if (fx >= fz) return at(0, 0) + (at(1, 0) - at(0, 0)) * fx + (at(1, 1) - at(1, 0)) * fz;
    return at(0, 0) + (at(0, 1) - at(0, 0)) * fz + (at(1, 1) - at(0, 1)) * fx;
}
