#include "stream/overviews.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "raster/gdal_grid.h"
#include "raster/network_files.h"
#include "stream/cache_folder.h"
#include "stream/overviews_mosaic.h"
#include "stream/overviews_sidecar.h"

namespace {

OwnedDataset OpenReadOnly(const std::string& name) {
    return OwnedDataset(GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

bool HasOverviews(const std::string& name) {
    OwnedDataset dataset = OpenReadOnly(name);
    return dataset && GDALGetOverviewCount(GDALGetRasterBand(dataset.get(), 1)) > 0;
}

// Overviews GDAL opens for name that the land can read; a broken sidecar
// is said in one line, to be built afresh.
bool HasUsableOverviews(const std::string& name, int levels) {
    const std::string problem = SidecarProblem(name, levels);
    if (problem.empty()) return HasOverviews(name);
    Console::PrintfLine(Console::kUncut, "The overviews in %s.ovr cannot be used (%s): building them afresh\n",
                        name.c_str(), problem.c_str());
    return false;
}

bool FolderWritable(const std::string& file) {
    const std::string folder = CPLGetPath(file.c_str());
    return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// A VRT in the cache folder that shows the raster as it is, to carry the
// overviews its own folder cannot.
bool CacheView(const LandSource& source, std::string& view, std::string& error) {
    if (!CacheFileFor(source.options.path, ".vrt", view, error)) return false;
    VSIStatBufL stat;
    if (VSIStatL(view.c_str(), &stat) == 0) return true;
    OwnedDataset raster = OpenReadOnly(AbsoluteName(source.openName));
    const std::string partial = PartialName(view);
    OwnedDataset copy;
    if (raster)
        copy.reset(GDALCreateCopy(GDALGetDriverByName("VRT"), partial.c_str(), raster.get(), FALSE, nullptr, nullptr,
                                  nullptr));
    const bool made = copy != nullptr;
    copy.reset();  // written whole
    if (!made || !PutInPlace(partial, view))
        return error = "a view of " + source.options.path + " cannot be made in " + view + ": " +
                       GdalReason("unknown reason"),
               false;
    return true;
}

bool Build(const LandSource& source, OpenProgress progress, std::string& error) {
    std::vector<int> factors;
    for (int level = 1; level < source.layout.levels; ++level) factors.push_back(1 << level);
    Console::PrintfLine(Console::kUncut,
                        "Building overviews of %s once: without them a distant view would read the whole raster\n",
                        source.options.path.c_str());
    // Read-only, GDAL writes them to a sidecar: the raster is never touched.
    return BuildSidecar(source.openName, factors, source.options.path, progress, error);
}

}  // namespace

bool EnsureOverviews(LandSource& source, OpenProgress progress, std::string& error) {
    const LandLayout& layout = source.layout;
    if (std::max(layout.width, layout.height) <= kOverviewsFrom || layout.levels < 2) return true;
    // A file on a server has overviews (it is refused without) and is not
    // read to make more.
    if (IsNetworkName(source.options.path)) return true;
    bool fromTiles = false;
    if (!UseTileOverviews(source, progress, fromTiles, error)) return false;
    if (fromTiles || HasUsableOverviews(source.openName, layout.levels)) return true;
    if (!FolderWritable(source.openName)) {
        std::string view;
        if (!CacheView(source, view, error)) return false;
        source.openName = view;
        if (HasUsableOverviews(view, layout.levels)) return true;
    }
    return Build(source, progress, error);
}
