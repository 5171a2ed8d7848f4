#include "stream/overviews.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "raster/gdal_grid.h"
#include "stream/cache_folder.h"

namespace {

OwnedDataset OpenReadOnly(const std::string& name) {
    return OwnedDataset(GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

bool HasOverviews(const std::string& name) {
    OwnedDataset dataset = OpenReadOnly(name);
    return dataset && GDALGetOverviewCount(GDALGetRasterBand(dataset.get(), 1)) > 0;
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
    OwnedDataset copy;
    if (raster)
        copy.reset(
            GDALCreateCopy(GDALGetDriverByName("VRT"), view.c_str(), raster.get(), FALSE, nullptr, nullptr, nullptr));
    if (!copy)
        return error = "a view of " + source.options.path + " cannot be made in " + view + ": " +
                       GdalReason("unknown reason"),
               false;
    return true;
}

struct Progress {
    std::string name;
    OpenProgress report;
    int tenths = 0;  // printed so far
};

int CPL_STDCALL PrintProgress(double done, const char*, void* data) {
    Progress& p = *static_cast<Progress*>(data);
    if (p.report) p.report(done);
    const int tenths = std::clamp(static_cast<int>(done * 10 + 1e-9), 0, 10);
    if (tenths > p.tenths) {
        p.tenths = tenths;
        Console::PrintfLine(Console::kUncut, "Overviews of %s: %d%%\n", p.name.c_str(), tenths * 10);
    }
    return TRUE;
}

bool Build(const std::string& target, const LandSource& source, OpenProgress report, std::string& error) {
    OwnedDataset dataset = OpenReadOnly(target);
    if (!dataset)
        return error = source.options.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
    std::vector<int> factors;
    for (int level = 1; level < source.layout.levels; ++level) factors.push_back(1 << level);
    Console::PrintfLine(Console::kUncut,
                        "Building overviews of %s once: without them a distant view would read the whole raster\n",
                        source.options.path.c_str());
    Progress progress{source.options.path, report};
    // Read-only, GDAL writes them to a sidecar: the raster is never touched.
    const CPLErr built = GDALBuildOverviews(dataset.get(), "AVERAGE", int(factors.size()), factors.data(), 0, nullptr,
                                            PrintProgress, &progress);
    dataset.reset();
    if (built == CE_None) return true;
    error = "building overviews of " + source.options.path + " failed: " + GdalReason("unknown reason");
    // A half-written sidecar would pass for a finished one next time.
    VSIUnlink((target + ".ovr").c_str());
    return false;
}

}  // namespace

bool EnsureOverviews(LandSource& source, OpenProgress progress, std::string& error) {
    const LandLayout& layout = source.layout;
    if (std::max(layout.width, layout.height) <= kOverviewsFrom || layout.levels < 2 || HasOverviews(source.openName))
        return true;
    if (!FolderWritable(source.openName)) {
        std::string view;
        if (!CacheView(source, view, error)) return false;
        source.openName = view;
        if (HasOverviews(view)) return true;
    }
    return Build(source.openName, source, progress, error);
}
