// What the importer reads of a raster: the same ground whatever the layout
// of its rows and columns, the band's scale and offset, only what can lie
// on Earth, only files that end, and rasters far larger than memory when
// they carry overviews.
#include <gdal.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "formats/heightmap_raw.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

// Metres per degree of latitude on a sphere of the Earth's mean radius.
const double kMetresPerDegree = 6371008.8 * M_PI / 180;

// Ground coordinates (metres east and north) of a raster's own coordinates.
using ToGround = std::function<void(double x, double y, double& east, double& north)>;

// Writes a one-band Float32 GeoTIFF whose pixel centres take value(east,
// north) of the ground they lie on.
void WriteRaster(const std::string& path, int width, int height, const std::vector<double>& geoTransform,
                 bool geographic, const ToGround& toGround, const std::function<double(double, double)>& value) {
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1, GDT_Float32, nullptr);
    ASSERT_NE(dataset, nullptr);
    GDALSetGeoTransform(dataset, const_cast<double*>(geoTransform.data()));
    if (geographic) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRSetWellKnownGeogCS(srs, "WGS84");
        GDALSetSpatialRef(dataset, srs);
        OSRDestroySpatialReference(srs);
    }
    std::vector<float> values(static_cast<size_t>(width) * height);
    const double* gt = geoTransform.data();
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const double x = gt[0] + gt[1] * (column + 0.5) + gt[2] * (row + 0.5);
            const double y = gt[3] + gt[4] * (column + 0.5) + gt[5] * (row + 0.5);
            double east, north;
            toGround(x, y, east, north);
            values[static_cast<size_t>(row) * width + column] = static_cast<float>(value(east, north));
        }
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, width, height, values.data(), width, height,
                           GDT_Float32, 0, 0),
              CE_None);
    GDALClose(dataset);
}

// The ground of the layout test: a square of kSide metres, a base at 100 m
// and a letter F raised 200 m on it, its edges falling smoothly over 100 m
// so that resampling it in any direction costs little. The F is neither
// symmetric nor turned into itself by any rotation.
constexpr double kSide = 1280;

double SmoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * t * (t * (6 * t - 15) + 10);
}

// 1 inside the box, 0 beyond 50 m outside it.
double Bar(double east, double north, double west, double eastEdge, double south, double northEdge) {
    const auto inside = [](double distanceOut) { return SmoothStep(0.5 - distanceOut / 100); };
    return inside(west - east) * inside(east - eastEdge) * inside(south - north) * inside(north - northEdge);
}

double LetterF(double east, double north) {
    const double stem = Bar(east, north, 500, 580, 400, 880);
    const double top = Bar(east, north, 500, 800, 800, 880);
    const double middle = Bar(east, north, 500, 730, 600, 670);
    return 100 + 200 * std::max({stem, top, middle});
}

struct Layout {
    const char* name;
    int width, height;
    std::vector<double> geoTransform;
    bool geographic;
};

// Every layout's footprint has the ground square as its box, so every map
// covers the same ground with the same samples. A cell is 10 m, but for the
// turned square, whose side is kSide / (cos 30° + sin 30°).
std::vector<Layout> Layouts() {
    const double c = 10, n = kSide / c;
    const double turn = M_PI / 6, turnedSide = kSide / (std::cos(turn) + std::sin(turn)), tc = turnedSide / n;
    // 45 degrees north, 10 east: degrees whose cells are 10 m on the ground
    // at the raster's centre latitude.
    const double lat0 = 45, centre = (lat0 + kSide / 2 / kMetresPerDegree) * M_PI / 180;
    const double dLat = c / kMetresPerDegree, dLon = c / (kMetresPerDegree * std::cos(centre));
    return {
        {"north-up", 128, 128, {0, c, 0, kSide, 0, -c}, false},
        {"south-up", 128, 128, {0, c, 0, 0, 0, c}, false},
        {"east-west-mirrored", 128, 128, {kSide, -c, 0, kSide, 0, -c}, false},
        // Columns run north, rows east.
        {"turned-90", 128, 128, {0, 0, c, 0, c, 0}, false},
        // Columns run 30 degrees north of east, rows 30 degrees east of south.
        {"turned-30",
         128,
         128,
         {0, tc * std::cos(turn), tc * std::sin(turn), kSide - turnedSide * std::sin(turn), tc * std::sin(turn),
          -tc * std::cos(turn)},
         false},
        {"geographic", 128, 128, {10, dLon, 0, lat0 + kSide / kMetresPerDegree, 0, -dLat}, true},
    };
}

ToGround GroundOf(const Layout& layout) {
    if (!layout.geographic) return [](double x, double y, double& east, double& north) { east = x, north = y; };
    const double lon0 = layout.geoTransform[0], lat0 = layout.geoTransform[3] - kSide / kMetresPerDegree;
    const double centre = (lat0 + kSide / 2 / kMetresPerDegree) * M_PI / 180;
    return [=](double x, double y, double& east, double& north) {
        east = (x - lon0) * kMetresPerDegree * std::cos(centre);
        north = (y - lat0) * kMetresPerDegree;
    };
}

// Colour bytes of the texture (BGR of BGRA after the 18-byte header)
// within a disc around its centre, where every layout has land; mirrored
// east to west when asked.
std::vector<int> CentralTexels(const std::string& tga, int side, double radius, bool mirrored = false) {
    std::vector<int> texels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) >= radius) continue;
            const int column = mirrored ? side - 1 - x : x;
            for (int b = 0; b < 3; ++b) texels.push_back(static_cast<uint8_t>(tga[18 + 4 * (y * side + column) + b]));
        }
    return texels;
}

double MeanDifference(const std::vector<int>& a, const std::vector<int>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

// Each layout is imported onto a 128 map; its samples, read back through
// the printed scale, must be the F at their ground points within
// resampling error, and its texture the north-up one's. Compared within
// 430 m of the centre: the turned square's corners leave the rest of the
// box outside the survey (it holds a disc of 468 m).
TEST(RasterLayout, EveryLayoutOfTheSameGroundGivesTheSameMapAndTexture) {
    Scratch scratch("layouts");
    std::vector<int> northUpTexels;
    double mirrorDifference = 0;
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const std::string input = scratch.Path(std::string(layout.name) + ".tif");
        WriteRaster(input, layout.width, layout.height, layout.geoTransform, layout.geographic, GroundOf(layout),
                    LetterF);
        Scratch out(layout.name);
        const Outcome run = Import("'" + input + "' --size 128 --out '" + out.Path() + "'", out);
        ASSERT_EQ(run.status, 0) << run.err;
        const Printed printed = ParseReport(run.out);
        ASSERT_EQ(printed.landWidth, 129) << run.out;
        ASSERT_EQ(printed.landHeight, 129);
        const std::vector<uint16_t> raw = ReadRaw(out.Path(std::string(layout.name) + ".raw"));
        ASSERT_EQ(raw.size(), 129u * 129u);
        double largest = 0, sum = 0;
        int compared = 0;
        for (int row = 0; row < 129; ++row)
            for (int column = 0; column < 129; ++column) {
                // Row 0 is the southern edge; a sample is at the centre of its cell.
                const double east = (column + 0.5) * kSide / 129, north = (row + 0.5) * kSide / 129;
                if (std::hypot(east - kSide / 2, north - kSide / 2) > 430) continue;
                const double metres = printed.HeightToElevation(raw[row * 129 + column] / kRawPerUnit);
                const double miss = std::abs(metres - LetterF(east, north));
                largest = std::max(largest, miss);
                sum += miss * miss;
                ++compared;
            }
        std::printf("%s: %.2f m RMS, %.2f m at most from the ground\n", layout.name, std::sqrt(sum / compared),
                    largest);
        // A map mirrored or turned puts the F's 200 m where the base is.
        EXPECT_LT(std::sqrt(sum / compared), 2.0);
        EXPECT_LT(largest, 10.0);

        const std::string tga = ReadText(out.Path(std::string(layout.name) + "-base.tga"));
        ASSERT_EQ(tga.size(), 18u + 128u * 128u * 4u);
        const std::vector<int> texels = CentralTexels(tga, 128, 43);
        if (northUpTexels.empty()) {
            northUpTexels = texels;
            mirrorDifference = MeanDifference(texels, CentralTexels(tga, 128, 43, true));
        }
        const double difference = MeanDifference(texels, northUpTexels);
        std::printf("%s: texture %.2f levels from the north-up one on average (its mirror image: %.2f)\n", layout.name,
                    difference, mirrorDifference);
        EXPECT_LT(difference, mirrorDifference / 10);
    }
}

// An Int16 model stored in decimetres (scale 0.1), one in half-metres above
// -20 m (scale 0.5, offset -20) and one in metres: all come out in metres,
// on a 513 x 513 raster that maps sample for sample onto a 512 map.
TEST(BandScale, ElevationsComeOutInMetres) {
    struct Case {
        const char* name;
        double scale, offset;
    };
    const Case cases[] = {{"decimetres", 0.1, 0}, {"half-metres", 0.5, -20}, {"metres", 1, 0}};
    const auto metres = [](int column, int row) { return 100 + 0.5 * column + 0.25 * (512 - row); };
    Scratch scratch("scaled");
    GDALAllRegister();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch.Path(std::string(c.name) + ".tif");
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), input.c_str(), 513, 513, 1, GDT_Int16, nullptr);
        ASSERT_NE(dataset, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        std::vector<int16_t> stored(513 * 513);
        for (int row = 0; row < 513; ++row)
            for (int column = 0; column < 513; ++column)
                stored[row * 513 + column] =
                    static_cast<int16_t>(std::lround((metres(column, row) - c.offset) / c.scale));
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 513, 513, stored.data(), 513, 513, GDT_Int16, 0, 0), CE_None);
        GDALSetRasterScale(band, c.scale);
        GDALSetRasterOffset(band, c.offset);
        GDALClose(dataset);
        Scratch out(c.name);
        const Outcome run = Import("'" + input + "' --size 512 --out '" + out.Path() + "'", out);
        ASSERT_EQ(run.status, 0) << run.err;
        const Printed printed = ParseReport(run.out);
        const std::vector<uint16_t> raw = ReadRaw(out.Path(std::string(c.name) + ".raw"));
        ASSERT_EQ(raw.size(), 513u * 513u);
        // Storage rounds to half a unit of the scale, the map to a raw unit.
        const double tolerance = c.scale / 2 + printed.up / kRawPerUnit + 1e-3;
        double largest = 0;
        for (int row = 0; row < 513; ++row)
            for (int column = 0; column < 513; ++column) {
                const double back = printed.HeightToElevation(raw[(512 - row) * 513 + column] / kRawPerUnit);
                largest = std::max(largest, std::abs(back - metres(column, row)));
            }
        EXPECT_LT(largest, tolerance);
    }
}

// Degrees that cannot lie on Earth are refused with one line and nothing
// written; the whole globe, in either range of longitudes, is taken.
TEST(GeographicRaster, MustLieOnEarth) {
    struct Case {
        const char* name;
        std::vector<double> geoTransform;  // 100 x 100 samples
        bool taken;
    };
    const Case cases[] = {
        {"past-the-pole", {0, 0.1, 0, 95, 0, -0.1}, false},
        {"round-the-world-and-more", {-200, 4, 0, 10, 0, -0.1}, false},
        {"beyond-360-east", {300, 0.8, 0, 10, 0, -0.1}, false},
        {"globe", {-180, 3.6, 0, 90, 0, -1.8}, true},
        {"globe-east-of-greenwich", {0, 3.6, 0, 90, 0, -1.8}, true},
    };
    Scratch scratch("earth");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch.Path(std::string(c.name) + ".tif");
        WriteRaster(
            input, 100, 100, c.geoTransform, true, [](double x, double y, double& e, double& n) { e = x, n = y; },
            [](double east, double north) { return 200 + east + north; });
        Scratch out(c.name);
        const Outcome run = Import("'" + input + "' --out '" + out.Path() + "'", out);
        if (c.taken) {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.rfind("quadscape-import: " + input + " has a geotransform that cannot lie on Earth: ", 0), 0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(out.Entries(), 0u);
    }
}

// A pipe or a device would never end (or never start): refused at once,
// whether read as a raster or as the viewer's raw map. The run is bounded
// so that a regression fails instead of hanging the suite.
TEST(InputFile, PipesAndDevicesAreRefused) {
    Scratch scratch("pipes");
    const std::string fifo = scratch.Path("land.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string cases[] = {"'" + fifo + "'", "/dev/zero", "'" + fifo + "' --raw-side 3",
                                 "/dev/zero --raw-side 513"};
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        Scratch out("pipe_out");
        int status = -1;
        const std::string errFile = out.Path() + ".err";
        tools_test::RunCommand("timeout 60 " + std::string(QS_IMPORTER) + " " + arguments + " --out '" + out.Path() +
                                   "' 2>'" + errFile + "'",
                               &status);
        const std::string err = ReadText(errFile);
        fs::remove(errFile);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "124 is the time limit";
        EXPECT_NE(err.find("is no regular file"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(out.Entries(), 0u);
    }
}

// A raster of 40000 x 40000 samples (1.6 billion, 3.2 GB as stored, 6.4 GB
// as floats) whose full resolution is all no-data and whose one overview,
// 625 x 625, holds a ramp from 100 m in the west to 500 m in the east: a
// 512 map is made from the overview alone, and follows the ramp.
TEST(InputFile, AHugeRasterIsReadThroughItsOverview) {
    Scratch scratch("huge");
    const std::string small = scratch.Path("overview.tif");
    WriteRaster(
        small, 625, 625, {0, 64, 0, 40000, 0, -64}, false,
        [](double x, double y, double& e, double& n) { e = x, n = y; },
        [](double east, double) { return 100 + east / 100; });
    WriteText(scratch.Path("huge.vrt"),
              "<VRTDataset rasterXSize=\"40000\" rasterYSize=\"40000\">"
              "<GeoTransform>0, 1, 0, 40000, 0, -1</GeoTransform>"
              "<VRTRasterBand dataType=\"Int16\" band=\"1\"><NoDataValue>-32768</NoDataValue>"
              "<Overview><SourceFilename relativeToVRT=\"1\">overview.tif</SourceFilename><SourceBand>1</SourceBand>"
              "</Overview></VRTRasterBand></VRTDataset>");
    Scratch out("huge_out");
    const Outcome run = Import("'" + scratch.Path("huge.vrt") + "' --size 512 --out '" + out.Path() + "'", out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("huge.vrt: 40000 x 40000 samples"), std::string::npos) << run.out;
    const Printed printed = ParseReport(run.out);
    const std::vector<uint16_t> raw = ReadRaw(out.Path("huge.raw"));
    ASSERT_EQ(raw.size(), 513u * 513u);
    double largest = 0;
    for (int row = 0; row < 513; ++row)
        for (int column = 2; column < 511; ++column) {
            const double east = (column + 0.5) * 40000 / 513;
            const double back = printed.HeightToElevation(raw[row * 513 + column] / kRawPerUnit);
            largest = std::max(largest, std::abs(back - (100 + east / 100)));
        }
    EXPECT_LT(largest, 0.5) << "cubic resampling keeps a ramp";
}

}  // namespace
