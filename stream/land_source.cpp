// Contents: the sea rule for heights; opening a raster as streamed land:
// its orientation, levels, overviews, height range and colour ramp.
#include "stream/land_source.h"

#include <algorithm>
#include <cmath>

#include "formats/scene.h"
#include "raster/colour_ramps.h"
#include "raster/elevation_grid.h"
#include "raster/network_files.h"
#include "raster/vertical_scale.h"
#include "stream/draped_image.h"
#include "stream/earth_placement.h"
#include "stream/land_memory.h"
#include "stream/level_reader.h"
#include "stream/north_up_view.h"
#include "stream/overviews.h"
#include "stream/source_stack.h"

namespace {

// The top level has at most this many nodes across and down.
constexpr int kMostRoots = 2;

void ChooseLevels(LandLayout& layout) {
    layout.levels = 1;
    while (layout.NodesAcross(layout.levels - 1) > kMostRoots || layout.NodesDown(layout.levels - 1) > kMostRoots)
        ++layout.levels;
}

// Size and spacing of what the readers open: the raster, or its north-up view.
bool DescribeLayout(const Elevation& e, LandSource& source, std::string& error) {
    LandLayout& layout = source.layout;
    if (IsNorthUp(e.geoTransform)) {
        layout.width = e.width, layout.height = e.height;
        layout.spacingX = e.cellWidth, layout.spacingZ = e.cellHeight;
        return true;
    }
    if (!MakeNorthUpView(e, source.openName, error)) return false;
    OwnedDataset view(GDALOpen(source.openName.c_str(), GA_ReadOnly));
    double gt[6];
    if (!view || GDALGetGeoTransform(view.get(), gt) != CE_None)
        return error = "the north-up view of " + e.input + " cannot be read: " + GdalReason("unknown reason"), false;
    layout.width = GDALGetRasterXSize(view.get()), layout.height = GDALGetRasterYSize(view.get());
    layout.spacingX = gt[1] * e.metresEast, layout.spacingZ = -gt[5] * e.metresNorth;
    return true;
}

// Heights from the coarsest level, and the highest elevation in metres.
bool MeasureHeights(LandSource& source, double& highestMetres, std::string& error) {
    LandLayout& layout = source.layout;
    StackReader reader;
    if (!OpenStack(source, reader, error)) return false;
    const int top = layout.levels - 1;
    std::vector<double> metres;
    if (!ReadStack(reader, top, 0, 0, LevelSamples(layout.width, top), LevelSamples(layout.height, top), metres, error))
        return error = "reading " + source.options.path + " failed: " + error, false;
    layout.lowest = HUGE_VALF, layout.highest = -HUGE_VALF;
    highestMetres = 0;
    for (double m : metres) {
        const float height = LandHeight(m, layout.exaggeration);
        layout.lowest = std::min(layout.lowest, height), layout.highest = std::max(layout.highest, height);
        if (std::isfinite(m)) highestMetres = std::max(highestMetres, m);
    }
    return true;
}

// The importer's rule: true elevations get the hypsometric tint; heights of
// no known unit get the ramp spread over their own range above sea level.
std::string ColourRampFor(const std::string& input, const LandLayout& layout, double highestMetres) {
    ElevationInput options;
    options.input = input;
    if (ColourRuleFor(options) == ColourRule::TrueElevation) return HypsometricRamp();
    VerticalScale scale;
    scale.baseHeight = kWaterLevel;
    scale.metresUp = 1 / layout.exaggeration;
    return RelativeRamp(scale, highestMetres);
}

// Without overviews a distant view would read the whole raster: a local
// file gets them once, a file on a server is not downloaded to make them.
bool RefuseRemoteWithoutOverviews(const Elevation& e, const LandSource& source, std::string& error) {
    const LandLayout& layout = source.layout;
    if (std::max(layout.width, layout.height) <= kOverviewsFrom || layout.levels < 2 ||
        GDALGetOverviewCount(GDALGetRasterBand(e.file.get(), 1)) > 0)
        return true;
    return error = source.options.path +
                   " has no overviews: a distant view would read the whole file from the server. Make a copy fit to "
                   "stream (quadscape-import " +
                   source.options.path + " --cog land.tif reads it once) and open or serve that",
           false;
}

void PrepareGdal(const LandOptions& options) {
    QuietGdal();
    if (ReadsNetwork(options)) {
        SetNetworkDefaults();
        LimitNetworkCache(ShareLandMemory(options).networkChunks);
    }
}

// A bad image costs the image, not the land: the land opens as without it.
void DrapeOrDropImage(LandSource& source) {
    if (OpenDrapedImage(GdalOpenName(source.options.imagePath), source, source.droppedImage)) return;
    source.imageOpenName.clear();
    source.imageCell = 0, source.stretchLow = 0, source.stretchHigh = 255;
    source.options.imagePath.clear();
    source.options.imageBands.clear();
}

// Land whose raster has a coordinate system on the Earth lies on the globe,
// unless flat land was asked for; land without one stays flat, unremarked.
void PlaceOnEarth(LandSource& source) {
    if (source.options.flat) return;
    EarthPlacement earth;
    std::string noPlace;
    source.onGlobe = earth.Open(source.placeName, noPlace, source.finerLevels);
    source.wrapsAround = source.onGlobe && earth.WrapsAround();
}

}  // namespace

float LandHeight(double metres, double exaggeration) {
    if (!std::isfinite(metres)) return static_cast<float>(kWaterLevel - kLandOutsideBelowWater);
    const float height = static_cast<float>(kWaterLevel + metres * exaggeration);
    if (metres <= 0) return std::min(height, kWaterLevel);
    return std::max(height, std::nextafter(kWaterLevel, HUGE_VALF));
}

bool OpenLandSource(const LandOptions& options, LandSource& source, std::string& error, OpenProgress progress) {
    PrepareGdal(options);
    if (!(options.exaggeration > 0 && std::isfinite(options.exaggeration)))
        return error = "the exaggeration must be a number above 0", false;
    ElevationInput elevationInput;
    elevationInput.input = GdalOpenName(options.path);
    Elevation elevation;
    if (!OpenElevation(elevationInput, elevation, error)) return false;
    LimitGdalCache(ShareLandMemory(options).gdalBlocks);
    source = LandSource{};
    source.options = options;
    source.openName = elevationInput.input;
    source.scale = elevation.scale, source.offset = elevation.offset;
    source.layout.exaggeration = options.exaggeration;
    if (!DescribeLayout(elevation, source, error)) return false;
    source.placeName = source.openName;
    ChooseLevels(source.layout);
    if (IsNetworkName(options.path) && !RefuseRemoteWithoutOverviews(elevation, source, error)) return false;
    PlaceOnEarth(source);
    double highestMetres = 0;
    if (!EnsureOverviews(source, progress, error) || !LayFurtherRasters(source, error) ||
        !MeasureHeights(source, highestMetres, error))
        return false;
    source.colourRamp = ColourRampFor(elevationInput.input, source.layout, highestMetres);
    if (!options.imagePath.empty()) DrapeOrDropImage(source);
    return OpenFurtherImages(source, error);
}

bool CheckLandImage(const LandOptions& options, std::string& error) {
    PrepareGdal(options);
    return CheckImagery(GdalOpenName(options.imagePath), options.imageBands, error);
}

size_t DiskCacheBytes(const LandSource& source) {
    return IsNetworkName(source.options.path) ? source.options.diskCacheBytes : 0;
}
