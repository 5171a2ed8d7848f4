// Overviews of a large raster that has none: built once, with the log
// saying so, beside the raster or, where nothing can be written beside it,
// in the cache folder; the raster itself untouched. A mosaic whose tiles
// carry overviews gets only the coarse levels theirs lack; a sidecar is on
// disk whole or not at all, and a broken one is built afresh.
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "stream/level_reader.h"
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

// Every sample of every level of the land, as the readers see them.
std::vector<std::vector<double>> EveryLevel(const LandSource& source) {
    std::vector<std::vector<double>> levels;
    LevelReader reader;
    std::string error;
    EXPECT_TRUE(OpenLevels(source, source.layout.levels, reader, error)) << error;
    for (int level = 0; level < source.layout.levels && error.empty(); ++level) {
        levels.emplace_back();
        EXPECT_TRUE(ReadLevel(reader, level, 0, 0, LevelSamples(source.layout.width, level),
                              LevelSamples(source.layout.height, level), levels.back(), error))
            << error;
    }
    return levels;
}

// The samples of want's first `levels` levels are got's, where got may
// reach further east.
void ExpectSameLevels(const LandSource& got, const LandSource& want, int levels = 99) {
    const auto a = EveryLevel(got), b = EveryLevel(want);
    ASSERT_EQ(a.size(), b.size());
    for (int level = 0; level < std::min(levels, int(a.size())); ++level) {
        const size_t wide = LevelSamples(got.layout.width, level), narrow = LevelSamples(want.layout.width, level);
        ASSERT_EQ(a[level].size() / wide, b[level].size() / narrow) << level;
        for (size_t i = 0; i < b[level].size(); ++i) {
            const double value = a[level][i / narrow * wide + i % narrow];
            ASSERT_NEAR(value, b[level][i], 1e-3 * std::abs(b[level][i])) << "level " << level << " sample " << i;
        }
    }
}

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Several rows of GDAL's progress: a build long enough to be stopped or
// killed half way.
Raster TallerWideLand() {
    Raster r = WideLand();
    r.height = 400;
    return r;
}

// A mosaic of tiles cut from one raster, as gdalbuildvrt writes it: tiles
// `tileWidth` wide, the first `withOverviews` with overviews of the given
// factors, and the samples left over a narrow tile of their own, without.
std::string WriteMosaic(const TempDir& folder, const Raster& whole, int tileWidth, const std::vector<int>& factors,
                        int withOverviews) {
    std::vector<std::string> names;
    for (int i = 0; i * tileWidth < whole.width; ++i) {
        Raster tile = whole;
        const int left = i * tileWidth;
        tile.width = std::min(tileWidth, whole.width - left);
        tile.value = [&whole, left](int column, int row) { return whole.value(left + column, row); };
        tile.geoTransform = {double(left), 1, 0, 0, 0, -1};
        if (i < withOverviews && tile.width == tileWidth) tile.overviews = factors;
        names.push_back(WriteRaster(folder.Path("tile-" + std::to_string(i) + ".tif"), tile));
    }
    std::vector<const char*> files;
    for (const std::string& name : names) files.push_back(name.c_str());
    const std::string mosaic = folder.Path("mosaic.vrt");
    int failed = 0;
    GDALClose(GDALBuildVRT(mosaic.c_str(), int(files.size()), nullptr, files.data(), nullptr, &failed));
    EXPECT_EQ(failed, 0);
    return mosaic;
}

// The same samples as one raster with all its levels as overviews.
LandSource Reference(const TempDir& folder, const Raster& whole) {
    Raster r = whole;
    r.geoTransform = {0, 1, 0, 0, 0, -1};
    LandSource source;
    std::string error;
    EXPECT_TRUE(OpenLandSource(LandAt(WriteRaster(folder.Path("reference.tif"), r)), source, error)) << error;
    return source;
}

// 64 rows, levels 0 to 7, in tiles of 1152 with overviews 2, 4, 8: levels 1
// to 3 come from the tiles, 4 to 7 are built from level 3.
Raster MosaicLand(int width) {
    Raster r;
    r.width = width, r.height = 64, r.value = Slopes, r.block = 64;
    return r;
}

// 2304 samples across (a power of two times 9): every level averages whole
// blocks of 2^L samples, the tiles' and the built ones, as GDAL averages
// the whole raster. 2305: the last column is a tile of its own, without
// overviews; GDAL averages the built levels of a width that is no multiple
// of their factor over blocks a little narrower, so only the tiles' levels
// are the whole raster's.
TEST_F(StreamTest, AMosaicReadsItsTilesOverviewsAndBuildsOnlyTheCoarseLevels) {
    struct Case {
        int width, exactLevels;
    };
    for (const Case c : {Case{2304, 8}, Case{2305, 4}}) {
        TempDir folder{"mosaic"};
        const std::string mosaic = WriteMosaic(folder, MosaicLand(c.width), 1152, {2, 4, 8}, 2);
        const std::set<std::string> before = FolderNames(folder.Path());
        ResetConsoleLog();
        const LandSource source = Open(mosaic);
        EXPECT_EQ(source.layout.levels, 8);
        EXPECT_EQ(source.openName.rfind(cache.Path() + "/quadscape/", 0), 0u) << source.openName;
        const std::string log = ConsoleLog();
        EXPECT_NE(
            log.find("Building the coarse overviews of " + mosaic + " once, levels 4 to 7: its tiles hold 1 to 3\n"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("without them"), std::string::npos) << log;
        EXPECT_EQ(FolderNames(folder.Path()), before);  // nothing beside the mosaic
        TempDir reference{"reference"};
        ExpectSameLevels(source, Reference(reference, MosaicLand(2304)), c.exactLevels);
        // A tile without overviews is read whole: land, not a hole.
        const auto levels = EveryLevel(source);
        for (int level = 0; level < source.layout.levels; ++level) {
            const size_t wide = LevelSamples(source.layout.width, level);
            for (size_t end = wide; end <= levels[level].size(); end += wide)
                EXPECT_GT(levels[level][end - 1], 100) << "level " << level;
        }

        ResetConsoleLog();
        EXPECT_EQ(Open(mosaic).openName, source.openName);
        EXPECT_EQ(ConsoleLog().find("Building"), std::string::npos) << ConsoleLog();
    }
}

// A large tile without overviews: the mosaic has none to lend, and gets
// them all as a sidecar, as any raster without overviews.
TEST_F(StreamTest, AMosaicWithATileWithoutOverviewsGetsThemAll) {
    const std::string mosaic = WriteMosaic(scratch, MosaicLand(2304), 1152, {2, 4, 8}, 1);
    ResetConsoleLog();
    const LandSource source = Open(mosaic);
    EXPECT_EQ(source.openName, mosaic);
    EXPECT_TRUE(fs::exists(mosaic + ".ovr"));
    EXPECT_NE(ConsoleLog().find("Building overviews of " + mosaic + " once"), std::string::npos) << ConsoleLog();
    TempDir reference{"reference"};
    ExpectSameLevels(source, Reference(reference, MosaicLand(2304)));
}

// A mosaic on the globe: the readers open a view of its levels that has no
// place on the Earth of its own; its samples are placed by the mosaic.
TEST_F(StreamTest, AMosaicOnTheGlobeIsPlacedByItself) {
    constexpr double kCell = 0.0001, kWest = 10, kNorth = 45;
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        Raster tile = MosaicLand(1152);
        tile.geographic = true;
        tile.geoTransform = {kWest + i * 1152 * kCell, kCell, 0, kNorth, 0, -kCell};
        tile.overviews = {2, 4, 8};
        names.push_back(WriteRaster(scratch.Path("tile-" + std::to_string(i) + ".tif"), tile));
    }
    std::vector<const char*> files{names[0].c_str(), names[1].c_str()};
    const std::string mosaic = scratch.Path("mosaic.vrt");
    int failed = 0;
    GDALClose(GDALBuildVRT(mosaic.c_str(), 2, nullptr, files.data(), nullptr, &failed));
    const LandSource source = Open(mosaic);
    EXPECT_TRUE(source.onGlobe);
    EXPECT_NE(source.openName, source.placeName) << "the readers open a view of the levels";
    NodeReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(source, error)) << error;
    NodeGrid grid;
    ASSERT_TRUE(reader.Read(NodeRequest{NodeKey{0, 3, 1}}, grid, error)) << error;
    ASSERT_EQ(grid.positions.size(), size_t(6) * kNodeSide * kNodeSide);
    // The node's first sample (column 48, row 16) lies where the mosaic puts it.
    const Geodetic first = GeodeticOf(grid.centre + Vec3d{grid.positions[0], grid.positions[1], grid.positions[2]});
    EXPECT_NEAR(first.longitude, kWest + 48.5 * kCell, 1e-8);
    EXPECT_NEAR(first.latitude, kNorth - 16.5 * kCell, 1e-8);
}

// Stopped by its progress (the user quits) or killed half way (here by
// itself, in a child process): no sidecar, nothing half-written beside
// the raster; the next open builds it and clears what a killed build left.
TEST_F(StreamTest, ABuildStoppedOrKilledHalfWayLeavesNoSidecar) {
    const std::string path = WriteRaster(scratch.Path("wide.tif"), TallerWideLand());
    static bool halfWay = false;
    auto stopHalfWay = [](double done) { return !(halfWay = done > 0.3); };
    LandSource source;
    std::string error;
    EXPECT_FALSE(OpenLandSource(LandAt(path), source, error, stopHalfWay));
    EXPECT_TRUE(halfWay);
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
    EXPECT_EQ(FolderNames(scratch.Path()), std::set<std::string>{"wide.tif"});

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto dieHalfWay = [](double done) { return done > 0.3 ? raise(SIGKILL) == 0 : true; };
        OpenLandSource(LandAt(path), source, error, dieHalfWay);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(fs::exists(path + ".ovr"));
    for (const std::string& name : FolderNames(scratch.Path()))
        EXPECT_TRUE(name == "wide.tif" || name.rfind("wide.tif.ovr.building-", 0) == 0) << name;

    const LandSource built = Open(path);
    EXPECT_EQ(FolderNames(scratch.Path()), (std::set<std::string>{"wide.tif", "wide.tif.ovr"}));
    EXPECT_EQ(OverviewWidths(path), ExpectedWidths(built.layout));
}

// A sidecar an older build left broken: said in one line and built afresh,
// after which the land reads as from a whole one.
TEST_F(StreamTest, ABrokenSidecarIsSaidAndBuiltAfresh) {
    // Twice as wide as kOverviewsFrom: the first level alone is too wide.
    Raster land = WideLand();
    land.width = 2 * kOverviewsFrom + 100, land.height = 200;
    const std::string clean = WriteRaster(scratch.Path("clean.tif"), land);
    const LandSource whole = Open(clean);
    const std::string complete = Bytes(clean + ".ovr");
    struct Case {
        const char* name;
        std::function<void(const std::string& raster)> spoil;
        const char* reason;
    };
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const Case cases[] = {
        {"no tiff", [&](const std::string& r) { write(r + ".ovr", "not an overview file"); }, "GDAL cannot open it"},
        {"truncated", [&](const std::string& r) { write(r + ".ovr", complete.substr(0, complete.size() / 2)); },
         "it is incomplete"},
        {"cut short",
         [](const std::string& r) {
             // What a killed build of GDAL's own leaves: every level, no block.
             const pid_t child = fork();
             if (child == 0) {
                 GDALDatasetH d = GDALOpen(r.c_str(), GA_ReadOnly);
                 int factors[] = {2, 4, 8, 16, 32, 64, 128, 256};
                 auto die = [](double done, const char*, void*) { return done > 0.3 ? raise(SIGKILL) : TRUE; };
                 EXPECT_EQ(GDALBuildOverviews(d, "AVERAGE", 8, factors, 0, nullptr, die, nullptr), CE_None);
                 _exit(0);
             }
             waitpid(child, nullptr, 0);
         },
         "it is incomplete"},
        {"too fine",
         [](const std::string& r) {
             GDALDatasetH d = GDALOpen(r.c_str(), GA_ReadOnly);
             int factors[] = {2};
             EXPECT_EQ(GDALBuildOverviews(d, "AVERAGE", 1, factors, 0, nullptr, nullptr, nullptr), CE_None);
             GDALClose(d);
         },
         "they do not reach the coarse levels"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteRaster(scratch.Path(std::string(c.name) + ".tif"), land);
        c.spoil(path);
        ASSERT_TRUE(fs::exists(path + ".ovr")) << c.name;
        ResetConsoleLog();
        const LandSource source = Open(path);
        const std::string log = ConsoleLog();
        EXPECT_NE(log.find("The overviews in " + path + ".ovr cannot be used (" + c.reason), std::string::npos)
            << c.name << "\n"
            << log;
        EXPECT_NE(log.find("Building overviews of " + path + " once"), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(source.layout.lowest, whole.layout.lowest) << c.name;
        EXPECT_EQ(source.layout.highest, whole.layout.highest) << c.name;
        ExpectSameLevels(source, whole);
        ResetConsoleLog();
        Open(path);
        EXPECT_EQ(ConsoleLog(), "") << c.name;
    }
}

}  // namespace
