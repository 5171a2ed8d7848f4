#include "tools/import/map_grid.h"

#include <algorithm>
#include <cmath>

#include "tools/import/gdal_grid.h"

int ChooseMapSize(const ImportOptions& options, const Grid& raster) {
    if (options.size > 0) return options.size;
    const int cells = std::max(raster.width, raster.height) - 1;
    int size = 2;
    while (size < cells && size < options.maxSize) size *= 2;
    return std::min(size, options.maxSize);
}

Placement PlaceOnMap(const Elevation& elevation, int mapSize) {
    const double groundWidth = elevation.grid.width * elevation.cellWidth;
    const double groundHeight = elevation.grid.height * elevation.cellHeight;
    const double longer = std::max(groundWidth, groundHeight);
    const int side = mapSize + 1;
    Placement p;
    p.mapSize = mapSize;
    p.width = std::clamp(static_cast<int>(std::lround(side * groundWidth / longer)), 2, side);
    p.height = std::clamp(static_cast<int>(std::lround(side * groundHeight / longer)), 2, side);
    p.offsetX = (side - p.width) / 2;
    p.offsetY = (side - p.height) / 2;
    p.extended = static_cast<int64_t>(side) * side - static_cast<int64_t>(p.width) * p.height;
    p.metresAcross = longer / side;
    return p;
}

bool ResampleOntoMap(Elevation& elevation, const Placement& p, Grid& map, std::string& error) {
    Grid& source = elevation.grid;
    Grid placed;
    if (p.width == source.width && p.height == source.height) {
        placed = std::move(source);
    } else {
        placed = Grid(p.width, p.height);
        const Window whole{0, 0, static_cast<double>(source.width), static_cast<double>(source.height)};
        if (!ResampleWindow(source, whole, placed, GRIORA_Cubic))
            return error = "resampling failed: " + GdalReason("unknown reason"), false;
        source = Grid();
    }
    const int side = p.mapSize + 1;
    map = Grid(side, side);
    for (int y = 0; y < side; ++y) {
        const int row = std::clamp(y - p.offsetY, 0, p.height - 1);
        // The raster's first row is north; the viewer's world is x east,
        // y up, z north (it looks along +z), so north is the map's last row.
        float* mapRow = &map.At(0, side - 1 - y);
        for (int x = 0; x < side; ++x) mapRow[x] = placed.At(std::clamp(x - p.offsetX, 0, p.width - 1), row);
    }
    return true;
}
