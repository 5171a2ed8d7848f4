// The importer's texture: which way up other programs see it, the colour
// rules (true elevation for georeferenced land, relative otherwise), land
// outside the survey painted as sea, and colour files that hold no colour.
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tools/import/base_texture.h"
#include "tests/import/import_test_support.h"

namespace {

using namespace import_test;

// A projected GeoTIFF (UTM zone 33 north) of side² samples, 100 m cells,
// elevation(column, row) with row 0 the northern edge.
void WriteGeoTiff(const std::string& path, int side, const std::function<float(int, int)>& elevation) {
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), side, side, 1, GDT_Float32, nullptr);
    ASSERT_NE(dataset, nullptr);
    double transform[6] = {500000, 100, 0, 5000000, 0, -100};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(utm, 32633);
    GDALSetSpatialRef(dataset, utm);
    OSRDestroySpatialReference(utm);
    std::vector<float> values;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) values.push_back(elevation(column, row));
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, side, side, values.data(), side, side,
                           GDT_Float32, 0, 0),
              CE_None);
    GDALClose(dataset);
}

// A picture as GDAL reads it: row 0 is the row GDAL puts on top.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> texels;
    const Rgba& At(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

Picture ReadPicture(const std::string& path) {
    Picture picture;
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (dataset == nullptr) return picture;
    picture.width = GDALGetRasterXSize(dataset);
    picture.height = GDALGetRasterYSize(dataset);
    std::vector<uint8_t> bands[3];
    for (int b = 0; b < 3; ++b) {
        bands[b].resize(static_cast<size_t>(picture.width) * picture.height);
        if (GDALRasterIO(GDALGetRasterBand(dataset, b + 1), GF_Read, 0, 0, picture.width, picture.height,
                         bands[b].data(), picture.width, picture.height, GDT_Byte, 0, 0) != CE_None)
            picture.width = picture.height = 0;
    }
    GDALClose(dataset);
    for (size_t i = 0; i < bands[0].size(); ++i) picture.texels.push_back(Rgba{bands[0][i], bands[1][i], bands[2][i]});
    return picture;
}

// Snow under the hillshade: bright and without a hue.
bool IsSnow(const Rgba& t) {
    const int low = std::min({t.r, t.g, t.b}), high = std::max({t.r, t.g, t.b});
    return low >= 190 && high - low <= 24;
}

double SnowShare(const Picture& picture) {
    const auto snow = std::count_if(picture.texels.begin(), picture.texels.end(), IsSnow);
    return static_cast<double>(snow) / std::max<size_t>(1, picture.texels.size());
}

// Land rising to the north, coloured blue low and red high: a program that
// honours the file's origin shows red on top.
TEST(BaseTextureFile, ShowsNorthOnTopInOtherPrograms) {
    Scratch out("north");
    WriteGeoTiff(out.Path("../rising.tif"), 64, [](int, int row) { return static_cast<float>(100 + (63 - row) * 10); });
    WriteText(out.Path("../blue-red.ramp"), "100 0 0 255\n730 255 0 0\n");
    const Outcome run = Import("'" + out.Path("../rising.tif") + "' --colors '" + out.Path("../blue-red.ramp") +
                                   "' --size 64 --out '" + out.Path() + "'",
                               out);
    std::filesystem::remove(out.Path("../rising.tif"));
    std::filesystem::remove(out.Path("../blue-red.ramp"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tga = ReadText(out.Path("rising-base.tga"));
    ASSERT_GT(tga.size(), 18u);
    EXPECT_EQ(tga[17] & 0x20, 0x20) << "top-left origin";

    const Picture picture = ReadPicture(out.Path("rising-base.tga"));
    ASSERT_EQ(picture.height, 64);
    for (int x = 0; x < picture.width; x += 9) {
        EXPECT_GT(picture.At(x, 0).r, picture.At(x, 0).b) << "north, on top, is high: red";
        EXPECT_GT(picture.At(x, 63).b, picture.At(x, 63).r) << "south, at the bottom, is low: blue";
    }
}

// The same hills in metres get no snow when georeferenced (true elevation),
// but their top is white in an image without a place (relative ramp); land
// that rises to 5000 m is white at its summit and not at its foot.
TEST(BaseTextureColours, PutSnowOnlyWhereTheLandIsHighUnlessHeightsHaveNoUnit) {
    Scratch out("snow");
    WriteGeoTiff(out.Path("../peak.tif"), 65, [](int column, int row) {
        const double distance = std::hypot(column - 32, row - 32) / 32;
        return static_cast<float>(5000 - 4500 * std::min(1.0, distance));
    });
    struct Case {
        std::string input, name;
        bool snow;
    };
    const Case cases[] = {
        {Land("jacksboro.tif"), "jacksboro", false},
        {Land("land256.png"), "land256", true},
        {out.Path("../peak.tif"), "peak", true},
    };
    for (const Case& c : cases) {
        const Outcome run = Import("'" + c.input + "' --out '" + out.Path() + "'", out);
        ASSERT_EQ(run.status, 0) << run.err;
        const Picture picture = ReadPicture(out.Path(c.name + "-base.tga"));
        ASSERT_GT(picture.width, 0) << c.name;
        std::printf("%s: %.2f%% snow\n", c.name.c_str(), 100 * SnowShare(picture));
        if (c.snow)
            EXPECT_GT(SnowShare(picture), 0.001) << c.name;
        else
            EXPECT_EQ(SnowShare(picture), 0.0) << c.name;
    }
    // Around the summit (above 4300 m) most texels are snow, the rest in the
    // hillshade's shadow; below 1400 m none are.
    const Picture peak = ReadPicture(out.Path("peak-base.tga"));
    long long summit = 0, summitSnow = 0, foot = 0, footSnow = 0;
    for (int y = 0; y < peak.height; ++y)
        for (int x = 0; x < peak.width; ++x) {
            const double distance =
                std::hypot(x + 0.5 - peak.width / 2.0, y + 0.5 - peak.height / 2.0) / (peak.width / 2.0);
            const bool snow = IsSnow(peak.At(x, y));
            if (distance < 0.15) summit += 1, summitSnow += snow;
            if (distance > 0.8) foot += 1, footSnow += snow;
        }
    EXPECT_GT(summitSnow, summit / 2);
    EXPECT_EQ(footSnow, 0) << "of " << foot;
    std::filesystem::remove(out.Path("../peak.tif"));
}

// Half the map outside the survey: it is painted as the sea, the land as land.
TEST(BaseTextureColours, PaintLandOutsideTheSurveyAsSea) {
    Grid map(33, 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) map.At(x, y) = x < 16 ? std::numeric_limits<float>::quiet_NaN() : 200.0f;
    const VerticalScale scale = ChooseVerticalScale(ImportOptions{}, 30, 32, FiniteRange(map));
    for (ColourRule rule : {ColourRule::TrueElevation, ColourRule::Relative}) {
        Grid painted = map;
        Image image;
        std::string error;
        ASSERT_TRUE(PaintBaseTexture(painted, scale, rule, "", image, error)) << error;
        ASSERT_EQ(image.width, 32);
        for (int y = 0; y < 32; y += 5) {
            const Rgba& sea = image.At(4, y);
            const Rgba& land = image.At(28, y);
            EXPECT_GT(sea.b, sea.r + 20) << "outside, row " << y;
            EXPECT_GE(sea.b, sea.g) << "outside, row " << y;
            EXPECT_GT(land.g, land.b) << "land, row " << y;
        }
        EXPECT_FLOAT_EQ(painted.At(0, 0), static_cast<float>(scale.ElevationOf(kOutsideHeight)));
    }
}

TEST(ColourFile, IsTakenWhenItHoldsAColourAndRefusedOtherwise) {
    Scratch files("ramps");
    const std::pair<std::string, bool> cases[] = {
        {"0 0 0 255\n", true},
        {"nv 1 2 3\n", true},
        {"50% white\n", true},
        {"# a comment\n100,10,20,30,255\n", true},
        {"-5:1:2:3\n", true},
        {"0 10 20 30 label\n", true},
        {"garbage\n0 10 20 30\n", true},
        {"", false},
        {"hello world\n", false},
        {"# only a comment\n", false},
        {"0 10 20\n", false},
        {"0 300 0 0\n", false},
        {"0 pink\n", false},
        {"high 1 2 3\n", false},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
    };
    for (const auto& [text, taken] : cases) {
        WriteText(files.Path("ramp.txt"), text);
        std::string error;
        EXPECT_EQ(CheckColourFile(files.Path("ramp.txt"), error), taken) << text;
        if (!taken) {
            EXPECT_NE(error.find("ramp.txt holds no colour"), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_FALSE(CheckColourFile(files.Path("missing.txt"), error));
    EXPECT_EQ(error, "the colour ramp " + files.Path("missing.txt") + " cannot be read");
}

}  // namespace
