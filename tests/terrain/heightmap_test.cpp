// The generator keeps its wrapping diamond-square field but stores it with
// the terrain's row length, its far row and column repeating the near ones.
#include "terrain/heightmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The field as the generator's own N x N working grid sees it.
std::vector<uint16_t> WorkingGrid(int n, unsigned seed) {
    srand(seed);
    std::vector<uint16_t> g(size_t(n) * n, 0);
    auto at = [&](int row, int col) -> uint16_t& { return g[size_t(((row % n) + n) % n) * n + ((col % n) + n) % n]; };
    auto draw = [&](int avg, float a) {
        double q = rand();
        return uint16_t(int64_t(std::trunc(q / 32767.0 * a + (avg - double(a * 0.5f)))));
    };
    float a = n * 250.0f;
    for (int s = n; s >= 1; s /= 2) {
        int h = s / 2;
        for (int u = 0; u < n; u += s)
            for (int v = 0; v < n; v += s)
                at(v + h, u + h) = draw((at(v, u) + at(v, u + s) + at(v + s, u) + at(v + s, u + s)) / 4, a);
        for (int u = 0; u < n; u += s)
            for (int v = 0; v < n; v += s) {
                at(v, u + h) = draw((at(v - h, u + h) + at(v, u + s) + at(v, u) + at(v + h, u + h)) / 4, a);
                at(v + h, u) = draw((at(v + s, u) + at(v + h, u - h) + at(v, u) + at(v + h, u + h)) / 4, a);
            }
        a *= 0.5f;
    }
    return g;
}

std::vector<uint16_t> Generated(int n, unsigned seed) {
    // Garbage around the map would show if the generator missed a sample.
    std::vector<uint16_t> map(size_t(n + 1) * (n + 1), 0xBEEF);
    srand(seed);
    FillDiamondSquare(map.data(), n);
    return map;
}

TEST(HeightmapGeneratorTest, StoresTheWorkingGridRowByRowWithTheTerrainsRowLength) {
    for (int n : {2, 8, 64}) {
        std::vector<uint16_t> expected = WorkingGrid(n, 1234u + n), map = Generated(n, 1234u + n);
        int w = n + 1;
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col)
                ASSERT_EQ(map[size_t(row) * w + col], expected[size_t(row) * n + col])
                    << "n " << n << " row " << row << " column " << col;
    }
}

TEST(HeightmapGeneratorTest, FarRowAndColumnRepeatTheNearOnesSoTheMapIsSeamless) {
    const int n = 128, w = n + 1;
    std::vector<uint16_t> map = Generated(n, 77);
    for (int i = 0; i <= n; ++i) {
        EXPECT_EQ(map[size_t(i) * w + n], map[size_t(i) * w]) << "row " << i;
        EXPECT_EQ(map[size_t(n) * w + i], map[i]) << "column " << i;
    }
    // Not a flat strip: the far edge carries the land's heights.
    int distinct = 0;
    for (int i = 1; i <= n; ++i) distinct += map[size_t(n) * w + i] != map[size_t(n) * w + i - 1];
    EXPECT_GT(distinct, n / 2);
}

TEST(HeightmapGeneratorTest, DifferentSeedsGiveDifferentMaps) {
    EXPECT_NE(Generated(32, 1), Generated(32, 2));
    EXPECT_EQ(Generated(32, 5), Generated(32, 5));
}

}  // namespace
