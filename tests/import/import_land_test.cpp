// quadscape-import run as a user runs it, on real land: matplotlib's
// jacksboro elevation model as an ESRI ASCII grid and as a GeoTIFF, an SRTM
// HGT tile made from it, the grid with holes, a 16-bit PNG; and on inputs
// it must refuse.
#include <gdal.h>

#include <cmath>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "tools/import/import_options.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

// The source grid as GDAL reads it, with bilinear lookup at pixel-centre
// coordinates.
struct Source {
    int width = 0, height = 0;
    std::vector<float> values;

    explicit Source(const std::string& path) {
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
        if (dataset == nullptr) return;
        width = GDALGetRasterXSize(dataset);
        height = GDALGetRasterYSize(dataset);
        values.resize(static_cast<size_t>(width) * height);
        if (GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, width, height, values.data(), width, height,
                         GDT_Float32, 0, 0) != CE_None)
            values.clear();
        GDALClose(dataset);
    }
    float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    double Bilinear(double x, double y) const {
        x = std::clamp(x, 0.0, width - 1.0);
        y = std::clamp(y, 0.0, height - 1.0);
        const int x0 = std::min(static_cast<int>(x), width - 2), y0 = std::min(static_cast<int>(y), height - 2);
        const double fx = x - x0, fy = y - y0;
        const double top = At(x0, y0) + (At(x0 + 1, y0) - At(x0, y0)) * fx;
        const double bottom = At(x0, y0 + 1) + (At(x0 + 1, y0 + 1) - At(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    }
};

struct Imported {
    Outcome run;
    Printed printed;
    std::vector<uint16_t> raw;
};

Imported ImportInto(const Scratch& scratch, const std::string& input, const std::string& name,
                    const std::string& extra = "") {
    Imported result;
    result.run = Import("'" + input + "' --out '" + scratch.Path() + "' " + extra, scratch);
    result.printed = ParseReport(result.run.out);
    result.raw = ReadRaw(scratch.Path(name + ".raw"));
    return result;
}

// Map sample of the land's sample (i, j), j counted from the north.
uint16_t MapSample(const Imported& m, int i, int j) {
    const int side = m.printed.mapSize + 1;
    const int ox = (side - m.printed.landWidth) / 2, oy = (side - m.printed.landHeight) / 2;
    return m.raw[static_cast<size_t>(side - 1 - (oy + j)) * side + ox + i];
}

struct Misfit {
    double largest = 0, rms = 0;
};

// Every map sample of the land, turned back into metres through the printed
// scale, against the source elevation at the same ground point.
Misfit CompareWithSource(const Imported& m, const Source& source) {
    Misfit misfit;
    double sum = 0;
    const Printed& p = m.printed;
    for (int j = 0; j < p.landHeight; ++j)
        for (int i = 0; i < p.landWidth; ++i) {
            const double x = (i + 0.5) * source.width / p.landWidth - 0.5;
            const double y = (j + 0.5) * source.height / p.landHeight - 0.5;
            const double back = p.HeightToElevation(MapSample(m, i, j) / kRawPerUnit);
            const double difference = std::abs(back - source.Bilinear(x, y));
            misfit.largest = std::max(misfit.largest, difference);
            sum += difference * difference;
        }
    misfit.rms = std::sqrt(sum / (static_cast<double>(p.landWidth) * p.landHeight));
    return misfit;
}

TEST(JacksboroLand, ComesBackThroughThePrintedScaleFromBothFormats) {
    const Source source(Land("jacksboro.asc"));
    ASSERT_EQ(source.width, 403);
    ASSERT_EQ(source.height, 344);
    Scratch grid("asc"), tiff("tif");
    const Imported fromGrid = ImportInto(grid, Land("jacksboro.asc"), "jacksboro");
    const Imported fromTiff = ImportInto(tiff, Land("jacksboro.tif"), "jacksboro");
    ASSERT_EQ(fromGrid.run.status, 0) << fromGrid.run.err;
    ASSERT_EQ(fromTiff.run.status, 0) << fromTiff.run.err;
    EXPECT_EQ(fromGrid.raw, fromTiff.raw) << "the same land in two formats";
    const auto report = [](const std::string& out) {
        return out.substr(out.find('\n'), out.find("wrote") - out.find('\n'));
    };
    EXPECT_EQ(report(fromGrid.run.out), report(fromTiff.run.out));

    const Printed& p = fromGrid.printed;
    ASSERT_EQ(p.mapSize, 512);
    ASSERT_EQ(fromGrid.raw.size(), 513u * 513u);
    // 3 arc-seconds: 92.7 m north-south, 74.1 m east-west at 36.9 degrees.
    EXPECT_NE(fromGrid.run.out.find("cells 74.12"), std::string::npos) << fromGrid.run.out;
    EXPECT_NE(fromGrid.run.out.find("x 92.66"), std::string::npos);
    // The ground is 29.9 km across and 31.9 km down: the down side fills the map.
    EXPECT_EQ(p.landHeight, 513);
    EXPECT_EQ(p.landWidth, static_cast<int>(std::lround(513 * (403 * 74.1239) / (344 * 92.6626))));
    EXPECT_NEAR(p.across, 344 * 92.6626 / 513, 0.01);
    EXPECT_NEAR(p.exaggeration, p.across / p.up, 1e-3 * p.exaggeration);
    EXPECT_NEAR(p.baseHeight, kWaterLevel + 0.25, 1e-5) << "inland: the lowest land just above the water";

    // Measured: cubic resampling onto 1.2 x 1.5 times as many samples
    // differs from bilinear lookup by 1.4 m RMS and 8.2 m at worst on these
    // slopes (relief 840 m); rounding to raw units adds up to 0.03 m.
    const Misfit misfit = CompareWithSource(fromGrid, source);
    EXPECT_LT(misfit.rms, 2.0);
    EXPECT_LT(misfit.largest, 12.0);
    std::printf("misfit against bilinear lookup: %.2f m RMS, %.2f m at most\n", misfit.rms, misfit.largest);
}

// Samples under the water plane, and the lowest raw value above it.
struct Shore {
    long long under = 0;
    uint16_t lowestLand = 65535;
};

Shore ShoreOf(const std::vector<uint16_t>& raw) {
    Shore shore;
    for (uint16_t v : raw)
        if (v < kWaterLevel * kRawPerUnit)
            ++shore.under;
        else
            shore.lowestLand = std::min(shore.lowestLand, v);
    return shore;
}

TEST(JacksboroLand, HgtTileImportsWithItsGeographicScaleAndTheRestOfTheTileOutside) {
    const std::string tile = Land(ReadText(Land("hgt.name")).substr(0, 11));
    const Source source(tile);
    ASSERT_EQ(source.width, 1201);
    const long long noData = std::count(source.values.begin(), source.values.end(), -32768.0f);
    ASSERT_GT(noData, 1000000) << "the land covers a small part of its tile";
    Scratch out("hgt");
    const Imported m = ImportInto(out, tile, ImportName(tile), "--max-size 1024");
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_EQ(PrintedCount(m.run.out, "filled (\\d+) no-data samples"), -1) << "no hole inside the land";
    // Whole seconds of a 1-degree tile centred at 36.5 degrees north.
    const double down = 6371008.8 * M_PI / 180 / 1200, across = down * std::cos(36.5 * M_PI / 180);
    double cellAcross = 0, cellDown = 0;
    ASSERT_EQ(std::sscanf(m.run.out.c_str(), "%*s %*d x %*d samples, cells %lf x %lf m (from degrees)", &cellAcross,
                          &cellDown),
              2)
        << m.run.out;
    EXPECT_NEAR(cellAcross, across, 0.01);
    EXPECT_NEAR(cellDown, down, 0.01);
    EXPECT_EQ(m.printed.mapSize, 1024);
    // The tile fills the land's box on the map; beyond the land's share of
    // it the map lies outside the survey (up to a sample's rounding along
    // the land's edge).
    const double side = m.printed.mapSize + 1, landShare = 1 - noData / (1201.0 * 1201.0);
    const long long outside = PrintedCount(m.run.out, "(\\d+) samples around the land lie outside the survey");
    EXPECT_NEAR(outside, side * side - landShare * m.printed.landWidth * m.printed.landHeight, 0.005 * side * side);
    // An island: under the water exactly what is outside, the lowest land
    // just above it.
    const Shore shore = ShoreOf(m.raw);
    EXPECT_EQ(shore.under, outside);
    EXPECT_EQ(shore.lowestLand, std::lround((kWaterLevel + 0.25) * kRawPerUnit));
    EXPECT_EQ(m.run.out.find("clipped"), std::string::npos);
}

TEST(JacksboroLand, HolesAreFilledCountedAndCloseToTheLand) {
    Scratch holed("holes"), whole("whole");
    const Imported filled = ImportInto(holed, Land("holes.asc"), "holes");
    const Imported intact = ImportInto(whole, Land("jacksboro.asc"), "jacksboro");
    ASSERT_EQ(filled.run.status, 0) << filled.run.err;
    EXPECT_EQ(PrintedCount(intact.run.out, "filled (\\d+) no-data samples"), -1) << "nothing to fill";
    // make_land.py's blocks (rows x columns): two inside the land, one in its
    // north-east corner, joined to the edge and so outside the survey. On the
    // map a block covers its own area, and at most the reach of cubic
    // resampling (two source samples) more on every side.
    const double rx = filled.printed.landWidth / 403.0, ry = filled.printed.landHeight / 344.0;
    const auto least = [&](int rows, int columns) { return (columns * rx - 2) * (rows * ry - 2); };
    const auto most = [&](int rows, int columns) { return (columns + 4) * rx * (rows + 4) * ry; };
    const long long holes = PrintedCount(filled.run.out, "filled (\\d+) no-data samples");
    EXPECT_GE(holes, least(12, 20) + least(25, 9));
    EXPECT_LE(holes, most(12, 20) + most(25, 9));
    const double side = filled.printed.mapSize + 1;
    const double around = side * side - filled.printed.landWidth * filled.printed.landHeight;
    const long long outside = PrintedCount(filled.run.out, "(\\d+) samples around the land lie outside the survey");
    EXPECT_GE(outside, around + least(7, 23));
    EXPECT_LE(outside, around + most(7, 23));
    EXPECT_EQ(ShoreOf(filled.raw).under, outside);
    EXPECT_EQ(ShoreOf(intact.raw).under, static_cast<long long>(around));

    double sum = 0, largest = 0;
    long long land = 0;
    for (size_t i = 0; i < filled.raw.size(); ++i) {
        if (filled.raw[i] < kWaterLevel * kRawPerUnit || intact.raw[i] < kWaterLevel * kRawPerUnit) continue;
        const double d = filled.printed.HeightToElevation(filled.raw[i] / kRawPerUnit) -
                         intact.printed.HeightToElevation(intact.raw[i] / kRawPerUnit);
        sum += d * d;
        largest = std::max(largest, std::abs(d));
        ++land;
    }
    // Measured: the smooth surface over blocks of up to 25 x 9 cells misses
    // ridges and valleys by up to a hundred metres or so, but they are a
    // small part of the land.
    std::printf("filled land against the intact one: %.2f m RMS, %.2f m at most\n", std::sqrt(sum / land), largest);
    EXPECT_LT(std::sqrt(sum / land), 5.0);
    EXPECT_LT(largest, 200.0);
    EXPECT_GT(largest, 0.0) << "the holes did change the map";
}

TEST(JacksboroLand, SixteenBitPngOfPowerOfTwoSideImports) {
    Scratch out("png");
    const Imported m = ImportInto(out, Land("land256.png"), "land256");
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_NE(m.run.out.find("256 x 256 samples, cells 1 x 1 m\n"), std::string::npos) << m.run.out;
    // Cubic up-sampling to the least map size chosen for a small raster.
    EXPECT_EQ(m.printed.mapSize, 512);
    EXPECT_EQ(m.raw.size(), 513u * 513u);
    // 360 m of relief on 1 m cells is squeezed under the top.
    EXPECT_LT(m.printed.exaggeration, 1.0);
    EXPECT_LE(*std::max_element(m.raw.begin(), m.raw.end()), 65535);
    EXPECT_GT(*std::max_element(m.raw.begin(), m.raw.end()), 60000);
}

TEST(ImportOutputs, AreTheMapItsTextureAndItsSceneAndTheLineToType) {
    Scratch out("outputs");
    const Imported m = ImportInto(out, Land("jacksboro.tif"), "jacksboro");
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_EQ(out.Entries(), 3u) << "no temporary file left";
    for (const char* name : {"jacksboro.raw", "jacksboro-base.tga", "jacksboro.csf"})
        EXPECT_NE(m.run.out.find(std::string("wrote ") + out.Path(name) + "\n"), std::string::npos) << m.run.out;
    EXPECT_NE(m.run.out.find("type in the console: script jacksboro\n"), std::string::npos);

    const std::string tga = ReadText(out.Path("jacksboro-base.tga"));
    ASSERT_EQ(tga.size(), 18u + 512u * 512u * 4u);
    EXPECT_EQ(static_cast<uint8_t>(tga[12]) | static_cast<uint8_t>(tga[13]) << 8, 512);
    EXPECT_EQ(tga[16], 32);
    size_t opaque = 0, coloured = 0;
    for (size_t i = 18; i < tga.size(); i += 4) {
        opaque += static_cast<uint8_t>(tga[i + 3]) == 255;
        coloured += tga[i] != tga[i + 1] || tga[i + 1] != tga[i + 2];
    }
    EXPECT_EQ(opaque, 512u * 512u) << "alpha 1: the viewer shows the texture at every height";
    EXPECT_GT(coloured, 512u * 512u * 9 / 10);

    const std::string script = ReadText(out.Path("jacksboro.csf"));
    EXPECT_NE(script.find("\nterloadmap jacksboro.raw 512 16\ntersetbasemap jacksboro-base.tga\n"), std::string::npos)
        << script;
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(script.c_str() + script.find("camsetposition"), "camsetposition %lf %lf %lf", &x, &y, &z), 3);
    const uint16_t ground = m.raw[static_cast<size_t>(z + 256) * 513 + static_cast<size_t>(x + 256)];
    EXPECT_GT(y, ground / kRawPerUnit) << "the camera starts above the land";
}

TEST(ImportOutputs, ColoursComeFromAGivenRampFile) {
    Scratch out("colors");
    WriteText(out.Path("../red.ramp"), "0 200 0 0\n5000 200 0 0\n");
    // Square land: no sea around it, every texel takes the ramp.
    const Imported m = ImportInto(out, Land("land256.png"), "land256", "--colors '" + out.Path("../red.ramp") + "'");
    std::filesystem::remove(out.Path("../red.ramp"));
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    const std::string tga = ReadText(out.Path("land256-base.tga"));
    for (size_t i = 18; i < tga.size(); i += 4 * 97) {  // blue, green, red, alpha
        ASSERT_EQ(tga[i], 0);
        ASSERT_EQ(tga[i + 1], 0);
        ASSERT_GT(static_cast<uint8_t>(tga[i + 2]), 0);
    }
}

TEST(ImportOutputs, AreNeverReplacedWithoutForceNorDamagedByAFailure) {
    Scratch out("force");
    ASSERT_EQ(ImportInto(out, Land("land256.png"), "land256").run.status, 0);
    const std::string before = ReadText(out.Path("land256.raw"));
    const Outcome again = Import("'" + Land("land256.png") + "' --out '" + out.Path() + "' --exaggeration 0.05", out);
    EXPECT_NE(again.status, 0);
    EXPECT_EQ(again.err, "quadscape-import: " + out.Path("land256.raw") + " exists: give --force to replace it\n");
    const Outcome failing =
        Import("'" + Land("land256.png") + "' --out '" + out.Path() + "' --force --colors /nonexistent.ramp", out);
    EXPECT_NE(failing.status, 0);
    EXPECT_EQ(ReadText(out.Path("land256.raw")), before);
    EXPECT_EQ(out.Entries(), 3u) << "no temporary file left";
    const Outcome forced =
        Import("'" + Land("land256.png") + "' --out '" + out.Path() + "' --force --exaggeration 0.05", out);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(ReadText(out.Path("land256.raw")), before);
}

// The viewer's own map, read back with --raw-side, is written out as it was:
// the same heights, its lake bed under the water plane (4172 is the highest
// raw value under it, 4173 the lowest above), its rows in the same order:
// the file's first row is the map's southern edge.
TEST(ImportOfViewerRaw, WritesBackTheMapItRead) {
    Scratch out("raw");
    constexpr int kSide = 513;
    std::vector<uint16_t> samples;
    std::string bytes;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            // Under the water on the west, dry land on the east.
            const int slope = 4173 + (column - kSide / 2) * 200 + row;
            samples.push_back(static_cast<uint16_t>(std::clamp(slope, 0, 65535)));
            bytes += {static_cast<char>(samples.back() & 0xFF), static_cast<char>(samples.back() >> 8)};
        }
    for (uint16_t shore : {4172, 4173}) ASSERT_GT(std::count(samples.begin(), samples.end(), shore), 0);
    WriteText(out.Path("../viewer.raw"), bytes);
    const Imported m = ImportInto(out, out.Path("../viewer.raw"), "viewer", "--raw-side 513");
    std::filesystem::remove(out.Path("../viewer.raw"));
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_NE(m.run.out.find("(exaggeration 1)"), std::string::npos) << m.run.out;
    EXPECT_NE(m.run.out.find("(the water plane, heights kept as read)"), std::string::npos) << m.run.out;
    EXPECT_EQ(m.run.out.find("clipped"), std::string::npos) << m.run.out;
    ASSERT_EQ(m.raw.size(), samples.size());
    const auto [read, written] = std::mismatch(samples.begin(), samples.end(), m.raw.begin());
    EXPECT_TRUE(read == samples.end()) << "sample " << read - samples.begin() << " was " << *read << ", written "
                                       << *written;
}

TEST(BadInput, GetsOneLineOnStandardErrorAndNothingWritten) {
    Scratch out("bad"), inputs("bad_inputs");
    WriteText(inputs.Path("notes.txt"), "these are not elevations\n");
    WriteText(inputs.Path("empty.tif"), "");
    WriteText(inputs.Path("one.asc"), "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n5\n");
    WriteText(inputs.Path("nothing.asc"),
              "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9\n-9 -9 -9\n-9 -9 -9\n");
    WriteText(inputs.Path("short.raw"), std::string(10, '\1'));
    WriteText(inputs.Path("file"), "");
    GDALAllRegister();
    GDALDatasetH colour =
        GDALCreate(GDALGetDriverByName("GTiff"), inputs.Path("colour.tif").c_str(), 4, 4, 3, GDT_Byte, nullptr);
    ASSERT_NE(colour, nullptr);
    GDALClose(colour);
    GDALDatasetH far =
        GDALCreate(GDALGetDriverByName("GTiff"), inputs.Path("far.tif").c_str(), 4, 4, 3, GDT_Byte, nullptr);
    ASSERT_NE(far, nullptr);
    double elsewhere[6] = {500000, 10, 0, 5000000, 0, -10};
    GDALSetGeoTransform(far, elsewhere);
    GDALClose(far);
    const std::string tif = "'" + Land("jacksboro.tif") + "' ";
    const std::pair<std::string, std::string> cases[] = {
        {"'" + inputs.Path("missing.tif") + "'", "missing.tif: no such file"},
        {"'" + inputs.Path("notes.txt") + "'", "notes.txt is not a raster GDAL can read"},
        {"'" + inputs.Path("empty.tif") + "'", "empty.tif is not a raster GDAL can read"},
        {"'" + inputs.Path("one.asc") + "'", "one.asc is 1 x 1 samples: a map needs at least 2 x 2"},
        {"'" + inputs.Path("nothing.asc") + "'", "nothing.asc holds no elevation: every sample is no-data"},
        {"'" + inputs.Path("colour.tif") + "'",
         "colour.tif has 3 bands (a colour or multi-band image): name the elevation band with --band"},
        {"'" + inputs.Path("colour.tif") + "' --band 4", "colour.tif has 3 band(s): there is no band 4"},
        {"'" + inputs.Path("short.raw") + "' --raw-side 3",
         "short.raw: holds 10 bytes, but a raw heightmap of side 3 holds 18"},
        {tif + "--max-size 4096 --size 8192", "--size 8192 is beyond --max-size 4096"},
        {tif + "--max-size 32768", "--max-size takes a power of two from 2 to 16384"},
        {tif + "--frobnicate", "unknown option --frobnicate"},
        {tif + "--colors /nonexistent.ramp", "the colour ramp /nonexistent.ramp cannot be read"},
        {tif + "--image '" + inputs.Path("colour.tif") + "'", "colour.tif has no georeferencing"},
        {tif + "--image '" + inputs.Path("far.tif") + "'", "far.tif does not overlap"},
    };
    for (const auto& [arguments, reason] : cases) {
        const Outcome run = Import(arguments + " --out '" + out.Path() + "'", out);
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_EQ(run.err.rfind("quadscape-import: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(out.Entries(), 0u) << arguments;
    }
    const Outcome unwritable = Import(tif + "--out '" + inputs.Path("file") + "/sub'", out);
    EXPECT_NE(unwritable.status, 0);
    EXPECT_NE(unwritable.err.find("cannot make the output folder"), std::string::npos) << unwritable.err;

    const Outcome band = Import("'" + inputs.Path("colour.tif") + "' --band 2 --out '" + out.Path() + "'", out);
    EXPECT_EQ(band.status, 0) << "a named band of a colour image is taken: " << band.err;
}

}  // namespace
