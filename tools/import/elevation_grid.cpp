// Contents: reading a raster band or a headerless raw file into a grid of
// metres; the ground size of its cells; filling its holes.
#include "tools/import/elevation_grid.h"

#include <cpl_vsi.h>
#include <gdal_alg.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "formats/heightmap_raw.h"
#include "tools/import/gdal_grid.h"

namespace {

// Four bytes each: a 32768 x 32768 raster takes 4 GB.
constexpr int64_t kMostSamples = int64_t(1) << 30;
// NaN marks a hole everywhere in this file, so holes are tested with std::isnan, never with ==.
constexpr float kHole = std::numeric_limits<float>::quiet_NaN();
// Metres per degree of latitude on a sphere of the Earth's mean radius.
constexpr double kMetresPerDegree = 6371008.8 * 3.14159265358979323846 / 180.0;

// Checked first, so a missing file gets its own message instead of a GDAL driver error.
bool Exists(const std::string& path) {
    VSIStatBufL stat;
    return VSIStatL(path.c_str(), &stat) == 0;
}

bool ReadAllBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    if (file == nullptr) return false;
    // The size comes from seeking to the end and asking for the position; a short read leaves ok
    // false.
    bool ok = VSIFSeekL(file, 0, SEEK_END) == 0;
    const vsi_l_offset size = VSIFTellL(file);
    ok = ok && VSIFSeekL(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = VSIFReadL(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    VSIFCloseL(file);
    return ok;
}

// Band 0 stands for no band given. It is accepted only when the raster has a single band and that
// band is not a palette; a named band past the count is refused, while a palette band named
// explicitly is taken as its indices.
bool PickBand(GDALDatasetH dataset, const ImportOptions& options, GDALRasterBandH& band, std::string& error) {
    const int bands = GDALGetRasterCount(dataset);
    if (bands == 0) return error = options.input + " holds no raster", false;
    if (options.band > bands)
        return error = options.input + " has " + std::to_string(bands) + " band(s): there is no band " +
                       std::to_string(options.band),
               false;
    if (options.band == 0 && bands > 1)
        return error = options.input + " has " + std::to_string(bands) +
                       " bands (a colour or multi-band image): name the elevation band with --band",
               false;
    band = GDALGetRasterBand(dataset, options.band == 0 ? 1 : options.band);
    if (options.band == 0 && GDALGetRasterColorInterpretation(band) == GCI_PaletteIndex)
        return error = options.input + " is a colour image (a palette): name the band with --band to use its indices",
               false;
    return true;
}

// Samples equal to the band's no-data value, and every NaN or infinity,
// become holes.
void MarkHoles(GDALRasterBandH band, Grid& grid) {
    int hasNoData = 0;
    // The no-data value is narrowed to float because the grid was read as floats, so a sample
    // equal to it in the file also compares equal here.
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    const float noDataValue = static_cast<float>(noData);
    for (float& v : grid.values)
        if (!std::isfinite(v) || (hasNoData && v == noDataValue)) v = kHole;
}

// Ground size of a cell in metres, from the geotransform and the reference
// system: degrees are converted at the raster's centre latitude; without a
// geotransform a cell is one metre.
bool CellSize(GDALDatasetH dataset, const ImportOptions& options, Elevation& elevation, std::string& error) {
    double gt[6];
    if (GDALGetGeoTransform(dataset, gt) != CE_None) return true;
    // hypot folds in the rotation terms, so a rotated grid still gets its true cell spacing.
    double across = std::hypot(gt[1], gt[4]), down = std::hypot(gt[2], gt[5]);
    OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset);
    if (srs != nullptr && OSRIsGeographic(srs)) {
        // The latitude at the raster's centre pixel, from the geotransform's y row. Worked:
        // 1/1200-degree cells at latitude 60 give down ≈ 111195 / 1200 ≈ 92.7 m and across half
        // that, about 46.3 m.
        const double centreLatitude = gt[3] + gt[4] * elevation.grid.width / 2 + gt[5] * elevation.grid.height / 2;
        across *= kMetresPerDegree * std::cos(centreLatitude * 3.14159265358979323846 / 180.0);
        down *= kMetresPerDegree;
        elevation.geographic = true;
    } else if (srs != nullptr && OSRIsProjected(srs)) {
        // Projected units are scaled to metres by the linear unit, e.g. 0.3048 for feet; a raster
        // with no reference system, or another kind, keeps its raw units as metres.
        const double metresPerUnit = OSRGetLinearUnits(srs, nullptr);
        across *= metresPerUnit;
        down *= metresPerUnit;
    }
    // The test is negated so that NaN, which fails every comparison, is rejected as well.
    if (!(across > 0 && down > 0 && std::isfinite(across) && std::isfinite(down)))
        return error = options.input + " has a geotransform without a usable cell size", false;
    elevation.cellWidth = across;
    elevation.cellHeight = down;
    return true;
}

// GDAL's fill interpolates each hole from the nearest valid samples in
// four directions; its cost grows with the search distance, so it searches
// near, and holes farther from any sample are filled from a coarser copy.
constexpr double kFillReach = 48;

bool FillNearHoles(Grid& grid) {
    std::vector<uint8_t> valid(grid.values.size());
    // GDAL's fill takes a mask band in which non-zero marks a valid sample: 255 for valid, 0 for
    // each NaN hole.
    for (size_t i = 0; i < grid.values.size(); ++i) valid[i] = std::isnan(grid.values[i]) ? 0 : 255;
    GridDataset data(grid);
    OwnedDataset mask(GDALCreate(GDALGetDriverByName("MEM"), "", grid.width, grid.height, 1, GDT_Byte, nullptr));
    if (data.Handle() == nullptr || !mask) return false;
    GDALRasterBandH maskBand = GDALGetRasterBand(mask.get(), 1);
    return GDALRasterIO(maskBand, GF_Write, 0, 0, grid.width, grid.height, valid.data(), grid.width, grid.height,
                        GDT_Byte, 0, 0) == CE_None &&
           GDALFillNodata(data.Band(), maskBand, kFillReach, 0, 0, nullptr, nullptr, nullptr) == CE_None;
}

// Half the size, each sample the mean of the valid ones among the (up to)
// four it covers, NaN where there are none.
Grid HalveValid(const Grid& grid) {
    // Odd sizes round up: a 5-wide grid halves to 3, whose last column covers one source column.
    Grid half((grid.width + 1) / 2, (grid.height + 1) / 2);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            double sum = 0;
            int count = 0;
            for (int j = 2 * y; j < std::min(2 * y + 2, grid.height); ++j)
                for (int i = 2 * x; i < std::min(2 * x + 2, grid.width); ++i)
                    if (!std::isnan(grid.At(i, j))) sum += grid.At(i, j), ++count;
            // A coarse sample with no valid source becomes a hole again, to be filled at the next
            // coarser level.
            half.At(x, y) = count > 0 ? static_cast<float>(sum / count) : kHole;
        }
    return half;
}

float Bilinear(const Grid& grid, double x, double y) {
    x = std::clamp(x, 0.0, grid.width - 1.0);
    y = std::clamp(y, 0.0, grid.height - 1.0);
    // x0 stops at width − 2 so that x1 = x0 + 1 stays inside; at x = width − 1 this gives fx = 1,
    // which is exactly the last column. A grid one sample wide uses x0 = x1 = 0.
    const int x0 = std::min(static_cast<int>(x), std::max(0, grid.width - 2));
    const int y0 = std::min(static_cast<int>(y), std::max(0, grid.height - 2));
    const int x1 = std::min(x0 + 1, grid.width - 1), y1 = std::min(y0 + 1, grid.height - 1);
    const double fx = x - x0, fy = y - y0;
    const double top = grid.At(x0, y0) + (grid.At(x1, y0) - grid.At(x0, y0)) * fx;
    const double bottom = grid.At(x0, y1) + (grid.At(x1, y1) - grid.At(x0, y1)) * fx;
    return static_cast<float>(top + (bottom - top) * fy);
}

// The grid holds at least one valid sample.
void FillEveryHole(Grid& grid) {
    // Its result is not needed: whatever the near fill leaves as NaN is caught by the test below.
    FillNearHoles(grid);
    if (std::none_of(grid.values.begin(), grid.values.end(), [](float v) { return std::isnan(v); })) return;
    // The coarse copy keeps at least one valid sample, because any valid fine sample makes its
    // block valid, so the recursion keeps the precondition. Each level halves the grid, and a 1 ×
    // 1 grid with a valid sample has no hole left to fill.
    Grid coarse = HalveValid(grid);
    FillEveryHole(coarse);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (std::isnan(grid.At(x, y))) grid.At(x, y) = Bilinear(coarse, (x + 0.5) / 2 - 0.5, (y + 0.5) / 2 - 0.5);
}

bool ReadRaster(const ImportOptions& options, Elevation& elevation, std::string& error) {
    OwnedDataset dataset(
        GDALOpenEx(options.input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset)
        return error = options.input + " is not a raster GDAL can read (" + GdalReason("no driver took it") + ")",
               false;
    GDALRasterBandH band = nullptr;
    if (!PickBand(dataset.get(), options, band, error)) return false;
    const int width = GDALGetRasterXSize(dataset.get()), height = GDALGetRasterYSize(dataset.get());
    // A single row or column cannot form cells.
    if (width < 2 || height < 2)
        return error = options.input + " is " + std::to_string(width) + " x " + std::to_string(height) +
                       " samples: a map needs at least 2 x 2",
               false;
    // The product is taken in 64 bits, so a large width times height cannot overflow int before
    // the comparison.
    if (static_cast<int64_t>(width) * height > kMostSamples)
        return error = options.input + " is " + std::to_string(width) + " x " + std::to_string(height) +
                       " samples: more than this importer holds in memory",
               false;
    elevation.grid = Grid(width, height);
    // GDAL converts any sample type to 32-bit float as it reads.
    if (GDALRasterIO(band, GF_Read, 0, 0, width, height, elevation.grid.values.data(), width, height, GDT_Float32, 0,
                     0) != CE_None)
        return error = "reading " + options.input + " failed: " + GdalReason("unknown reason"), false;
    MarkHoles(band, elevation.grid);
    // The cell size comes last because it needs the grid's width and height for the centre
    // latitude.
    return CellSize(dataset.get(), options, elevation, error);
}

bool ReadRawInput(const ImportOptions& options, Elevation& elevation, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadAllBytes(options.input, bytes)) return error = options.input + " cannot be read", false;
    // The decoder's message is prefixed with the file name.
    if (!DecodeRawHeightmap(bytes, options.rawSide, elevation.grid, error))
        return error = options.input + ": " + error, false;
    return true;
}

}  // namespace

bool DecodeRawHeightmap(const std::vector<uint8_t>& bytes, int side, Grid& grid, std::string& error) {
    // Two bytes per sample: a side of 1025 expects 1025 · 1025 · 2 = 2101250 bytes.
    const size_t expected = static_cast<size_t>(side) * side * 2;
    if (side < 2) return error = "a raw heightmap needs a side of at least 2", false;
    if (bytes.size() != expected)
        return error = "holds " + std::to_string(bytes.size()) + " bytes, but a raw heightmap of side " +
                       std::to_string(side) + " holds " + std::to_string(expected),
               false;
    grid = Grid(side, side);
    for (size_t i = 0; i < grid.values.size(); ++i)
        grid.values[i] = static_cast<float>(bytes[2 * i] | bytes[2 * i + 1] << 8) / kRawPerUnit;
    return true;
}

int64_t FillHoles(Grid& grid) {
    const int64_t holes = std::count_if(grid.values.begin(), grid.values.end(), [](float v) { return std::isnan(v); });
    // An empty grid also counts as all holes, since its count of zero equals its size.
    if (holes == static_cast<int64_t>(grid.values.size())) return -1;
    if (holes > 0) FillEveryHole(grid);
    return holes;
}

bool ReadElevation(const ImportOptions& options, Elevation& elevation, std::string& error) {
    if (!Exists(options.input)) return error = options.input + ": no such file", false;
    const bool read =
        options.rawSide > 0 ? ReadRawInput(options, elevation, error) : ReadRaster(options, elevation, error);
    if (!read) return false;
    elevation.holes = FillHoles(elevation.grid);
    if (elevation.holes < 0) return error = options.input + " holds no elevation: every sample is no-data", false;
    // A last check that no NaN survived the fill, whatever the cause.
    for (float v : elevation.grid.values)
        if (std::isnan(v)) return error = "filling the holes of " + options.input + " failed", false;
    return true;
}
