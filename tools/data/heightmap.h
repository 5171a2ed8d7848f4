// Landscape generator for the raw heightmaps: warped ridged noise shaped
// into mountains, hills and lake basins, then worn down by water droplets.
//
// Every size shows the same landscape, sampled finer as the size grows, so
// one base map ("test.tga") matches all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "tools/data/byte_buffer.h"

struct Heightmap {
    int mapSize = 0;            // a power of two
    std::vector<uint16_t> raw;  // (mapSize + 1)² samples, row by row (row = world z)

    int SamplesPerSide() const { return mapSize + 1; }
    float HeightAt(int column, int row) const {
        return raw[static_cast<size_t>(row) * SamplesPerSide() + column] / kRawPerUnit;
    }
};

// mapSize must be a power of two of at least 2.
Heightmap GenerateHeightmap(int mapSize);

// The same landscape at half the resolution (mapSize / 2), each sample a
// tent-filtered average of its neighbourhood, so small maps need no second
// generation and do not alias.
Heightmap HalveHeightmap(const Heightmap& map);

// The viewer keeps a small demonstration scene at the world origin, which
// is the centre of every map: the land there is lowered into a round basin
// whose floor lies at height 0 out to the floor radius and rises smoothly
// back to the natural ground at the rim radius (world units, whatever the
// map size). The floor is under the water plane.
constexpr float kBasinFloorRadius = 16.0f;
constexpr float kBasinRimRadius = 40.0f;
void CarveDemoBasin(Heightmap& map);

// The file the viewer's "terloadmap" reads: unsigned 16-bit little-endian
// samples, row by row, no header.
Bytes EncodeRawHeightmap(const Heightmap& map);
