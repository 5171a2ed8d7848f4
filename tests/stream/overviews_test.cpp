// Overviews of a large raster that has none: built once, with the log
// saying so, beside the raster or, where nothing can be written beside it,
// in the cache folder; the raster itself untouched.
#include <cpl_vsi.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "stream/overviews.h"
#include "tests/stream/stream_test_support.h"
#include "tests/support/console_capture.h"

namespace {

using namespace stream_test;
namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Wider than kOverviewsFrom, a few rows down: large by the rule, small on disk.
Raster WideLand() {
    Raster r;
    r.width = kOverviewsFrom + 52, r.height = 40, r.value = Slopes, r.block = 64;
    return r;
}

// The overview factors of a raster as GDAL opens it.
std::vector<int> OverviewWidths(const std::string& name) {
    std::vector<int> widths;
    GDALDatasetH dataset = GDALOpen(name.c_str(), GA_ReadOnly);
    if (dataset == nullptr) return widths;
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    for (int i = 0; i < GDALGetOverviewCount(band); ++i)
        widths.push_back(GDALGetRasterBandXSize(GDALGetOverview(band, i)));
    GDALClose(dataset);
    return widths;
}

std::vector<int> ExpectedWidths(const LandLayout& l) {
    std::vector<int> widths;
    for (int level = 1; level < l.levels; ++level) widths.push_back((l.width + (1 << level) - 1) >> level);
    return widths;
}

TEST_F(StreamTest, ALargeRasterWithoutOverviewsGetsASidecarOnce) {
    const std::string path = WriteRaster(scratch.Path("wide.tif"), WideLand());
    const std::string before = Bytes(path);
    ResetConsoleLog();
    const LandSource source = Open(path);
    EXPECT_EQ(source.openName, path);
    ASSERT_TRUE(fs::exists(path + ".ovr"));
    EXPECT_EQ(OverviewWidths(path), ExpectedWidths(source.layout));
    const std::string log = ConsoleLog();
    EXPECT_NE(log.find("Building overviews of " + path + " once"), std::string::npos) << log;
    EXPECT_NE(log.find("100%"), std::string::npos) << log;
    EXPECT_EQ(Bytes(path), before);

    const auto built = fs::last_write_time(path + ".ovr");
    ResetConsoleLog();
    EXPECT_EQ(Open(path).openName, path);
    EXPECT_EQ(ConsoleLog().find("Building"), std::string::npos) << ConsoleLog();
    EXPECT_EQ(fs::last_write_time(path + ".ovr"), built);
}

// A raster inside a zip archive: nothing can be written beside it, so the
// overviews go beside a VRT of it in the cache folder, and are found there
// the next time.
TEST_F(StreamTest, WhereNothingCanBeWrittenTheOverviewsGoToTheCacheFolder) {
    const std::string bytes = Bytes(WriteRaster(scratch.Path("wide.tif"), WideLand()));
    const std::string zip = scratch.Path("land.zip"), path = "/vsizip/" + zip + "/wide.tif";
    VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), file), bytes.size());
    VSIFCloseL(file);
    const std::string zipped = Bytes(zip);

    ResetConsoleLog();
    const LandSource source = Open(path);
    EXPECT_EQ(source.openName.rfind(cache.Path() + "/quadscape/", 0), 0u) << source.openName;
    EXPECT_TRUE(fs::exists(source.openName + ".ovr"));
    EXPECT_EQ(OverviewWidths(source.openName), ExpectedWidths(source.layout));
    EXPECT_NE(ConsoleLog().find("Building overviews"), std::string::npos);
    EXPECT_EQ(Bytes(zip), zipped);

    ResetConsoleLog();
    EXPECT_EQ(Open(path).openName, source.openName);
    EXPECT_EQ(ConsoleLog().find("Building"), std::string::npos) << ConsoleLog();
}

}  // namespace
