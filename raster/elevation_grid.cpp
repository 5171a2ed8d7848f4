// Contents: what may be read; the viewer's raw heightmap as a raster;
// picking the elevation band; where its samples lie on the ground, and
// whether that can be on Earth.
#include "raster/elevation_grid.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/heightmap_raw.h"
#include "raster/network_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The Earth's mean radius, metres.
constexpr double kEarthRadius = 6371008.8;

bool PickBand(GDALDatasetH dataset, const ElevationInput& options, GDALRasterBandH& band, std::string& error) {
    const int bands = GDALGetRasterCount(dataset);
    // Each check assigns the error message and, through the comma operator, returns false.
    if (bands == 0) return error = options.input + " holds no raster", false;
    if (options.band > bands)
        return error = options.input + " has " + std::to_string(bands) + " band(s): there is no band " +
                       std::to_string(options.band),
               false;
    // A band of 0 means none was named. That is accepted only for a single-band raster, which then
    // uses band 1.
    if (options.band == 0 && bands > 1)
        return error = options.input + " has " + std::to_string(bands) +
                       " bands (a colour or multi-band image): name the elevation band with --band",
               false;
    band = GDALGetRasterBand(dataset, options.band == 0 ? 1 : options.band);
    // A palette is refused only when no band was named; naming the band explicitly accepts its
    // indices as heights.
    if (options.band == 0 && GDALGetRasterColorInterpretation(band) == GCI_PaletteIndex)
        return error = options.input + " is a colour image (a palette): name the band with --band to use its indices",
               false;
    return true;
}

// The band alone as a virtual raster over the file, which shows the file's
// overviews too; a raster without a geotransform gets one of one-metre
// cells, its first row north.
OwnedDataset BandView(GDALDatasetH dataset, int band, bool georeferenced) {
    CPLStringList arguments;
    for (const std::string& a : {std::string("-of"), std::string("VRT"), std::string("-b"), std::to_string(band)})
        arguments.AddString(a.c_str());
    // The -a_ullr corners are 0, height, width, 0. For a 300 x 200 raster that puts the upper left
    // at (0, 200) and the lower right at (300, 0), one unit per pixel with y falling row by row.
    if (!georeferenced) {
        arguments.AddString("-a_ullr");
        for (int corner : {0, GDALGetRasterYSize(dataset), GDALGetRasterXSize(dataset), 0})
            arguments.AddString(std::to_string(corner).c_str());
    }
    GDALTranslateOptions* options = GDALTranslateOptionsNew(arguments.List(), nullptr);
    // With the VRT format and an empty output name, GDALTranslate writes no file and returns the
    // view only.
    OwnedDataset view(GDALTranslate("", dataset, options, nullptr));
    GDALTranslateOptionsFree(options);
    return view;
}

void ReadScaleAndOffset(GDALRasterBandH band, Elevation& e) {
    int given = 0;
    const double scale = GDALGetRasterScale(band, &given);
    // A scale of 0 would flatten every height, so it is ignored along with missing or non-finite
    // values, which leaves the Elevation's own defaults in place.
    if (given && std::isfinite(scale) && scale != 0) e.scale = scale;
    const double offset = GDALGetRasterOffset(band, &given);
    if (given && std::isfinite(offset)) e.offset = offset;
}

// The raster's own coordinates of a point given in pixels.
void Locate(const double* gt, double column, double row, double& x, double& y) {
    x = gt[0] + gt[1] * column + gt[2] * row;
    y = gt[3] + gt[4] * column + gt[5] * row;
}

// Degrees of the centres of the corner samples: latitudes within ±90,
// longitudes from -180 to 360 spanning at most 360.
bool CheckOnEarth(const Elevation& e, double degreesPerUnit, const std::string& input, std::string& error) {
    double west = HUGE_VAL, east = -HUGE_VAL, south = HUGE_VAL, north = -HUGE_VAL;
    // The centres of the four corner samples are tested: a 3600 x 1800 global grid of 0.1 degrees
    // starting at -180 has centres from -179.95 to 179.95 and passes.
    for (double column : {0.5, e.width - 0.5})
        for (double row : {0.5, e.height - 0.5}) {
            double x, y;
            Locate(e.geoTransform, column, row, x, y);
            west = std::min(west, x * degreesPerUnit), east = std::max(east, x * degreesPerUnit);
            south = std::min(south, y * degreesPerUnit), north = std::max(north, y * degreesPerUnit);
        }
    // Absorbs rounding at exact edges such as a grid that ends on 180. The 360 bound admits grids
    // laid out from 0 to 360.
    constexpr double kSlack = 1e-9;
    if (south >= -90 - kSlack && north <= 90 + kSlack && west >= -180 - kSlack && east <= 360 + kSlack &&
        east - west <= 360 + kSlack)
        return true;
    char where[160];
    std::snprintf(where, sizeof where, "latitudes %.6g to %.6g, longitudes %.6g to %.6g degrees", south, north, west,
                  east);
    return error = input + " has a geotransform that cannot lie on Earth: " + where, false;
}

// Ground metres of one unit of the raster's coordinates: degrees are turned
// into metres at the raster's centre latitude; without a reference system a
// unit is a metre.
bool MeasureGround(const std::string& input, Elevation& e, std::string& error) {
    OGRSpatialReferenceH srs = GDALGetSpatialRef(e.band.get());
    if (srs != nullptr && OSRIsGeographic(srs)) {
        // Radians per unit of the angular unit: pi/180 for degrees, which makes degreesPerUnit
        // equal 1.
        const double radiansPerUnit = OSRGetAngularUnits(srs, nullptr);
        if (!CheckOnEarth(e, radiansPerUnit * 180 / kPi, input, error)) return false;
        double x, centreLatitude;
        Locate(e.geoTransform, e.width / 2.0, e.height / 2.0, x, centreLatitude);
        // For degrees this is about 111195 m per degree north; the east measure shrinks by the
        // cosine of the centre latitude, which is converted to radians first.
        e.metresNorth = kEarthRadius * radiansPerUnit;
        e.metresEast = e.metresNorth * std::cos(centreLatitude * radiansPerUnit);
        e.geographic = true;
    } else if (srs != nullptr && OSRIsProjected(srs)) {
        // Metres per unit of the projection, such as 0.3048 for feet.
        e.metresEast = e.metresNorth = OSRGetLinearUnits(srs, nullptr);
    }
    return true;
}

bool Georeference(const std::string& input, Elevation& e, std::string& error) {
    double* gt = e.geoTransform;
    // The result is not checked: BandView has given every view a geotransform, and the checks
    // below catch unusable values.
    GDALGetGeoTransform(e.band.get(), gt);
    const double determinant = gt[1] * gt[5] - gt[2] * gt[4];
    const bool finite = std::all_of(gt, gt + 6, [](double v) { return std::isfinite(v); });
    // A determinant of 0 means the column and row steps point the same way, so the cells have no
    // area.
    if (!finite || !std::isfinite(determinant) || determinant == 0)
        return error = input + " has a geotransform without a usable cell size", false;
    if (!MeasureGround(input, e, error)) return false;
    // A cell's ground size is the length of one column step and one row step in metres: 0.001
    // degrees east at the equator gives about 111.2 m.
    e.cellWidth = std::hypot(gt[1] * e.metresEast, gt[4] * e.metresNorth);
    e.cellHeight = std::hypot(gt[2] * e.metresEast, gt[5] * e.metresNorth);
    // Written as a negation so that NaN sizes fail too.
    if (!(e.cellWidth > 0 && e.cellHeight > 0 && std::isfinite(e.cellWidth) && std::isfinite(e.cellHeight)))
        return error = input + " has a geotransform without a usable cell size", false;
    return true;
}

}  // namespace

// A pipe or a device may never end, and reading one would wait for ever.
bool CheckReadable(const std::string& path, std::string& error) {
    VSIStatBufL stat;
    if (VSIStatL(path.c_str(), &stat) != 0) return error = MissingFileReason(path), false;
    // Directories pass this check; only pipes, devices and other non-regular entries are refused.
    if (!VSI_ISREG(stat.st_mode) && !VSI_ISDIR(stat.st_mode))
        return error = path + " is no regular file (a pipe or a device?): give a file", false;
    return true;
}

OwnedDataset OpenRawHeightmap(const std::string& path, int side, std::string& error) {
    if (side < 2) return error = "a raw heightmap needs a side of at least 2", nullptr;
    // Two bytes per sample: side 1025 must hold 2101250 bytes. A failed stat reads as 0 bytes,
    // which can never match, since the least expected size is 8.
    const unsigned long long expected = 2ull * side * side;
    VSIStatBufL stat;
    const unsigned long long size = VSIStatL(path.c_str(), &stat) == 0 ? stat.st_size : 0;
    if (size != expected)
        return error = "holds " + std::to_string(size) + " bytes, but a raw heightmap of side " + std::to_string(side) +
                       " holds " + std::to_string(expected),
               nullptr;
    // The path is placed inside the XML description, so characters such as & must be escaped.
    char* escaped = CPLEscapeString(path.c_str(), -1, CPLES_XML);
    const std::string file = escaped;
    CPLFree(escaped);
    char scale[32];
    // Seventeen significant digits let the scale read back as the same double.
    std::snprintf(scale, sizeof scale, "%.17g", 1.0 / kRawPerUnit);
    const std::string samples = std::to_string(side);
    // The viewer's first row is the southern edge.
    std::string description = "<VRTDataset rasterXSize=\"" + samples + "\" rasterYSize=\"" + samples + "\">";
    // A positive row step puts row 0 at y = 0 and later rows to the north, which matches the
    // viewer's layout.
    description += "<GeoTransform>0, 1, 0, 0, 0, 1</GeoTransform>";
    description += "<VRTRasterBand dataType=\"UInt16\" band=\"1\" subClass=\"VRTRawRasterBand\">";
    description += "<SourceFilename relativeToVRT=\"0\">" + file + "</SourceFilename><ImageOffset>0</ImageOffset>";
    description += "<PixelOffset>2</PixelOffset><LineOffset>" + std::to_string(2 * side) + "</LineOffset>";
    description += "<ByteOrder>LSB</ByteOrder><Scale>" + std::string(scale) + "</Scale></VRTRasterBand></VRTDataset>";
    GDALAllRegister();
    OwnedDataset raster(GDALOpen(description.c_str(), GA_ReadOnly));
    // GDALOpen takes the XML text itself as the dataset name.
    if (!raster) error = "cannot be read (" + GdalReason("unknown reason") + ")";
    return raster;
}

bool DescribeElevation(OwnedDataset dataset, const ElevationInput& options, Elevation& e, std::string& error) {
    e.input = options.input;
    // Ownership passes to the Elevation first, so the file stays open with it even when a later
    // check fails.
    e.file = std::move(dataset);
    GDALRasterBandH band = nullptr;
    if (!PickBand(e.file.get(), options, band, error)) return false;
    e.width = GDALGetRasterXSize(e.file.get());
    e.height = GDALGetRasterYSize(e.file.get());
    if (e.width < 2 || e.height < 2)
        return error = options.input + " is " + std::to_string(e.width) + " x " + std::to_string(e.height) +
                       " samples: a map needs at least 2 x 2",
               false;
    double gt[6];
    // Read from the file before the view is built, because BandView needs to know whether to
    // invent cells.
    const bool georeferenced = GDALGetGeoTransform(e.file.get(), gt) == CE_None;
    // The same band index that PickBand resolved, with 0 becoming band 1.
    e.band = BandView(e.file.get(), options.band == 0 ? 1 : options.band, georeferenced);
    if (!e.band) return error = "reading " + options.input + " failed: " + GdalReason("unknown reason"), false;
    // Scale and offset come from the file's band, picked above; Georeference then reads the view.
    ReadScaleAndOffset(band, e);
    return Georeference(options.input, e, error);
}

bool OpenElevation(const ElevationInput& options, Elevation& elevation, std::string& error) {
    // Set before any file is opened.
    LimitGdalCache();
    if (!CheckReadable(options.input, error)) return false;
    OwnedDataset dataset;
    if (options.rawSide > 0) {
        dataset = OpenRawHeightmap(options.input, options.rawSide, error);
        // OpenRawHeightmap's messages do not name the file, so the input path is put in front of
        // them here.
        if (!dataset) return error = options.input + ": " + error, false;
    } else {
        dataset.reset(GDALOpenEx(options.input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        if (!dataset)
            return error = options.input + " is not a raster GDAL can read (" + GdalReason("no driver took it") + ")",
                   false;
    }
    return DescribeElevation(std::move(dataset), options, elevation, error);
}
