// The generator keeps its wrapping diamond-square field but stores it with
// the terrain's row length, its far row and column repeating the near ones.
// Its random numbers come from its own 15-bit generator: the references
// below were computed outside this code (a separate small program).
#include "terrain/heightmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(HeightmapGeneratorTest, RandomNumbersAreTheClassicFifteenBitSequence) {
    struct Case {
        uint32_t seed;
        int expected[5];
    } cases[] = {{1, {16838, 5758, 10113, 17515, 31051}}, {12345, {21468, 9988, 22117, 3498, 16927}}};
    for (const Case& c : cases) {
        Random15 random{c.seed};
        for (int expected : c.expected) EXPECT_EQ(random.Draw(), expected) << "seed " << c.seed;
    }
}

// An independent reference generator: the same recurrence, written apart.
struct ReferenceRandom {
    uint32_t state;
    int operator()() {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7fff);
    }
};

// The field as the generator's own N x N working grid sees it.
std::vector<uint16_t> WorkingGrid(int n, uint32_t seed) {
    ReferenceRandom random{seed};
    std::vector<uint16_t> g(size_t(n) * n, 0);
    auto at = [&](int row, int col) -> uint16_t& { return g[size_t(((row % n) + n) % n) * n + ((col % n) + n) % n]; };
    auto draw = [&](int avg, float a) {
        double q = random();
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

std::vector<uint16_t> Generated(int n, uint32_t seed) {
    // Garbage around the map would show if the generator missed a sample.
    std::vector<uint16_t> map(size_t(n + 1) * (n + 1), 0xBEEF);
    FillDiamondSquare(map.data(), n, seed);
    return map;
}

TEST(HeightmapGeneratorTest, SmallMapMatchesSamplesComputedApart) {
    const std::vector<uint16_t> expected = {25423, 35518, 34503, 28674, 25423, 34662, 44551, 42787, 33837,
                                            34662, 32770, 42066, 39472, 31106, 32770, 27134, 34539, 31860,
                                            27035, 27134, 25423, 35518, 34503, 28674, 25423};
    EXPECT_EQ(Generated(4, 2024), expected);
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

// Land rises and falls gently from sample to sample across a wide range of
// heights; noise (or displacements scaled for a wider generator, wrapping
// around 16 bits) jumps by a large part of the range between neighbours.
TEST(HeightmapGeneratorTest, GeneratedMapIsLandNotNoise) {
    const int n = 512, w = n + 1;
    for (uint32_t seed : {99u, 4000000000u}) {
        const std::vector<uint16_t> map = Generated(n, seed);
        double sum = 0;
        for (int row = 0; row <= n; ++row)
            for (int col = 0; col < n; ++col)
                sum += std::abs(int(map[size_t(row) * w + col + 1]) - int(map[size_t(row) * w + col]));
        const double meanStep = sum / (double(w) * n);
        const auto [low, high] = std::minmax_element(map.begin(), map.end());
        const int range = *high - *low;
        EXPECT_GT(range, 65536 / 4) << "seed " << seed;
        EXPECT_LT(meanStep, range / 100.0) << "seed " << seed;
    }
}

TEST(HeightmapGeneratorTest, TheSeedAloneDecidesTheMap) {
    EXPECT_NE(Generated(32, 1), Generated(32, 2));
    EXPECT_EQ(Generated(32, 5), Generated(32, 5));
    // The C library's generator does not take part.
    srand(1);
    const std::vector<uint16_t> first = Generated(32, 9);
    srand(2);
    EXPECT_EQ(Generated(32, 9), first);
}

}  // namespace
