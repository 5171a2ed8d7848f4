// The importer's pieces on small hand-made grids: options, names, map size
// and placement, hole filling and the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "raster/gdal_grid.h"
#include "tools/import/map_grid.h"
#include "tools/import/scene_script.h"

namespace {

// Puts a program name in front so the test's arguments arrive as argv[1] onward; args is taken by
// value, so the insert leaves the caller's list as it was.
bool Parse(std::vector<const char*> args, ImportOptions& options, std::string& error) {
    args.insert(args.begin(), "quadscape-import");
    return ParseImportArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(ImportOptions, TakeEveryOptionAndRefuseWhatIsWrong) {
    ImportOptions o;
    std::string error;
    // One accepted command line sets every option, including the two numbers that follow
    // --height-range as LOW and HIGH.
    ASSERT_TRUE(Parse({"in.tif", "--out", "dir", "--force", "--max-size", "8192", "--size", "2048", "--band", "2",
                       "--colors", "c.txt", "--height-range", "100", "900", "--image", "photo.tif"},
                      o, error))
        << error;
    EXPECT_EQ(o.source.input, "in.tif");
    EXPECT_EQ(o.outDir, "dir");
    EXPECT_TRUE(o.force);
    EXPECT_EQ(o.maxSize, 8192);
    EXPECT_EQ(o.size, 2048);
    EXPECT_EQ(o.source.band, 2);
    EXPECT_EQ(o.colorsFile, "c.txt");
    EXPECT_EQ(o.imagePath, "photo.tif");
    EXPECT_TRUE(o.heightRange);
    EXPECT_DOUBLE_EQ(o.rangeLow, 100);
    EXPECT_DOUBLE_EQ(o.rangeHigh, 900);

    // Each refused command line is paired with a piece of the message it must produce, and the
    // error is checked by substring, so the wording around that piece may change.
    const std::pair<std::vector<const char*>, const char*> refused[] = {
        {{}, "no input file given"},
        {{"a.tif", "--frobnicate"}, "unknown option --frobnicate"},
        {{"a.tif", "b.tif"}, "more than one input"},
        {{"a.tif", "--max-size", "4096", "--size", "8192"}, "--size 8192 is beyond --max-size 4096"},
        {{"a.tif", "--max-size", "32768"}, "--max-size takes a power of two from 2 to 16384"},
        {{"a.tif", "--size", "1000"}, "--size takes a power of two"},
        {{"a.tif", "--raw-side", "1"}, "--raw-side takes a whole number from 2"},
        {{"a.tif", "--exaggeration", "0"}, "--exaggeration takes a number above 0"},
        {{"a.tif", "--exaggeration", "nan"}, "--exaggeration takes a number"},
        {{"a.tif", "--height-range", "5", "5"}, "LOW below HIGH"},
        {{"a.tif", "--exaggeration", "2", "--height-range", "0", "9"}, "give one"},
        {{"a.tif", "--out"}, "--out takes a value"},
        {{"a.tif", "--image"}, "--image takes a value"},
        {{"a.tif", "--cog", "b.tif", "--image", "c.tif"}, "--image does not apply"},
    };
    for (const auto& [args, reason] : refused) {
        // Fresh options for each case, so values parsed in an earlier case cannot hide a refusal.
        ImportOptions fresh;
        EXPECT_FALSE(Parse(args, fresh, error)) << reason;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// The expected names show the rule: directory and last extension dropped, letters lowered, and
// characters such as space, parentheses and underscore turned into '-', e.g. "my land (2).asc"
// gives "my-land--2-".
TEST(ImportName, IsTheBaseNameAsAScriptCanTypeIt) {
    const std::pair<const char*, const char*> names[] = {
        {"/data/Jacksboro_Fault.tif", "jacksboro-fault"},
        {"N36W085.hgt", "n36w085"},
        {"dem", "dem"},
        {"my land (2).asc", "my-land--2-"},
        {"a.b.c.png", "a.b.c"},
        {"_", "-"},
    };
    for (const auto& [input, name] : names) EXPECT_EQ(ImportName(input), name) << input;
}

TEST(MapSize, IsThePowerOfTwoCoveringTheLongerSideInCellsFromTheLeastUpToTheCap) {
    struct Case {
        int samplesAcross, size, maxSize, expected;
    };
    // samplesAcross counts samples, so cells are one fewer: 1025 or 1009 samples (1024 or 1008
    // cells) give 1024, 514 samples (513 cells) needs 1024 but 513 gives 512, and 300 or 2 rise to
    // the least size 512. A smaller cap (128) wins over that least size, and an explicit size (64)
    // wins over both.
    const Case cases[] = {
        {1025, 0, 4096, 1024}, {1024, 0, 4096, 1024}, {1009, 0, 4096, 1024}, {2017, 0, 4096, 2048},
        {4097, 0, 4096, 4096}, {8193, 0, 4096, 4096}, {8193, 0, 8192, 8192}, {514, 0, 4096, 1024},
        {513, 0, 4096, 512},   {300, 0, 4096, 512},   {2, 0, 4096, 512},     {300, 0, 128, 128},
        {300, 64, 4096, 64},
    };
    for (const Case& c : cases) {
        ImportOptions options;
        options.size = c.size;
        options.maxSize = c.maxSize;
        EXPECT_EQ(ChooseMapSize(options, c.samplesAcross), c.expected) << c.samplesAcross;
    }
}

// An elevation raster in memory: the grid's rows, north first, with the
// geotransform given or none.
Elevation InMemory(const Grid& grid, const std::vector<double>& geoTransform = {}) {
    // Drivers must be registered before the MEM driver can be looked up by name.
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("MEM"), "", grid.width, grid.height, 1, GDT_Float32, nullptr);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, grid.width, grid.height,
                           const_cast<float*>(grid.values.data()), grid.width, grid.height, GDT_Float32, 0, 0),
              CE_None);
    // With no geotransform set, the placement tests below expect one-metre cells.
    if (!geoTransform.empty()) GDALSetGeoTransform(dataset, const_cast<double*>(geoTransform.data()));
    Elevation e;
    std::string error;
    EXPECT_TRUE(DescribeElevation(OwnedDataset(dataset), ElevationInput{}, e, error)) << error;
    return e;
}

// A raster of 9 x 5 one-metre cells goes onto a 9 x 9 map: centred, the
// rows above and below it outside the survey, north (its first row) at the
// map's last row.
TEST(Placement, CentresANonSquareRasterWithTheRestOutside) {
    Grid grid(9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) grid.At(x, y) = static_cast<float>(10 * y + x);
    const Elevation e = InMemory(grid);
    EXPECT_EQ(SamplesAcross(e), 9);
    // 9 samples across are 8 cells, so the map size is 8 and the map is 9 x 9 samples; the offset
    // of 2 rows is (9 - 5) / 2.
    const Placement p = PlaceOnMap(e, 8);
    EXPECT_EQ(p.width, 9);
    EXPECT_EQ(p.height, 5);
    EXPECT_EQ(p.offsetX, 0);
    EXPECT_EQ(p.offsetY, 2);
    EXPECT_DOUBLE_EQ(p.metresAcross, 1.0);
    Grid map;
    NoDataCounts counts;
    std::string error;
    ASSERT_TRUE(ResampleOntoMap(e, p, map, counts, error)) << error;
    // 81 map samples less the raster's 45 are outside the survey.
    EXPECT_EQ(counts.outside, 81 - 45);
    EXPECT_EQ(counts.filled, 0);
    for (int x = 0; x < 9; ++x) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(std::isnan(map.At(x, 8))) << "north edge, outside";
        EXPECT_TRUE(std::isnan(map.At(x, 7)));
        // North goes to high map rows, so raster row y lands on map row 6 - y: row 2 (values 20 +
        // x) lands on map row 4.
        EXPECT_EQ(map.At(x, 6), x) << "the raster's first row";
        EXPECT_EQ(map.At(x, 4), 20 + x);
        EXPECT_EQ(map.At(x, 2), 40 + x) << "the raster's last row";
        EXPECT_TRUE(std::isnan(map.At(x, 1)));
        EXPECT_TRUE(std::isnan(map.At(x, 0))) << "south edge, outside";
    }
}

// Cells twice as long down as across: the raster is twice as tall on the
// ground as it has rows, so it is resampled to square cells.
TEST(Placement, KeepsTheGroundProportionsOfNonSquareCells) {
    // Cells are 10 m across and 20 m down, so 17 rows span 340 m, which is 34 cells of 10 m; that
    // is the expected height, while the 65 samples across give map size 64.
    const Elevation e = InMemory(Grid(65, 17), {0, 10, 0, 340, 0, -20});
    EXPECT_EQ(SamplesAcross(e), 65);
    const Placement p = PlaceOnMap(e, 64);
    EXPECT_EQ(p.width, 65);
    EXPECT_EQ(p.height, 34);
    EXPECT_DOUBLE_EQ(p.metresAcross, 10.0);
    Grid map;
    NoDataCounts counts;
    std::string error;
    ASSERT_TRUE(ResampleOntoMap(e, p, map, counts, error)) << error;
    EXPECT_EQ(counts.outside, 65 * 65 - 65 * 34);
}

TEST(NoData, HolesAreFilledAndWhatReachesTheEdgeStaysOutside) {
    const float hole = std::numeric_limits<float>::quiet_NaN();
    Grid slope(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) slope.At(x, y) = static_cast<float>(100 + 2 * x + y);
    Grid holed = slope;
    // A 5 x 4 hole well inside the grid: its 20 samples are enclosed and must be filled.
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 25; ++x) holed.At(x, y) = hole;
    // A notch cut in from the north edge, one sample wide and five deep.
    for (int y = 0; y < 5; ++y) holed.At(7, y) = hole;
    const NoDataCounts counts = SettleNoData(holed);
    EXPECT_EQ(counts.filled, 20);
    // The notch reaches the edge, so its 5 samples stay no-data and count as outside, not filled.
    EXPECT_EQ(counts.outside, 5);
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 25; ++x) EXPECT_NEAR(holed.At(x, y), slope.At(x, y), 3.0) << x << ", " << y;
    for (int y = 0; y < 5; ++y) EXPECT_TRUE(std::isnan(holed.At(7, y))) << y;

    // Nearly all no-data, joined to the edge: the two known samples stand
    // alone.
    Grid sparse(300, 200);
    // All but two samples are holes, and the hole region touches every edge, so it is all outside
    // and nothing is filled.
    for (float& v : sparse.values) v = hole;
    sparse.At(0, 0) = 10;
    sparse.At(1, 0) = 20;
    const NoDataCounts island = SettleNoData(sparse);
    EXPECT_EQ(island.outside, 300 * 200 - 2);
    EXPECT_EQ(island.filled, 0);
    EXPECT_EQ(std::count_if(sparse.values.begin(), sparse.values.end(), [](float v) { return std::isnan(v); }),
              300 * 200 - 2);

    Grid empty(3, 3);
    for (float& v : empty.values) v = hole;
    // A grid with no known sample leaves every one of its 9 samples outside.
    EXPECT_EQ(SettleNoData(empty).outside, 9);
}

// A void of 96% of the land inside a two-sample rim of a harmonic surface
// (a plane plus x² - y²): the smooth fill is that surface itself, which
// the five-point mean reproduces exactly, so a fill that stops short or
// leaves terraces or seams shows as an error or a kink.
TEST(NoData, AWideVoidFillsSmoothly) {
    const int width = 257, height = 193;
    // Second differences of this surface are +0.004 across and -0.004 down, because of the 0.002 *
    // (x² - y²) term; the check at the end of this test compares against these numbers.
    const auto surface = [](int x, int y) { return 100 + 0.5 * x + 0.25 * y + 0.002 * (x * x - y * y); };
    Grid land(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool rim = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            land.At(x, y) = rim ? static_cast<float>(surface(x, y)) : std::numeric_limits<float>::quiet_NaN();
        }
    const NoDataCounts counts = SettleNoData(land);
    // Every sample inside the two-sample rim is filled, (257 - 4) x (193 - 4), and none reaches an
    // edge.
    EXPECT_EQ(counts.filled, (width - 4) * (height - 4));
    EXPECT_EQ(counts.outside, 0);
    double error = 0, kink = 0;
    // The outermost ring is skipped so each sample has neighbours on all four sides for the second
    // differences.
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            error = std::max(error, std::abs(land.At(x, y) - surface(x, y)));
            const double across = land.At(x - 1, y) - 2 * land.At(x, y) + land.At(x + 1, y);
            const double down = land.At(x, y - 1) - 2 * land.At(x, y) + land.At(x, y + 1);
            kink = std::max({kink, std::abs(across - 0.004), std::abs(down + 0.004)});
        }
    // The measured error and kink are printed so the margin under the two limits shows in the test
    // output.
    std::printf("wide void: %.3f m from the surface at most, second differences off by %.4f m at most\n", error, kink);
    EXPECT_LT(error, 0.1);
    EXPECT_LT(kink, 0.02);
}

TEST(SceneScript, LoadsTheMapAndPlacesTheCameraWithPositiveValues) {
    Heightmap map;
    map.mapSize = 256;
    // A map of size 256 holds 257 x 257 samples; each height is stored in raw units, height times
    // kRawPerUnit.
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x) map.raw.push_back(static_cast<uint16_t>((10 + 0.1 * x + 0.05 * y) * kRawPerUnit));
    const SceneSetup setup = MakeSceneSetup("land", map);
    // The expected patch size 16 for a 256 map matches the "256 16" that the terloadmap line must
    // carry.
    EXPECT_EQ(setup.patchSize, 16);
    // The camera must sit above the ground at the point it is checked against.
    EXPECT_GT(setup.camera.y, map.HeightAt(128 + 77, 128 + 77));
    const std::string script = SceneScript(setup);
    EXPECT_NE(script.find("\nterloadmap land.raw 256 16\ntersetbasemap land-base.tga\nsetfogdensity "),
              std::string::npos)
        << script;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        // What the console takes in a value; a number drops a minus sign.
        for (char c : line)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= ',' && c <= '9') || c == ' ') << "'" << c << "' in " << line;
        // Camera and setting lines are also checked for '-', since a value there must come out
        // positive.
        if (line.rfind("cam", 0) == 0 || line.rfind("set", 0) == 0) {
            EXPECT_EQ(line.find('-'), std::string::npos) << line;
        }
    }
    // Patch sizes grow with the map size: 2 for a map of 2, 32 for 4096 and 64 for 16384.
    EXPECT_EQ(PatchSizeFor(2), 2);
    EXPECT_EQ(PatchSizeFor(4096), 32);
    EXPECT_EQ(PatchSizeFor(16384), 64);
    EXPECT_GT(FogDensityFor(512), FogDensityFor(4096)) << "larger maps need thinner haze";
}

}  // namespace
