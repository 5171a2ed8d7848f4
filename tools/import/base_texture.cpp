/*
 * Builds the base texture of the land in two ways. PaintBaseTexture resamples the map's elevations
 * to one per texel and flips them north first for GDAL. It then runs gdaldem's color-relief, with
 * a chosen or built-in ramp, and its hillshade, multiplies each colour by the light and writes the
 * rows back south first, painting texels outside the survey in the sea colour. DrapeImagery
 * instead warps an image onto the texture's own north-up grid, reads it in strips of rows and
 * overwrites only texels whose alpha is non-zero. CheckColourFile screens a user's ramp beforehand
 * with the same field rules gdaldem uses.
 */
#include "tools/import/base_texture.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/gdal_grid.h"

namespace {

// A fixed in-memory path for the built-in ramp; PaintBaseTexture creates it just before
// color-relief and unlinks it right after.
constexpr const char* kRampFile = "/vsimem/quadscape_import_ramp.txt";

// Runs one gdaldem mode on the elevations into an in-memory raster.
OwnedDataset DemProcessing(GDALDatasetH dem, const char* mode, const char* colours,
                           std::vector<std::string> arguments) {
    // Every run is written by the MEM driver, so results never touch the disk; the caller's own
    // arguments come first.
    arguments.insert(arguments.end(), {"-of", "MEM"});
    std::vector<char*> argv;
    // argv points into arguments, which this function holds by value, so the pointers stay valid
    // while the options are parsed; the list ends with the null the parser expects.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(argv.data(), nullptr);
    // An empty destination name suits MEM; a null result on failure becomes an empty OwnedDataset,
    // which the callers test.
    OwnedDataset out(GDALDEMProcessing("", dem, mode, colours, options, nullptr));
    GDALDEMProcessingOptionsFree(options);
    return out;
}

// Reads the first bands bands of a side × side raster as bytes; with a pixel spacing of bands and
// a line spacing of bands·side, three bands give RGBRGB… along each row, and one band gives a
// plain row.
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
    // The window starts at pixel 0.5 and spans N pixels, which is map position 0 to N. With N =
    // 4096 and side 4096, each texel centre falls on map position i + 0.5, halfway between two
    // samples, so the bilinear resampling blends them.
    dem = Grid(side, side);
    const double mapSize = map.width - 1;
    return ResampleWindow(map, Window{0.5, 0.5, mapSize, mapSize}, dem, GRIORA_Bilinear);
}

// GDAL's DEM processing takes north as the first row.
void FlipRows(Grid& grid) {
    // Swaps row y with row height − 1 − y for the first half only; with an odd height the middle
    // row stays put, and running it twice restores the grid.
    for (int y = 0; y < grid.height / 2; ++y)
        std::swap_ranges(&grid.At(0, y), &grid.At(0, y) + grid.width, &grid.At(0, grid.height - 1 - y));
}

// The texels whose nearest map sample lies outside the survey (NaN).
std::vector<bool> OutsideTexels(const Grid& map, int side) {
    // Each texel spans step map cells and its centre sits at map position (x + 0.5)·step; adding
    // 0.5 before truncating rounds to the nearest sample. With N = 8192 and side 4096, step is 2
    // and texel 0 reads sample int(1.5) = 1. Rows are taken in the map's order, south first, which
    // is why PaintBaseTexture indexes this with y directly.
    const double step = static_cast<double>(map.width - 1) / side;
    std::vector<bool> outside(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int column = static_cast<int>((x + 0.5) * step + 0.5), row = static_cast<int>((y + 0.5) * step + 0.5);
            outside[static_cast<size_t>(y) * side + x] = std::isnan(map.At(column, row));
        }
    return outside;
}

// Must run after OutsideTexels has recorded where the NaN samples were, since afterwards the grid
// no longer shows them.
void ReplaceNaN(Grid& map, float value) {
    for (float& v : map.values)
        if (std::isnan(v)) v = value;
}

// gdaldem's field separators, and the colour names it knows.
constexpr const char* kSeparators = " ,\t:";
constexpr const char* kColourNames[] = {"white", "black", "red",  "green",  "blue",  "yellow", "magenta", "cyan",
                                        "aqua",  "grey",  "gray", "orange", "brown", "purple", "violet",  "indigo"};

// Splits on runs of separators, so "0 , 255" gives two fields and a blank line gives none.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = line.find_first_not_of(kSeparators);
    while (start != std::string::npos) {
        const size_t end = line.find_first_of(kSeparators, start);
        fields.push_back(line.substr(start, end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(kSeparators, end);
    }
    return fields;
}

// A finite number followed by exactly the suffix.
bool ReadNumber(const std::string& text, const char* suffix, double& value) {
    char* end = nullptr;
    // strtod must consume something and leave exactly the suffix: "40%" with suffix "%" passes and
    // "40m" fails, while "inf" or "nan" parse but are refused as not finite.
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::strcmp(end, suffix) == 0 && std::isfinite(value);
}

bool IsElevation(const std::string& text) {
    double value = 0;
    // EQUAL compares without regard to case, so "NV" counts too.
    return EQUAL(text.c_str(), "nv") || ReadNumber(text, "", value) || ReadNumber(text, "%", value);
}

bool IsChannel(const std::string& text) {
    double value = 0;
    return ReadNumber(text, "", value) && value >= 0 && value <= 255;
}

bool IsColourName(const std::string& text) {
    for (const char* name : kColourNames)
        if (EQUAL(text.c_str(), name)) return true;
    return false;
}

// A line gdaldem takes as one colour of its ramp.
bool IsColourEntry(const std::string& line) {
    const std::vector<std::string> f = Fields(line);
    // Two fields must be an elevation and a colour name; three fields, such as an elevation with
    // only two channels, never count.
    if (f.size() < 2 || !IsElevation(f[0])) return false;
    if (f.size() == 2) return IsColourName(f[1]);
    // Red, green and blue; the texture is opaque, so an alpha and what
    // follows it do not matter.
    return f.size() >= 4 && IsChannel(f[1]) && IsChannel(f[2]) && IsChannel(f[3]);
}

// The texture's grid in the raster's own coordinates, its first row north.
void TextureGeoTransform(const Placement& p, int side, double* gt) {
    // The texture is side texels across the map's N cells, so each texel spans step map cells:
    // with N = 8192 and side 4096, step is 2. The origin moves half a map cell in x, and in y to
    // the far (north) edge at row N + 0.5; the y step is negated so the first texture row is
    // north.
    const double* map = p.geoTransform;  // rows counted from the south
    const double step = static_cast<double>(p.mapSize) / side;
    const double texture[6] = {map[0] + 0.5 * map[1], step * map[1], 0, map[3] + (p.mapSize + 0.5) * map[5], 0,
                               -step * map[5]};
    std::copy(texture, texture + 6, gt);
}

Extent GridExtent(const double* gt, int side) {
    // Bounds of the side × side grid from its geotransform; with gt[5] negative, gt[3] +
    // side·gt[5] is the southern edge and gt[3] the northern one.
    return Extent{gt[0], gt[0] + side * gt[1], gt[3] + side * gt[5], gt[3]};
}

// Rows of the image read at a time: a strip of a 4096 texture is 32 MB.
constexpr int kDrapeRows = 256;

}  // namespace

// A 1024-cell map gives 1024 texels a side; an 8192-cell map is capped at 4096, two cells per
// texel.
int BaseTextureSide(int mapSize) { return std::min(mapSize, 4096); }

bool CheckColourFile(const std::string& path, std::string& error) {
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    // The comma operator stores the message and returns false in one statement, as throughout
    // these files.
    if (file == nullptr) return error = "the colour ramp " + path + " cannot be read", false;
    bool found = false;
    // Reading stops at the first line that qualifies, so a long ramp is scanned only as far as its
    // first colour, and comments or headers before it are skipped.
    while (!found) {
        const char* line = CPLReadLineL(file);
        if (line == nullptr) break;
        found = IsColourEntry(line);
    }
    VSIFCloseL(file);
    if (!found)
        error = "the colour ramp " + path +
                " holds no colour: it needs lines of an elevation (or nv, or a percentage) and red green blue"
                " [alpha] from 0 to 255 or a colour name";
    return found;
}

bool PaintBaseTexture(Grid& map, const VerticalScale& scale, ColourRule rule, const std::string& colorsFile,
                      Image& image, std::string& error) {
    // map.width − 1 is N, the number of cells between the N + 1 samples.
    const int side = BaseTextureSide(map.width - 1);
    // The order matters: outside texels are found before ReplaceNaN overwrites the holes, and the
    // holes are filled before resampling so that no NaN spreads into neighbouring texels.
    const std::vector<bool> outside = OutsideTexels(map, side);
    ReplaceNaN(map, static_cast<float>(scale.ElevationOf(kOutsideHeight)));
    Grid dem;
    if (!TextureElevations(map, side, dem))
        return error = "resampling the texture failed: " + GdalReason("unknown reason"), false;
    // Taken before FlipRows, which only reorders values; RelativeRamp fits its colours to this
    // highest resampled elevation.
    const float highest = *std::max_element(dem.values.begin(), dem.values.end());
    FlipRows(dem);
    GridDataset view(dem);
    // North up, square texels of the map's ground size.
    const double texel = scale.metresAcross * (map.width - 1) / side;
    double transform[6] = {0, texel, 0, 0, 0, -texel};
    GDALSetGeoTransform(view.Handle(), transform);

    std::string ramp = rule == ColourRule::TrueElevation ? HypsometricRamp() : RelativeRamp(scale, highest);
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
    const uint8_t sea[3] = {kSeaColour.r, kSeaColour.g, kSeaColour.b};
    image = Image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // After the flip, relief and light run north first, while outside and image run south
            // first, so image row y reads GDAL's row side − 1 − y: with side 4096, image row 0
            // reads row 4095.
            const size_t i = static_cast<size_t>(side - 1 - y) * side + x;  // back to south first
            // Outside texels still get the hillshade, laid over the sea colour.
            const uint8_t* c = outside[static_cast<size_t>(y) * side + x] ? sea : &colour[3 * i];
            image.At(x, y) =
                Rgba{ShadedChannel(c[0], light[i]), ShadedChannel(c[1], light[i]), ShadedChannel(c[2], light[i]), 255};
        }
    return true;
}

bool DrapeImagery(const Imagery& imagery, const Elevation& elevation, const Placement& placement, Image& image,
                  std::string& error) {
    double landTransform[6];
    // Draping needs real-world coordinates to line the image up with the land, so a file without a
    // geotransform is refused before any work.
    if (GDALGetGeoTransform(elevation.file.get(), landTransform) != CE_None)
        return error = elevation.input + " has no place on Earth (no geotransform): imagery cannot be draped over it",
               false;
    // The image is reprojected into the elevation's reference system, so both share one set of
    // coordinates.
    const std::string wkt = GDALGetProjectionRef(elevation.band.get());
    // The texture already painted fixes the grid size; the drape only overwrites its texels.
    const int side = image.width;
    double gt[6];
    TextureGeoTransform(placement, side, gt);
    ImageFootprint footprint;
    if (!LocateImagery(imagery, wkt, footprint, error)) return false;
    // A cheap rejection before warping: if the image's footprint misses the texture's bounds,
    // there is nothing to drape.
    if (!footprint.extent.Overlaps(GridExtent(gt, side)))
        return error = imagery.input + " does not overlap " + elevation.input + ": it lies elsewhere on Earth", false;
    OwnedDataset view = WarpImagery(imagery, wkt, gt, side, side, "", error);
    if (!view) return false;
    std::vector<uint32_t> texels;
    // Working strip by strip keeps only kDrapeRows rows of texels in memory at once; the last
    // strip is shorter, so side 1000 gives strips of 256, 256, 256 and 232 rows.
    for (int top = 0; top < side; top += kDrapeRows) {
        const int rows = std::min(kDrapeRows, side - top);
        const Window strip{0, static_cast<double>(top), static_cast<double>(side), static_cast<double>(rows)};
        if (!ReadImageTexels(view.get(), strip, side, rows, imagery.stretch, texels, error))
            return error = "reading " + imagery.input + " failed: " + error, false;
        for (int row = 0; row < rows; ++row)
            for (int x = 0; x < side; ++x) {
                // Each texel packs red in the low byte, then green and blue, with alpha in the top
                // byte; a zero alpha marks no imagery and leaves the tint.
                const uint32_t t = texels[static_cast<size_t>(row) * side + x];
                // Texture rows run south first.
                if (t >> 24 != 0)
                    image.At(x, side - 1 - (top + row)) = Rgba{uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), 255};
            }
    }
    return true;
}
