/*
 * Checks two terrain painters on synthetic heightmaps: PaintBaseMap must store a flat ground's
 * height in each texel's alpha, and PaintBlendMap must keep red at full while giving steep ground
 * more green than flat ground.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/data/heightmap.h"
#include "tools/data/terrain_textures.h"

namespace {

Heightmap Flat(int mapSize, float height) {
    Heightmap map;
    map.mapSize = mapSize;
    map.raw.assign(static_cast<size_t>(map.SamplesPerSide()) * map.SamplesPerSide(),
                   static_cast<uint16_t>(std::lround(height * kRawPerUnit)));
    return map;
}

TEST(TerrainTextures, BaseMapAlphaTagsTheGroundHeightAndNeverClaimsUntagged) {
    const struct {
        float height;
        int alpha;
    } cases[] = {{0.0f, 0}, {8.0f, 16}, {30.0f, 60}, {100.0f, 199}, {127.9f, 254}};
    for (const auto& c : cases) {
        const Image base = PaintBaseMap(Flat(32, c.height), 16);
        for (int j = 0; j < 16; j += 5)
            for (int i = 0; i < 16; i += 5) EXPECT_NEAR(base.At(i, j).a, c.alpha, 1) << c.height;
    }
}

TEST(TerrainTextures, BlendMapGivesTheBaseMapFullWeightAndRockTheStrongestDetail) {
    // Flat meadow on the left, a steep wall on the right.
    Heightmap map = Flat(64, 20.0f);
    // Columns 40 to 64 rise 3 units per column from 20 and reach 92 at column 64. The stride of 65
    // assumes mapSize 64 has 65 samples per side.
    for (int row = 0; row <= 64; ++row)
        for (int col = 40; col <= 64; ++col)
            map.raw[static_cast<size_t>(row) * 65 + col] =
                static_cast<uint16_t>(std::lround((20.0f + (col - 40) * 3.0f) * kRawPerUnit));
    const Image blend = PaintBlendMap(map, 32);
    for (const Rgba& t : blend.texels) EXPECT_EQ(t.r, 255);
    const int meadow = blend.At(8, 16).g, wall = blend.At(26, 16).g;
    EXPECT_GT(wall, meadow + 40) << "rock " << wall << ", grass " << meadow;
    EXPECT_GT(meadow, 100);
}

}  // namespace
