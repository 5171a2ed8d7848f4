// How streamed land's memory budget (--cache) is shared out. GDAL's caches
// live outside the node cache but the same budget pays for them, so each
// has a share sized from it and the nodes have what is left: the land then
// costs about the budget, not the budget and GDAL's caches on top.
#pragma once
#include <cstddef>

#include "stream/land_options.h"

struct LandMemoryShares {
    size_t gdalBlocks = 0;     // GDAL's cache of decoded raster blocks
    size_t networkChunks = 0;  // GDAL's cache of a network file's chunks; none for local land
    size_t nodes = 0;          // the loaded nodes and the vector layers
};

// The shares of `budgetBytes` for land read over the network or not.
LandMemoryShares ShareLandMemory(size_t budgetBytes, bool network);
// The shares of the options' budget, over the network if the land or its
// imagery is.
// Whether any raster or image of the land is read from a server.
bool ReadsNetwork(const LandOptions& options);
LandMemoryShares ShareLandMemory(const LandOptions& options);
