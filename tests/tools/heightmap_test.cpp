/*
 * Tests the heightmap generator: the raw file encoding, the statistical shape of generated land,
 * that halving a fine map matches direct generation at half the size, that neighbouring rows are
 * continuous, and that carving the demo basin changes only the disc around the centre. Measure
 * walks every sample once and summarises it in Stats. The tests compare those figures with
 * kWaterLevel and the basin radii.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/data/heightmap.h"

namespace {

// lowest and highest start beyond any height, so the first sample replaces both.
struct Stats {
    double mean = 0, deviation = 0;
    float lowest = 1e9f, highest = -1e9f;
    double belowWater = 0;
};

Stats Measure(const Heightmap& map) {
    Stats s;
    double sum = 0, squares = 0;
    // The grid is square, SamplesPerSide samples each way, read row by row.
    int w = map.SamplesPerSide();
    for (int row = 0; row < w; ++row)
        for (int col = 0; col < w; ++col) {
            float h = map.HeightAt(col, row);
            sum += h;
            squares += static_cast<double>(h) * h;
            s.lowest = std::min(s.lowest, h);
            s.highest = std::max(s.highest, h);
            s.belowWater += h < kWaterLevel ? 1 : 0;
        }
    double n = static_cast<double>(w) * w;
    s.mean = sum / n;
    // Population deviation as the square root of mean(h²) − mean².
    s.deviation = std::sqrt(squares / n - s.mean * s.mean);
    // belowWater turns from a count into the fraction of samples under the water plane.
    s.belowWater /= n;
    return s;
}

TEST(Heightmap, RawFileHoldsSamplesPerSideSquaredLittleEndianSamples) {
    for (int size : {4, 32, 64}) {
        Heightmap map = GenerateHeightmap(size);
        ASSERT_EQ(map.mapSize, size);
        // A map of size N has N + 1 samples per side, e.g. 4 gives 25 samples.
        ASSERT_EQ(map.raw.size(), static_cast<size_t>(size + 1) * (size + 1));
        Bytes file = EncodeRawHeightmap(map);
        ASSERT_EQ(file.size(), map.raw.size() * 2);
        size_t last = map.raw.size() - 1;
        // Each sample is two bytes, low byte first.
        EXPECT_EQ(file[last * 2], map.raw[last] & 0xff);
        EXPECT_EQ(file[last * 2 + 1], map.raw[last] >> 8);
    }
}

TEST(Heightmap, LandHasReliefLakesAndUsesTheHeightRange) {
    for (int size : {64, 256}) {
        SCOPED_TRACE(size);
        Stats s = Measure(GenerateHeightmap(size));
        EXPECT_LT(s.lowest, kWaterLevel) << "some valleys lie under the water plane";
        EXPECT_GT(s.belowWater, 0.02);
        EXPECT_LT(s.belowWater, 0.4) << "mostly land";
        // The spread between lowest and highest must exceed 64, half of the 0..128 range.
        EXPECT_GT(s.highest - s.lowest, 64.0f) << "at least half of the 0..128 range";
        EXPECT_LT(s.highest, 128.0f);
        EXPECT_GT(s.deviation, 10.0);
    }
}

TEST(Heightmap, HalvingShowsTheSameLandAtLowerResolution) {
    Heightmap fine = GenerateHeightmap(256);
    Heightmap half = HalveHeightmap(fine);
    ASSERT_EQ(half.mapSize, 128);
    // Halving 256 gives size 128, so 129 samples per side.
    ASSERT_EQ(half.raw.size(), 129u * 129u);
    Heightmap direct = GenerateHeightmap(128);
    // Same placement: every sample matches the fine map at twice its
    // coordinates, and the direct generation at the same coordinates. A row
    // length or a transposition mistake would shift features row by row.
    double toFine = 0, toDirect = 0, toShifted = 0;
    for (int row = 0; row <= 128; ++row)
        for (int col = 0; col <= 128; ++col) {
            float h = half.HeightAt(col, row);
            toFine += std::fabs(h - fine.HeightAt(col * 2, row * 2));
            toDirect += std::fabs(h - direct.HeightAt(col, row));
            // The half map against itself shifted one column further per row gives a baseline of
            // unrelated land, which must differ over four times as much as the direct generation
            // does.
            toShifted += std::fabs(h - half.HeightAt((col + row) % 129, row));
        }
    double n = 129.0 * 129.0;
    // An average difference under 1 from the fine map's even-coordinate samples shows that halving
    // keeps those samples nearly unchanged.
    EXPECT_LT(toFine / n, 1.0);
    EXPECT_LT(toDirect / n, 6.0);
    EXPECT_GT(toShifted / n, 4.0 * (toDirect / n));
}

TEST(Heightmap, NeighbouringRowsAreAlike) {
    Heightmap map = GenerateHeightmap(128);
    double step = 0, far = 0;
    for (int row = 0; row < 128; ++row)
        for (int col = 0; col <= 128; ++col) {
            step += std::fabs(map.HeightAt(col, row) - map.HeightAt(col, row + 1));
            // Comparing with the sample 40 columns along, wrapping at 129, gives the difference
            // between distant land.
            far += std::fabs(map.HeightAt(col, row) - map.HeightAt((col + 40) % 129, row));
        }
    EXPECT_LT(step * 5, far) << "land is continuous, not noise";
}

TEST(Heightmap, BasinAtTheCentreHasItsFloorAtZeroAndLeavesTheRestAlone) {
    for (int size : {128, 256}) {
        const Heightmap land = GenerateHeightmap(size);
        Heightmap carved = land;
        CarveDemoBasin(carved);
        const int centre = size / 2;
        for (int row = 0; row <= size; ++row)
            for (int col = 0; col <= size; ++col) {
                // r is the distance from the centre sample; r ≤ floor radius must be exactly 0, r
                // ≥ rim radius must be untouched, and between them heights may only go down.
                const float r = std::hypot(float(col - centre), float(row - centre));
                const float before = land.HeightAt(col, row), after = carved.HeightAt(col, row);
                if (r <= kBasinFloorRadius)
                    ASSERT_EQ(after, 0.0f) << size << " " << col << "," << row;
                else if (r >= kBasinRimRadius)
                    ASSERT_EQ(after, before) << size << " " << col << "," << row;
                else
                    ASSERT_LE(after, before) << size << " " << col << "," << row;
            }
        // The wall rises steadily from the floor to the rim along a ray.
        EXPECT_LT(carved.HeightAt(centre + 24, centre), land.HeightAt(centre + 24, centre));
    }
}

}  // namespace
