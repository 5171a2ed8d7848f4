/*
 * Runs one import entirely in memory and collects the lines reported to the user. BuildImport
 * chains the steps in order: open the elevation and any imagery, choose the map size and
 * placement, resample to metres with holes settled, fit the vertical scale, encode heights, paint
 * the texture and drape the imagery, then encode the three files. A failing step stops at once
 * with its reason in error. Report lines are appended as the steps succeed, so a failed build may
 * leave some lines in result.report.
 */
#include "tools/import/importer.h"

#include <cstdio>

#include "tools/data/heightmap.h"
#include "tools/data/tga_writer.h"
#include "tools/import/base_texture.h"
#include "tools/import/map_grid.h"
#include "tools/import/scene_script.h"
#include "tools/import/vertical_scale.h"

namespace {

// snprintf truncates text longer than the 300-byte buffer, for example a very long input path,
// instead of writing past it.
template <typename... Values>
std::string Line(const char* format, Values... values) {
    char text[300];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

void ReportRaster(const ImportOptions& options, const Elevation& e, ImportResult& result) {
    result.report.push_back(Line("%s: %d x %d samples, cells %.6g x %.6g m%s", options.source.input.c_str(), e.width,
                                 e.height, e.cellWidth, e.cellHeight, e.geographic ? " (from degrees)" : ""));
}

void ReportPlacement(const Placement& p, const NoDataCounts& noData, ImportResult& result) {
    const int side = p.mapSize + 1;
    result.report.push_back(
        Line("map size %d: the land is %d x %d of its %d x %d samples", p.mapSize, p.width, p.height, side, side));
    if (noData.filled > 0)
        result.report.push_back(
            Line("filled %lld no-data samples from their surroundings", static_cast<long long>(noData.filled)));
    if (noData.outside > 0)
        result.report.push_back(
            Line("%lld samples around the land lie outside the survey, under the water (%.1f%% of "
                 "the map)",
                 static_cast<long long>(noData.outside), 100.0 * noData.outside / (double(side) * side)));
}

void ReportScale(const VerticalScale& s, int64_t clipped, ImportResult& result) {
    result.report.push_back(
        Line("1 unit = %.6g m across, %.6g m up (exaggeration %.6g)", s.metresAcross, s.metresUp, s.exaggeration));
    // The first flag that is set decides the wording: an explicit range comes first, then raw
    // heights, then sea level.
    const char* base = s.explicitRange ? "the bottom of the given range"
                       : s.rawHeights  ? "the water plane, heights kept as read"
                       : s.seaLevel    ? "sea level, on the water plane"
                                       : "the lowest land, just above the water plane";
    result.report.push_back(Line("height %.6g = elevation %.6g m (%s)", s.baseHeight, s.baseElevation, base));
    if (clipped > 0)
        result.report.push_back(
            Line("%lld samples lay outside the heights 0 to 128 and were clipped", static_cast<long long>(clipped)));
}

}  // namespace

// The order matters: BuildImport pairs names[0], [1] and [2] with the heightmap, texture and
// script. main checks the same list before the build, so the names checked are the names written.
std::vector<std::string> ImportFileNames(const std::string& name) {
    return {name + ".raw", name + "-base.tga", name + ".csf"};
}

bool BuildImport(const ImportOptions& options, ImportResult& result, std::string& error) {
    result.name = ImportName(options.source.input);
    Elevation elevation;
    if (!OpenElevation(options.source, elevation, error)) return false;
    Imagery imagery;
    // The imagery is opened before any resampling, so a bad --image path fails before the slow
    // work starts.
    if (!options.imagePath.empty() && !OpenImagery(options.imagePath, {}, imagery, error)) return false;
    ReportRaster(options, elevation, result);

    // The size comes from the raster's samples across its ground box; the placement then fits that
    // box onto a map of that size.
    const Placement placement = PlaceOnMap(elevation, ChooseMapSize(options, SamplesAcross(elevation)));
    Grid metres;
    NoDataCounts noData;
    if (!ResampleOntoMap(elevation, placement, metres, noData, error)) return false;
    ReportPlacement(placement, noData, result);

    const VerticalScale scale =
        ChooseVerticalScale(options, placement.metresAcross, placement.mapSize, FiniteRange(metres));
    Heightmap map;
    map.mapSize = placement.mapSize;
    const int64_t clipped = EncodeHeights(metres, scale, map.raw);
    ReportScale(scale, clipped, result);

    Image texture;
    if (!PaintBaseTexture(metres, scale, ColourRuleFor(options.source), options.colorsFile, texture, error))
        return false;
    // Only imagery opened above is draped over the painted tint, using the same placement as the
    // heights.
    if (imagery.file && !DrapeImagery(imagery, elevation, placement, texture, error)) return false;
    const std::vector<std::string> names = ImportFileNames(result.name);
    const std::string script = SceneScript(MakeSceneSetup(result.name, map));
    // The file order follows ImportFileNames.
    result.files = {{names[0], EncodeRawHeightmap(map)},
                    {names[1], EncodeTga(texture, 32, TgaTop::LastRow)},
                    {names[2], Bytes(script.begin(), script.end())}};
    return true;
}
