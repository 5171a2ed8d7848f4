// The importer's base texture made from an image draped over the map
// instead of the tint.
#include <gdal_utils.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/data/image.h"
#include "tools/import/map_grid.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

std::string RealLand(const std::string& name) { return std::string(QS_REAL_LAND_DIR) + "/" + name; }

// A picture as GDAL reads it, RGB, row 0 on top.
std::vector<Rgba> ReadTexels(GDALDatasetH picture, int side) {
    std::vector<uint8_t> bands[3];
    for (int b = 0; b < 3; ++b) {
        bands[b].resize(size_t(side) * side);
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(picture, b + 1), GF_Read, 0, 0, side, side, bands[b].data(), side,
                               side, GDT_Byte, 0, 0),
                  CE_None);
    }
    std::vector<Rgba> texels;
    for (size_t i = 0; i < bands[0].size(); ++i) texels.push_back(Rgba{bands[0][i], bands[1][i], bands[2][i]});
    return texels;
}

std::vector<Rgba> ReadTexture(const std::string& path, int side) {
    GDALDatasetH texture = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(texture, nullptr) << path;
    if (texture == nullptr) return {};
    EXPECT_EQ(GDALGetRasterXSize(texture), side);
    std::vector<Rgba> texels = ReadTexels(texture, side);
    GDALClose(texture);
    return texels;
}

struct Expected {
    std::vector<Rgba> texels;
    std::vector<bool> inside;  // the image covers the texel
};

// Landsat's bands 1, 2, 3 (the band rule's choice: none is named a colour)
// as GDAL's warper resamples them, bilinear, onto the texels' centres: texel
// i centred on map position (i + 0.5)·N/T, the map's sample x on the raster
// grid the importer places it on.
Expected WarpLandsatOntoTexture(const std::string& elevation, int side) {
    ImportOptions options;
    options.source.input = elevation;
    Elevation e;
    std::string error;
    EXPECT_TRUE(OpenElevation(options.source, e, error)) << error;
    const Placement p = PlaceOnMap(e, ChooseMapSize(options, SamplesAcross(e)));
    const double* map = p.geoTransform;  // rows from the south
    const double step = double(p.mapSize) / side;
    double gt[6] = {map[0] + 0.5 * map[1], step * map[1], 0, map[3] + (p.mapSize + 0.5) * map[5], 0, -step * map[5]};
    GDALDatasetH grid = GDALCreate(GDALGetDriverByName("MEM"), "", side, side, 4, GDT_Byte, nullptr);
    GDALSetGeoTransform(grid, gt);
    GDALSetProjection(grid, GDALGetProjectionRef(e.band.get()));
    GDALDatasetH landsat = GDALOpen(RealLand("L7_ETMs.tif").c_str(), GA_ReadOnly);
    GDALTranslateOptions* pick = GDALTranslateOptionsNew(
        const_cast<char**>(std::vector<const char*>{"-of", "VRT", "-b", "1", "-b", "2", "-b", "3", nullptr}.data()),
        nullptr);
    GDALDatasetH bands = GDALTranslate("", landsat, pick, nullptr);
    GDALTranslateOptionsFree(pick);
    GDALWarpAppOptions* warp = GDALWarpAppOptionsNew(
        const_cast<char**>(std::vector<const char*>{"-r", "bilinear", "-dstalpha", nullptr}.data()), nullptr);
    EXPECT_NE(GDALWarp(nullptr, grid, 1, &bands, warp, nullptr), nullptr) << CPLGetLastErrorMsg();
    GDALWarpAppOptionsFree(warp);
    Expected expected;
    expected.texels = ReadTexels(grid, side);
    std::vector<uint8_t> alpha(size_t(side) * side);
    EXPECT_EQ(
        GDALRasterIO(GDALGetRasterBand(grid, 4), GF_Read, 0, 0, side, side, alpha.data(), side, side, GDT_Byte, 0, 0),
        CE_None);
    for (uint8_t a : alpha) expected.inside.push_back(a >= 128);
    GDALClose(bands);
    GDALClose(landsat);
    GDALClose(grid);
    return expected;
}

int Difference(const Rgba& a, const Rgba& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Measure: the mean absolute difference per channel between the texture and
// GDAL's warp of the image onto the texel centres, over texels the image
// covers; the rest keep the tint, texel for texel.
TEST(ImportedImagery, IsTheBaseTextureWhereTheImageLiesAndTheTintElsewhere) {
    const std::string olinda = RealLand("olinda_dem_utm25s.tif");
    if (!std::filesystem::exists(RealLand("L7_ETMs.tif")))
        GTEST_SKIP() << "no real land in " << QS_REAL_LAND_DIR << " (scripts/setup.sh unpacks it)";
    GDALAllRegister();
    Scratch draped("draped"), tinted("tinted");
    const Outcome run =
        Import("'" + olinda + "' --out '" + draped.Path() + "' --image '" + RealLand("L7_ETMs.tif") + "'", draped);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Import("'" + olinda + "' --out '" + tinted.Path() + "'", tinted).status, 0);
    const int side = ParseReport(run.out).mapSize;
    ASSERT_EQ(side, 512) << run.out;
    const std::vector<Rgba> texture = ReadTexture(draped.Path("olinda-dem-utm25s-base.tga"), side);
    const std::vector<Rgba> tint = ReadTexture(tinted.Path("olinda-dem-utm25s-base.tga"), side);
    const Expected expected = WarpLandsatOntoTexture(olinda, side);
    ASSERT_EQ(texture.size(), expected.texels.size());
    double sum = 0;
    long inside = 0, outside = 0, tintKept = 0;
    for (size_t i = 0; i < texture.size(); ++i) {
        if (expected.inside[i]) {
            ++inside;
            sum += Difference(texture[i], expected.texels[i]);
        } else {
            ++outside;
            tintKept += Difference(texture[i], tint[i]) == 0;
        }
    }
    EXPECT_GT(inside, side * side * 9 / 10);
    EXPECT_LT(sum / (3.0 * inside), 0.5);
    EXPECT_GT(outside, side);
    EXPECT_GT(tintKept, outside * 99 / 100);
}

}  // namespace
