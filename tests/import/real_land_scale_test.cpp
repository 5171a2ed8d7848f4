// The vertical scale on real land nobody here made: a coast whose open sea
// lies at 0 m (olinda, 90 m cells) must put the sea under the water and the
// land above it; low land (olinda's 88 m, the hills of elev.tif over 83 km)
// is lifted so its relief stands 2 % of the map's width, at most 4 times.
#include <gdal.h>

#include <cmath>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "tools/import/vertical_scale.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

std::string RealLand(const std::string& name) { return std::string(QS_REAL_LAND_DIR) + "/" + name; }

struct Raster {
    int width = 0, height = 0;
    std::vector<float> values;
    float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

Raster ReadRaster(const std::string& path) {
    Raster raster;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (dataset == nullptr) return raster;
    raster.width = GDALGetRasterXSize(dataset);
    raster.height = GDALGetRasterYSize(dataset);
    raster.values.resize(static_cast<size_t>(raster.width) * raster.height);
    if (GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, raster.width, raster.height, raster.values.data(),
                     raster.width, raster.height, GDT_Float32, 0, 0) != CE_None)
        raster = Raster();
    GDALClose(dataset);
    return raster;
}

struct Imported {
    Outcome run;
    Printed printed;
    std::vector<uint16_t> raw;
};

Imported ImportReal(const Scratch& out, const std::string& file, const std::string& name) {
    Imported m;
    m.run = Import("'" + RealLand(file) + "' --out '" + out.Path() + "'", out);
    m.printed = ParseReport(m.run.out);
    m.raw = ReadRaw(out.Path(name + ".raw"));
    return m;
}

// The map height at the ground point of the raster's sample (column, row),
// row 0 the northern edge, the land centred on the map.
double HeightUnder(const Imported& m, const Raster& raster, int column, int row) {
    const Printed& p = m.printed;
    const int side = p.mapSize + 1;
    const int x = (side - p.landWidth) / 2 + static_cast<int>((column + 0.5) * p.landWidth / raster.width);
    const int y = (side - p.landHeight) / 2 + static_cast<int>((row + 0.5) * p.landHeight / raster.height);
    return m.raw[static_cast<size_t>(side - 1 - y) * side + x] / kRawPerUnit;
}

// Whether every sample within two of (column, row) satisfies the test: away
// from the shore, where resampling mixes sea and land.
template <typename Test>
bool AllAround(const Raster& raster, int column, int row, Test test) {
    for (int y = std::max(0, row - 2); y <= std::min(raster.height - 1, row + 2); ++y)
        for (int x = std::max(0, column - 2); x <= std::min(raster.width - 1, column + 2); ++x)
            if (!test(raster.At(x, y))) return false;
    return true;
}

TEST(CoastalLand, HasItsSeaUnderTheWaterAndItsLandAboveIt) {
    const Raster source = ReadRaster(RealLand("olinda_dem_utm25s.tif"));
    ASSERT_EQ(source.width, 111) << "the setup unpacks the real land into " << QS_REAL_LAND_DIR;
    Scratch out("olinda");
    const Imported m = ImportReal(out, "olinda_dem_utm25s.tif", "olinda-dem-utm25s");
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    ASSERT_GT(m.printed.mapSize, 0) << m.run.out;
    long long sea = 0, land = 0;
    for (int row = 0; row < source.height; ++row)
        for (int column = 0; column < source.width; ++column) {
            const double height = HeightUnder(m, source, column, row);
            if (AllAround(source, column, row, [](float e) { return e <= 0; })) {
                ++sea;
                EXPECT_LE(height, kWaterLevel - kSeaBelowWater) << column << ", " << row;
            } else if (AllAround(source, column, row, [](float e) { return e > 0; })) {
                ++land;
                EXPECT_GT(height, kWaterLevel) << column << ", " << row;
            }
        }
    EXPECT_GT(sea, 1000) << "the open sea east of the coast";
    EXPECT_GT(land, 5000);

    // 88 m over 10 km is low land: lifted until it stands 2 % of the map's width.
    const double highest = *std::max_element(source.values.begin(), source.values.end());
    EXPECT_GT(m.printed.exaggeration, 1.0);
    EXPECT_NEAR(highest / m.printed.up, kLeastReliefShare * m.printed.mapSize,
                0.01 * kLeastReliefShare * m.printed.mapSize);
}

// elev.tif: 141 to 547 m over 83 km, no-data around the border. Its hills
// need the most lift; the land outside the survey lies flat under the water,
// one sample for each that the report counts.
TEST(HillyLand, IsLiftedAtMostFourTimesAndStandsAsAnIsland) {
    Scratch out("elev");
    const Imported m = ImportReal(out, "elev.tif", "elev");
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_DOUBLE_EQ(m.printed.exaggeration, kMostLift) << m.run.out;
    const long long outside = PrintedCount(m.run.out, "(\\d+) samples around the land lie outside the survey");
    const uint16_t flat = static_cast<uint16_t>(std::ceil(kOutsideHeight * kRawPerUnit) - 1);
    EXPECT_EQ(std::count(m.raw.begin(), m.raw.end(), flat), outside);
    const uint16_t lowestLand = static_cast<uint16_t>(std::lround((kWaterLevel + kLandAboveWater) * kRawPerUnit));
    EXPECT_EQ(std::count_if(m.raw.begin(), m.raw.end(), [&](uint16_t v) { return v != flat && v < lowestLand; }), 0)
        << "no land between the water and its lowest point";
}

}  // namespace
