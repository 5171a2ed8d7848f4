#include "tools/import/base_texture.h"

#include <cpl_vsi.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "formats/scene.h"
#include "tools/import/gdal_grid.h"

namespace {

constexpr const char* kRampFile = "/vsimem/quadscape_import_ramp.txt";

// Runs one gdaldem mode on the elevations into an in-memory raster.
OwnedDataset DemProcessing(GDALDatasetH dem, const char* mode, const char* colours,
                           std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"-of", "MEM"});
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(argv.data(), nullptr);
    OwnedDataset out(GDALDEMProcessing("", dem, mode, colours, options, nullptr));
    GDALDEMProcessingOptionsFree(options);
    return out;
}

bool ReadBands(GDALDatasetH dataset, int bands, int side, std::vector<uint8_t>& texels) {
    texels.resize(static_cast<size_t>(bands) * side * side);
    std::vector<int> bandList(bands);
    for (int b = 0; b < bands; ++b) bandList[b] = b + 1;
    // Interleaved: band b of texel i at bands * i + b.
    return GDALDatasetRasterIO(dataset, GF_Read, 0, 0, side, side, texels.data(), side, side, GDT_Byte, bands,
                               bandList.data(), bands, bands * side, 1) == CE_None;
}

// The texture's elevations: one per texel centre. Texel i covers map
// positions i·N/T to (i + 1)·N/T, and map position x is at pixel x + 0.5.
// Texel rows follow the map's rows, south first.
bool TextureElevations(Grid& map, int side, Grid& dem) {
    dem = Grid(side, side);
    const double mapSize = map.width - 1;
    return ResampleWindow(map, Window{0.5, 0.5, mapSize, mapSize}, dem, GRIORA_Bilinear);
}

// GDAL's DEM processing takes north as the first row.
void FlipRows(Grid& grid) {
    for (int y = 0; y < grid.height / 2; ++y)
        std::swap_ranges(&grid.At(0, y), &grid.At(0, y) + grid.width, &grid.At(0, grid.height - 1 - y));
}

uint8_t Shaded(uint8_t colour, uint8_t shade) {
    // A flat ground (shade about 180 of 255 under a light 45 degrees up)
    // keeps most of its colour; slopes facing the light brighten.
    const int value = colour * (64 + shade * 220 / 255) / 255;
    return static_cast<uint8_t>(std::min(value, 255));
}

}  // namespace

int BaseTextureSide(int mapSize) { return std::min(mapSize, 4096); }

std::string DefaultColourRamp(const VerticalScale& scale, double highest) {
    const double water = scale.ElevationOf(kWaterLevel);
    const double land = std::max(highest - water, scale.metresUp);
    struct Stop {
        double elevation;
        int r, g, b;
    };
    const Stop stops[] = {
        {water - land, 92, 86, 68},           {water, 190, 174, 128},
        {water + 0.02 * land, 196, 182, 136}, {water + 0.06 * land, 104, 138, 62},
        {water + 0.35 * land, 76, 110, 48},   {water + 0.55 * land, 122, 112, 98},
        {water + 0.8 * land, 150, 144, 138},  {water + 0.92 * land, 242, 244, 248},
    };
    std::string ramp;
    char line[96];
    for (const Stop& s : stops) {
        std::snprintf(line, sizeof line, "%.6f %d %d %d\n", s.elevation, s.r, s.g, s.b);
        ramp += line;
    }
    return ramp;
}

bool PaintBaseTexture(Grid& map, const VerticalScale& scale, const std::string& colorsFile, Image& image,
                      std::string& error) {
    VSIStatBufL stat;
    if (!colorsFile.empty() && VSIStatL(colorsFile.c_str(), &stat) != 0)
        return error = "the colour ramp " + colorsFile + " cannot be read", false;
    const int side = BaseTextureSide(map.width - 1);
    Grid dem;
    if (!TextureElevations(map, side, dem))
        return error = "resampling the texture failed: " + GdalReason("unknown reason"), false;
    float highest = *std::max_element(dem.values.begin(), dem.values.end());
    FlipRows(dem);
    GridDataset view(dem);
    // North up, square texels of the map's ground size.
    const double texel = scale.metresAcross * (map.width - 1) / side;
    double transform[6] = {0, texel, 0, 0, 0, -texel};
    GDALSetGeoTransform(view.Handle(), transform);

    std::string ramp = DefaultColourRamp(scale, highest);
    if (colorsFile.empty())
        VSIFCloseL(VSIFileFromMemBuffer(kRampFile, reinterpret_cast<GByte*>(ramp.data()), ramp.size(), FALSE));
    const std::string colours = colorsFile.empty() ? kRampFile : colorsFile;
    OwnedDataset relief = DemProcessing(view.Handle(), "color-relief", colours.c_str(), {});
    if (colorsFile.empty()) VSIUnlink(kRampFile);
    if (!relief) return error = "the colour ramp " + colours + " failed: " + GdalReason("unknown reason"), false;
    OwnedDataset shade = DemProcessing(view.Handle(), "hillshade", nullptr,
                                       {"-z", std::to_string(scale.exaggeration), "-compute_edges"});
    if (!shade) return error = "the hillshade failed: " + GdalReason("unknown reason"), false;

    std::vector<uint8_t> colour, light;
    if (!ReadBands(relief.get(), 3, side, colour) || !ReadBands(shade.get(), 1, side, light))
        return error = "reading the texture back failed: " + GdalReason("unknown reason"), false;
    image = Image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const size_t i = static_cast<size_t>(side - 1 - y) * side + x;  // back to south first
            image.At(x, y) = Rgba{Shaded(colour[3 * i], light[i]), Shaded(colour[3 * i + 1], light[i]),
                                  Shaded(colour[3 * i + 2], light[i]), 255};
        }
    return true;
}
