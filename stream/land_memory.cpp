#include "stream/land_memory.h"

#include <algorithm>

#include "raster/network_files.h"

namespace {

constexpr size_t kMegabyte = size_t(1) << 20;

// Decoded blocks an eighth of the budget: enough for the readers' windows
// to share their edge blocks, and more buys nothing past 64 MB.
constexpr size_t kBlockShareDivisor = 8, kMostBlockBytes = 64 * kMegabyte;
// Fetched chunks a sixteenth, at most GDAL's own default: the block cache
// above keeps what was decoded, so chunks are seldom read twice.
constexpr size_t kChunkShareDivisor = 16, kMostChunkBytes = 16 * kMegabyte;

}  // namespace

LandMemoryShares ShareLandMemory(size_t budgetBytes, bool network) {
    LandMemoryShares shares;
    shares.gdalBlocks = std::min(budgetBytes / kBlockShareDivisor, kMostBlockBytes);
    if (network) shares.networkChunks = std::min(budgetBytes / kChunkShareDivisor, kMostChunkBytes);
    shares.nodes = budgetBytes - shares.gdalBlocks - shares.networkChunks;
    return shares;
}

bool ReadsNetwork(const LandOptions& options) {
    const std::vector<std::string>&rasters = options.more.rasters, &images = options.more.images;
    return IsNetworkName(options.path) || IsNetworkName(options.imagePath) ||
           std::any_of(rasters.begin(), rasters.end(), IsNetworkName) ||
           std::any_of(images.begin(), images.end(), IsNetworkName);
}

LandMemoryShares ShareLandMemory(const LandOptions& options) {
    return ShareLandMemory(options.cacheBytes, ReadsNetwork(options));
}
