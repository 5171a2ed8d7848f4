/*
 * Builds GDAL overview sidecars so that target.ovr only ever appears complete and on disk, and
 * checks the overviews of rasters already found. BuildSidecar clears the files of dead builds,
 * then BuildBeside copies target to a VRT under a stem holding this process's id, builds averaged
 * overviews into that VRT's .ovr while PrintProgress logs and may stop it, syncs the result and
 * renames it to target.ovr; the temporary files are removed in every case. CoarsestOverviewLevel,
 * HoldsEveryLevel and SidecarProblem open a raster read-only and match its overview sizes against
 * LevelSamples, with ReadsWhole reading the coarsest.
 */
#include "stream/overviews_sidecar.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/log.h"
#include "raster/gdal_grid.h"
#include "stream/level_reader.h"
#include "stream/overviews.h"

namespace {

namespace fs = std::filesystem;

OwnedDataset OpenReadOnly(const std::string& name) {
    return OwnedDataset(GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// What a build in process pid writes beside target starts with this name.
std::string TemporaryStem(const std::string& target, long pid) {
    // The process id in the name lets RemoveLeftovers tell the files of a running build from those
    // of a dead one.
    return target + ".ovr.building-" + std::to_string(pid);
}

// The files a killed build left beside target: its process is gone.
void RemoveLeftovers(const std::string& target) {
    const fs::path path(target);
    const std::string stem = path.filename().string() + ".ovr.building-";
    std::error_code failed;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(path.parent_path().empty() ? "." : path.parent_path(), failed)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        const long pid = std::atol(name.c_str() + stem.size());
        // Signal 0 only asks whether the process exists; just ESRCH (no such process) removes the
        // files, so a live process of another user keeps them. atol stops at the first non-digit,
        // so "123.vrt" gives 123; a name without a number gives 0 and is kept.
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove(entry.path(), failed);
    }
}

void RemoveFiles(const std::string& stem) {
    // The names GDAL may write for stem.vrt and its sidecar, with their aux.xml metadata; after a
    // successful rename the .vrt.ovr is already gone and its unlink just fails.
    for (const char* suffix : {".vrt", ".vrt.ovr", ".vrt.aux.xml", ".vrt.ovr.aux.xml"})
        VSIUnlink((stem + suffix).c_str());
}

struct Progress {
    std::string label;
    OpenProgress report;
    // Only a rise above this prints, so each ten percent is logged once.
    int tenths = 0;  // printed so far
    bool stopped = false;
};

int CPL_STDCALL PrintProgress(double done, const char*, void* data) {
    Progress& p = *static_cast<Progress*>(data);
    // Returning FALSE makes GDAL end the build; stopped lets BuildSidecar say it was stopped
    // rather than failed.
    if (p.report && !p.report(done)) {
        p.stopped = true;
        return FALSE;
    }
    // 0.349 gives 3, printed as 30%; the 1e-9 keeps a 0.3 computed as 0.29999... from falling a
    // tenth short, and the clamp keeps any value outside 0..1 within 0..10.
    const int tenths = std::clamp(static_cast<int>(done * 10 + 1e-9), 0, 10);
    if (tenths > p.tenths) {
        p.tenths = tenths;
        Console::PrintfLine(Console::kUncut, "Overviews of %s: %d%%\n", p.label.c_str(), tenths * 10);
    }
    return TRUE;
}

// The file on disk, not only in the page cache, before its name says it is whole.
bool Synced(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    return synced;
}

// Builds the overviews as the sidecar of a VRT of target named stem.vrt.
bool BuildBeside(const std::string& target, const std::string& stem, const std::vector<int>& factors,
                 Progress& progress, std::string& error) {
    OwnedDataset raster = OpenReadOnly(target);
    OwnedDataset view;
    if (raster)
        view.reset(GDALCreateCopy(GDALGetDriverByName("VRT"), (stem + ".vrt").c_str(), raster.get(), FALSE, nullptr,
                                  nullptr, nullptr));
    if (!view) return error = "a view of it cannot be made: " + GdalReason("unknown reason"), false;
    // GDAL's C call takes a non-const int array; zero bands with a null list means every band.
    const CPLErr built = GDALBuildOverviews(view.get(), "AVERAGE", int(factors.size()),
                                            const_cast<int*>(factors.data()), 0, nullptr, PrintProgress, &progress);
    // Read straight after the build, before closing the datasets can report something else.
    const std::string reason = GdalReason("unknown reason");
    view.reset();  // before the raster, which it reads
    raster.reset();
    if (built != CE_None || progress.stopped) return error = reason, false;
    // Synced first so the name target.ovr never points at data still only in memory; the stem lies
    // in target's folder, so the rename stays on one file system.
    if (!Synced(stem + ".vrt.ovr") || std::rename((stem + ".vrt.ovr").c_str(), (target + ".ovr").c_str()) != 0)
        return error = target + ".ovr cannot be written: " + std::strerror(errno), false;
    return true;
}

int64_t MetadataNumber(GDALRasterBandH band, const std::string& item) {
    // GDAL's TIFF metadata domain gives BLOCK_OFFSET_x_y and BLOCK_SIZE_x_y for a GeoTIFF band; an
    // absent item counts as 0.
    const char* value = GDALGetMetadataItem(band, item.c_str(), "TIFF");
    return value ? std::atoll(value) : 0;
}

// A GeoTIFF overview whose last block was never written, or lies past the
// end of the file: GDAL writes the blocks' places when the build ends, and
// reads a missing block as zeros.
bool LacksBlocks(GDALRasterBandH overview, int64_t fileBytes) {
    GDALDatasetH owner = GDALGetBandDataset(overview);
    GDALDriverH driver = owner ? GDALGetDatasetDriver(owner) : nullptr;
    if (!driver || std::strcmp(GDALGetDriverShortName(driver), "GTiff") != 0) return false;
    int blockX = 1, blockY = 1;
    GDALGetBlockSize(overview, &blockX, &blockY);
    // A 1000 by 1000 overview in 256 by 256 blocks has its last block at 999 / 256 = 3, so block
    // 3_3 is checked; max guards a zero block size.
    const int lastX = (GDALGetRasterBandXSize(overview) - 1) / std::max(blockX, 1);
    const int lastY = (GDALGetRasterBandYSize(overview) - 1) / std::max(blockY, 1);
    const std::string block = std::to_string(lastX) + "_" + std::to_string(lastY);
    const int64_t offset = MetadataNumber(overview, "BLOCK_OFFSET_" + block);
    // Offset 0 means the block was never placed; an end past fileBytes means the file was cut
    // short.
    return offset <= 0 || offset + MetadataNumber(overview, "BLOCK_SIZE_" + block) > fileBytes;
}

bool ReadsWhole(GDALRasterBandH overview) {
    const int width = GDALGetRasterBandXSize(overview), height = GDALGetRasterBandYSize(overview);
    // The whole overview is held as floats, width times height times four bytes, so this suits the
    // small, coarse levels it is called on.
    std::vector<float> samples(size_t(width) * height);
    // Cleared so an earlier error does not count, and an error raised during the read fails it
    // even when the call itself returns CE_None.
    CPLErrorReset();
    return GDALRasterIO(overview, GF_Read, 0, 0, width, height, samples.data(), width, height, GDT_Float32, 0, 0) ==
               CE_None &&
           CPLGetLastErrorType() < CE_Failure;
}

}  // namespace

bool BuildSidecar(const std::string& target, const std::vector<int>& factors, const std::string& label,
                  OpenProgress progress, std::string& error) {
    // A new build first removes what killed builds left here, so such files do not pile up.
    RemoveLeftovers(target);
    const std::string stem = TemporaryStem(target, long(getpid()));
    Progress state{label, progress};
    const bool built = BuildBeside(target, stem, factors, state, error);
    // Removed whether or not the build succeeded.
    RemoveFiles(stem);
    // A stop replaces whatever error the build gave.
    if (state.stopped)
        error = "the overview build of " + label + " was stopped, nothing was written";
    else if (!built)
        error = "building overviews of " + label + " failed: " + error;
    return built;
}

int CoarsestOverviewLevel(GDALRasterBandH band, int levels) {
    const int width = GDALGetRasterBandXSize(band), height = GDALGetRasterBandYSize(band);
    int coarsest = 0;
    for (int i = 0; i < GDALGetOverviewCount(band); ++i) {
        GDALRasterBandH overview = GDALGetOverview(band, i);
        // Starting above the coarsest found so far, an overview can only raise it, whatever order
        // the overviews come in.
        for (int level = coarsest + 1; level < levels; ++level)
            if (GDALGetRasterBandXSize(overview) == LevelSamples(width, level) &&
                GDALGetRasterBandYSize(overview) == LevelSamples(height, level))
                coarsest = level;
    }
    return coarsest;
}

bool HoldsEveryLevel(const std::string& name, int levels) {
    OwnedDataset dataset = OpenReadOnly(name);
    if (!dataset) return false;
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    // The last overview, index levels - 2, is the one read.
    if (GDALGetOverviewCount(band) != levels - 1 || CoarsestOverviewLevel(band, levels) != levels - 1) return false;
    return ReadsWhole(GDALGetOverview(band, levels - 2));
}

std::string SidecarProblem(const std::string& name, int levels) {
    VSIStatBufL sidecar;
    // No sidecar, or a raster that does not open, gives no problem here.
    if (VSIStatL((name + ".ovr").c_str(), &sidecar) != 0) return {};
    OwnedDataset dataset = OpenReadOnly(name);
    if (!dataset) return {};
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    const int count = GDALGetOverviewCount(band);
    // A sidecar exists yet GDAL shows no overviews through it.
    if (count == 0) return "GDAL cannot open it";
    const int coarsest = CoarsestOverviewLevel(band, levels);
    const int longer = std::max(GDALGetRasterBandXSize(band), GDALGetRasterBandYSize(band));
    if (coarsest == 0 || LevelSamples(longer, coarsest) > kOverviewsFrom)
        return "they do not reach the coarse levels the land reads";
    // Blocks are checked before any read, because a missing block reads as zeros without an error.
    for (int i = 0; i < count; ++i)
        if (LacksBlocks(GDALGetOverview(band, i), int64_t(sidecar.st_size))) return "it is incomplete";
    for (int i = 0; i < count; ++i) {
        GDALRasterBandH overview = GDALGetOverview(band, i);
        // Only the overview as wide as the coarsest level is read, which keeps the read small.
        if (GDALGetRasterBandXSize(overview) == LevelSamples(GDALGetRasterBandXSize(band), coarsest) &&
            !ReadsWhole(overview))
            return "it cannot be read: " + GdalReason("unknown reason");
    }
    return {};
}
