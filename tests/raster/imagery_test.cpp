// Imagery: which bands of an image are its colours.
#include "raster/imagery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// A georeferenced 8-bit image of 8² pixels whose bands say the given colours.
std::string WriteBands(const std::string& path, const std::vector<GDALColorInterp>& colours) {
    // Registers the drivers so that GTiff can be found by name.
    GDALAllRegister();
    GDALDatasetH image =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 8, 8, int(colours.size()), GDT_Byte, nullptr);
    EXPECT_NE(image, nullptr) << path;
    // On failure, the path is returned anyway, so OpenImagery reports the error.
    if (image == nullptr) return path;
    // North-up, with 10-unit pixels and the origin at (500000, 5000000).
    double gt[6] = {500000, 10, 0, 5000000, 0, -10};
    GDALSetGeoTransform(image, gt);
    for (size_t b = 0; b < colours.size(); ++b)
        GDALSetRasterColorInterpretation(GDALGetRasterBand(image, int(b) + 1), colours[b]);
    // Closing writes the image and its band colours to the file.
    GDALClose(image);
    return path;
}

// In these cases, named colour bands win, undefined bands fall back to the first three, an
// explicit request overrides both, an alpha band is skipped when choosing colours, and a single
// grey band serves as all three colours.
TEST(ImageryBands, AreTheColoursTheImageNamesElseTheFirstThreeAndOneBandIsGrey) {
    struct Case {
        const char* name;
        std::vector<GDALColorInterp> colours;
        std::vector<int> asked;
        int red, green, blue, alpha;
    };
    const GDALColorInterp grey = GCI_GrayIndex, none = GCI_Undefined, alpha = GCI_AlphaBand;
    const Case cases[] = {
        {"named backwards", {GCI_BlueBand, GCI_GreenBand, GCI_RedBand}, {}, 3, 2, 1, 0},
        {"landsat-like", {grey, none, none, none, none, none}, {}, 1, 2, 3, 0},
        {"asked", {grey, none, none, none, none, none}, {4, 3, 2}, 4, 3, 2, 0},
        {"with alpha", {GCI_RedBand, GCI_GreenBand, GCI_BlueBand, alpha}, {}, 1, 2, 3, 4},
        {"alpha among them", {none, alpha, none, none, none}, {}, 1, 3, 4, 2},
        {"grey", {grey}, {}, 1, 1, 1, 0},
        {"grey with alpha", {grey, alpha}, {}, 1, 1, 1, 2},
    };
    TempDir folder("bands");
    for (const Case& c : cases) {
        Imagery imagery;
        std::string error;
        ASSERT_TRUE(
            OpenImagery(WriteBands(folder.Path(std::string(c.name) + ".tif"), c.colours), c.asked, imagery, error))
            << c.name << ": " << error;
        EXPECT_EQ(std::vector<int>(imagery.bands, imagery.bands + 3), (std::vector<int>{c.red, c.green, c.blue}))
            << c.name;
        EXPECT_EQ(imagery.alphaBand, c.alpha) << c.name;
        // 8-bit bands keep their full range of 0 to 255 as the stretch.
        EXPECT_EQ(imagery.stretch.low, 0) << "8-bit bands are taken as they are";
        EXPECT_EQ(imagery.stretch.high, 255);
    }
}

}  // namespace
