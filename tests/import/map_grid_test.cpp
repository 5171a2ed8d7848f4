// What the importer puts on the map around and under the land: a country
// clipped out of its surroundings stands as an island, and a small raster
// is up-sampled smoothly onto a map large enough to fly over.
#include <gdal.h>

#include <algorithm>
#include <cmath>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

bool UnderWater(uint16_t raw) { return raw < kWaterLevel * kRawPerUnit; }

// terra's elev.tif: Luxembourg's elevations in degrees, no-data all around
// the border. The land is what the raster holds, at the map's resolution;
// everything else, out to the map's edges, lies under the water, without
// the stripes that copying edge samples outwards used to draw.
TEST(ClippedLand, StandsAsAnIslandWithoutStripes) {
    const std::string input = std::string(QS_REAL_LAND_DIR) + "/elev.tif";
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(input.c_str(), GA_ReadOnly);
    ASSERT_NE(dataset, nullptr) << input;
    const int width = GDALGetRasterXSize(dataset), height = GDALGetRasterYSize(dataset);
    std::vector<float> values(static_cast<size_t>(width) * height);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, width, height, values.data(), width, height,
                           GDT_Float32, 0, 0),
              CE_None);
    GDALClose(dataset);
    const long long surveyed = std::count_if(values.begin(), values.end(), [](float v) { return v != -32768; });
    ASSERT_GT(surveyed, 0);
    ASSERT_LT(surveyed, static_cast<long long>(values.size()) * 3 / 4) << "a country clipped out of its tile";

    Scratch out("island");
    const Outcome run = Import("'" + input + "' --out '" + out.Path() + "'", out);
    ASSERT_EQ(run.status, 0) << run.err;
    const Printed printed = ParseReport(run.out);
    const int side = printed.mapSize + 1;
    const std::vector<uint16_t> raw = ReadRaw(out.Path("elev.raw"));
    ASSERT_EQ(raw.size(), static_cast<size_t>(side) * side);

    const long long under = std::count_if(raw.begin(), raw.end(), UnderWater);
    EXPECT_EQ(under, PrintedCount(run.out, "(\\d+) samples around the land lie outside the survey"));
    // Each raster sample covers landWidth x landHeight / (width x height)
    // map samples; the coast's rounding is a small part of the land.
    const double expectedLand = surveyed * double(printed.landWidth) * printed.landHeight / (double(width) * height);
    EXPECT_NEAR(static_cast<double>(raw.size() - under), expectedLand, 0.03 * expectedLand);
    const int westOfLand = (side - printed.landWidth) / 2;
    ASSERT_GT(westOfLand, 0) << "the land is taller than wide";
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const bool edge = row == 0 || column == 0 || row == side - 1 || column == side - 1;
            const bool beside = column < westOfLand || column >= westOfLand + printed.landWidth;
            if (edge || beside) {
                ASSERT_TRUE(UnderWater(raw[row * side + column])) << column << ", " << row;
            }
        }
}

// A 17 x 17 bowl on 80 m cells goes onto the least map size chosen for a
// small raster, 512, by cubic up-sampling, which carries a quadratic
// surface through unchanged (a nearest or bilinear one would miss it by
// metres or decimetres).
TEST(SmallRaster, IsUpSampledSmoothlyToTheLeastMapSize) {
    const auto bowl = [](double east, double north) {
        return 100 + (std::pow(east - 680, 2) + std::pow(north - 680, 2)) / 5000;
    };
    Scratch scratch("small");
    GDALAllRegister();
    const std::string input = scratch.Path("bowl.tif");
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), input.c_str(), 17, 17, 1, GDT_Float32, nullptr);
    ASSERT_NE(dataset, nullptr);
    double transform[6] = {0, 80, 0, 1360, 0, -80};
    GDALSetGeoTransform(dataset, transform);
    std::vector<float> values;
    for (int row = 0; row < 17; ++row)
        for (int column = 0; column < 17; ++column)
            values.push_back(static_cast<float>(bowl((column + 0.5) * 80, 1360 - (row + 0.5) * 80)));
    EXPECT_EQ(
        GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, 17, 17, values.data(), 17, 17, GDT_Float32, 0, 0),
        CE_None);
    GDALClose(dataset);

    Scratch out("small_out");
    const Outcome run = Import("'" + input + "' --out '" + out.Path() + "'", out);
    ASSERT_EQ(run.status, 0) << run.err;
    const Printed printed = ParseReport(run.out);
    ASSERT_EQ(printed.mapSize, 512) << run.out;
    const std::vector<uint16_t> raw = ReadRaw(out.Path("bowl.raw"));
    ASSERT_EQ(raw.size(), 513u * 513u);
    // Away from the edges (two raster cells), where the kernel has all its samples.
    double largest = 0;
    for (int row = 0; row < 513; ++row)
        for (int column = 0; column < 513; ++column) {
            const double east = (column + 0.5) * 1360 / 513, north = (row + 0.5) * 1360 / 513;
            if (std::min({east, north, 1360 - east, 1360 - north}) < 160) continue;
            largest = std::max(largest, std::abs(printed.HeightToElevation(raw[row * 513 + column] / kRawPerUnit) -
                                                 bowl(east, north)));
        }
    std::printf("bowl up-sampled: %.3f m from the surface at most\n", largest);
    EXPECT_LT(largest, 0.05 + printed.up / kRawPerUnit);
}

}  // namespace
