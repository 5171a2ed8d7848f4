// quadscape-import --cog: the input's elevations, sample for sample, as a
// Cloud-Optimized GeoTIFF with overviews; refusals in one line, nothing
// written.
#include <gdal.h>

#include <algorithm>
#include <filesystem>

#include "raster/gdal_grid.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

// Expected tile side of the written COG; the overview chain must end at the first level that fits
// one tile.
constexpr int kCogTile = 256;

// Band 1 of a dataset, read as doubles so that samples of any stored type compare exactly; type
// keeps the stored type.
struct Raster {
    int width = 0, height = 0;
    GDALDataType type = GDT_Unknown;
    std::vector<double> samples;
    // An int because GDALGetRasterNoDataValue reports through an int pointer whether the value is
    // set.
    int hasNoData = 0;
    double noData = 0;
    double geoTransform[6] = {0, 0, 0, 0, 0, 0};
    // True only when GDALGetGeoTransform succeeds; otherwise geoTransform is not compared.
    bool georeferenced = false;
};

Raster ReadBand(GDALDatasetH dataset) {
    Raster r;
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    r.width = GDALGetRasterXSize(dataset);
    r.height = GDALGetRasterYSize(dataset);
    r.type = GDALGetRasterDataType(band);
    r.samples.resize(size_t(r.width) * r.height);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(
        GDALRasterIO(band, GF_Read, 0, 0, r.width, r.height, r.samples.data(), r.width, r.height, GDT_Float64, 0, 0),
        CE_None);
    r.noData = GDALGetRasterNoDataValue(band, &r.hasNoData);
    r.georeferenced = GDALGetGeoTransform(dataset, r.geoTransform) == CE_None;
    return r;
}

OwnedDataset Open(const std::string& path) {
    // Drivers must be registered before GDALOpen can recognise any format.
    GDALAllRegister();
    return OwnedDataset(GDALOpen(path.c_str(), GA_ReadOnly));
}

// Inputs of three kinds: Int16 in degrees, Int32 with no-data holes, a
// 16-bit PNG without georeferencing.
TEST(CogExport, KeepsEverySampleTheGeoreferenceAndNoDataAndAddsOverviews) {
    Scratch out("cog");
    for (const char* input : {"jacksboro.tif", "holes.asc", "land256.png"}) {
        const std::string cog = out.Path(std::string(input) + ".tif");
        const Outcome run = Import("'" + Land(input) + "' --cog '" + cog + "'", out);
        ASSERT_EQ(run.status, 0) << input << ": " << run.err;
        EXPECT_NE(run.out.find("100 - done."), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("wrote " + cog), std::string::npos) << run.out;

        const OwnedDataset written = Open(cog), source = Open(Land(input));
        ASSERT_TRUE(written && source) << input;
        const char* layout = GDALGetMetadataItem(written.get(), "LAYOUT", "IMAGE_STRUCTURE");
        EXPECT_STREQ(layout, "COG") << input;
        // Averaged overviews, each half the level before, down to one tile.
        GDALRasterBandH level = GDALGetRasterBand(written.get(), 1);
        const int overviews = GDALGetOverviewCount(level);
        // Each overview is checked against the level before it (integer halving), not against the
        // full raster.
        for (int i = 0; i < overviews; ++i) {
            GDALRasterBandH next = GDALGetOverview(GDALGetRasterBand(written.get(), 1), i);
            EXPECT_EQ(GDALGetRasterBandXSize(next), GDALGetRasterBandXSize(level) / 2) << input;
            level = next;
        }
        // For a 1000-sample width, the levels 500 and 250 end the chain: 250 ≤ 256, while 250 × 2
        // = 500 > 256.
        EXPECT_LE(std::max(GDALGetRasterBandXSize(level), GDALGetRasterBandYSize(level)), kCogTile) << input;
        EXPECT_GT(std::max(GDALGetRasterBandXSize(level), GDALGetRasterBandYSize(level)) * 2, kCogTile) << input;
        const Raster got = ReadBand(written.get()), want = ReadBand(source.get());
        EXPECT_EQ(got.type, want.type) << input;
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        // Exact equality: the export must not resample or round any sample.
        EXPECT_EQ(got.samples, want.samples) << input;
        EXPECT_EQ(got.hasNoData, want.hasNoData) << input;
        if (want.hasNoData) {
            EXPECT_EQ(got.noData, want.noData) << input;
        }
        // The PNG has no geotransform, so only georeferenced sources are compared.
        if (want.georeferenced) {
            for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(got.geoTransform[i], want.geoTransform[i]) << input;
        }
    }
}

TEST(CogExport, ForceReplacesAnExistingFile) {
    Scratch out("cog_force");
    const std::string cog = out.Path("land.tif");
    // A file that is no raster, so only a replaced file opens afterwards.
    WriteText(cog, "an older file");
    const Outcome run = Import("'" + Land("land256.png") + "' --cog '" + cog + "' --force", out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Open(cog)) << "the older file was replaced by a raster";
    // One entry, the COG itself: nothing else was left beside it.
    EXPECT_EQ(out.Entries(), 1u) << "no temporary file is left";
}

TEST(CogExport, RefusesInOneLineAndWritesNothing) {
    Scratch out("cog_refused");
    WriteText(out.Path("taken.tif"), "already here");
    const std::string folder = out.Path("folder.tif");
    std::filesystem::create_directory(folder);
    const std::string png = "'" + Land("land256.png") + "' --cog ";
    const std::string isAFolder = " is a folder: --cog needs a file name (e.g. ";
    const std::pair<std::string, std::string> cases[] = {
        {png + "'" + folder + "' --force", "the output " + folder + isAFolder + folder + "/land.tif)"},
        {png + "'" + folder + "'", "the output " + folder + isAFolder},
        {png + "'" + out.Path("made") + "/' --force", "the output " + out.Path("made") + "/" + isAFolder},
        {png + "'" + out.Path("new.tif") + "' --size 512", "--size does not apply"},
        {png + "'" + out.Path("new.tif") + "' --colors ramp.txt", "--colors does not apply"},
        {png + "'" + out.Path("new.tif") + "' --out elsewhere", "--out does not apply"},
        {png + "'" + out.Path("taken.tif") + "'", "taken.tif exists: give --force"},
        {"'" + out.Path("missing.tif") + "' --cog '" + out.Path("new.tif") + "'", "missing.tif: no such file"},
        {png, "--cog takes a value"},
    };
    for (const auto& [arguments, reason] : cases) {
        const Outcome run = Import(arguments, out);
        EXPECT_NE(run.status, 0) << arguments;
        // rfind with position 0 is true only for a prefix.
        EXPECT_EQ(run.err.rfind("quadscape-import: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Two entries, taken.tif and the folder: a refusal adds no file.
        EXPECT_EQ(out.Entries(), 2u) << arguments;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << arguments;
        EXPECT_EQ(ReadText(out.Path("taken.tif")), "already here") << arguments;
    }
}

}  // namespace
