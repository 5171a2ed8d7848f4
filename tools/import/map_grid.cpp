/*
 * Chooses the map size, places a raster on the square map and resamples it there. GroundBox maps
 * the raster's four pixel corners through its geotransform, so a rotated or flipped raster still
 * gets an axis-aligned box. SamplesAcross and PlaceOnMap both build on that box. ResampleOntoMap
 * then warps through the placement's transform, converts the values to metres and settles no-data.
 */
#include "tools/import/map_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The box around the raster's footprint, in its own coordinates.
struct Box {
    // Starts inverted so that the first corner sets every side.
    double west = HUGE_VAL, east = -HUGE_VAL, south = HUGE_VAL, north = -HUGE_VAL;
};

Box GroundBox(const Elevation& e) {
    const double* gt = e.geoTransform;
    Box box;
    // Corners at pixel edges 0 and width, not width - 1, so the box covers the last cell in full.
    for (double column : {0, e.width})
        for (double row : {0, e.height}) {
            const double x = gt[0] + gt[1] * column + gt[2] * row, y = gt[3] + gt[4] * column + gt[5] * row;
            box.west = std::min(box.west, x), box.east = std::max(box.east, x);
            box.south = std::min(box.south, y), box.north = std::max(box.north, y);
        }
    return box;
}

double GroundWidth(const Elevation& e, const Box& box) { return (box.east - box.west) * e.metresEast; }
double GroundHeight(const Elevation& e, const Box& box) { return (box.north - box.south) * e.metresNorth; }

void ToMetres(const Elevation& e, Grid& map) {
    for (float& v : map.values) {
        // Applies the raster's scale and offset. NaN and any non-finite result stay NaN, which
        // SettleNoData treats as no-data.
        const double metres = v * e.scale + e.offset;
        v = std::isfinite(metres) ? static_cast<float>(metres) : std::numeric_limits<float>::quiet_NaN();
    }
}

}  // namespace

int64_t SamplesAcross(const Elevation& elevation) {
    const Box box = GroundBox(elevation);
    const double longer = std::max(GroundWidth(elevation, box), GroundHeight(elevation, box));
    // Example: a 10000 m × 6000 m box with 30 m cells gives 333.
    return std::llround(longer / std::min(elevation.cellWidth, elevation.cellHeight));
}

int ChooseMapSize(const ImportOptions& options, int64_t samplesAcross) {
    if (options.size > 0) return options.size;
    // If --max-size is below 512, the search starts at and stays at the maximum. Example: 1025
    // samples across stops at 1024, since 1024 is not below 1024, so every sample is kept.
    int size = std::min(kLeastMapSize, options.maxSize);
    while (size < samplesAcross - 1 && size < options.maxSize) size *= 2;
    return size;
}

Placement PlaceOnMap(const Elevation& elevation, int mapSize) {
    const Box box = GroundBox(elevation);
    const double groundWidth = GroundWidth(elevation, box), groundHeight = GroundHeight(elevation, box);
    const double longer = std::max(groundWidth, groundHeight);
    const int side = mapSize + 1;
    Placement p;
    p.mapSize = mapSize;
    // Example: size 1024 (side 1025) over a 10000 m × 6000 m box gives width 1025 and height 615.
    // That leaves offsetY = (1025 - 615) / 2 = 205.
    p.width = std::clamp(static_cast<int>(std::lround(side * groundWidth / longer)), 2, side);
    p.height = std::clamp(static_cast<int>(std::lround(side * groundHeight / longer)), 2, side);
    p.offsetX = (side - p.width) / 2;
    p.offsetY = (side - p.height) / 2;
    p.metresAcross = longer / side;
    // The box fills the land's samples exactly, so the two sides' cells
    // differ from square by the rounding of width and height.
    const double across = (box.east - box.west) / p.width, down = (box.north - box.south) / p.height;
    const double mapNorth = box.north + p.offsetY * down;
    // The transform's origin is the map's southern edge and its row step `down` is positive, so
    // row 0 is the south.
    const double transform[6] = {box.west - p.offsetX * across, across, 0, mapNorth - side * down, 0, down};
    std::copy(transform, transform + 6, p.geoTransform);
    const double* gt = elevation.geoTransform;
    // Compares cell areas: the determinant is the raster's cell area. Averaging starts once a map
    // cell covers more than four raster cells.
    p.averaging = across * down > 4 * std::abs(gt[1] * gt[5] - gt[2] * gt[4]);
    return p;
}

bool ResampleOntoMap(const Elevation& elevation, const Placement& p, Grid& map, NoDataCounts& counts,
                     std::string& error) {
    const int side = p.mapSize + 1;
    map = Grid(side, side);
    // Starts as NaN so that samples the warp leaves untouched count as no-data.
    std::fill(map.values.begin(), map.values.end(), std::numeric_limits<float>::quiet_NaN());
    if (!WarpOntoGrid(elevation.band.get(), p.geoTransform, p.averaging, map))
        return error = "resampling failed: " + GdalReason("unknown reason"), false;
    ToMetres(elevation, map);
    counts = SettleNoData(map);
    // If every sample lies outside the survey, no data is left to fill from.
    if (counts.outside == static_cast<int64_t>(map.values.size()))
        return error = elevation.input + " holds no elevation: every sample is no-data", false;
    return true;
}
