/*
 * Writes the elevation band as a Cloud-Optimized GeoTIFF. CheckCogOutput is meant to run before
 * any work, catching a folder given as the output or a file that would be replaced. WriteCog then
 * translates the band through GDAL to a temporary name in the output folder and renames it into
 * place, removing the temporary on either failure. DescribeCog reopens the written file to report
 * its size, overview count and layout.
 */
#include "tools/import/cog_export.h"

#include <cpl_string.h>
#include <gdal_utils.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/import/import_files.h"

namespace fs = std::filesystem;

namespace {

// Small tiles suit a reader that asks for small nodes at every level; the
// source's own overviews are ignored so that every level is an average.
const char* const kCogArguments[] = {"-of", "COG",
                                     "-co", "BLOCKSIZE=256",
                                     "-co", "COMPRESS=DEFLATE",
                                     "-co", "PREDICTOR=YES",
                                     "-co", "OVERVIEWS=IGNORE_EXISTING",
                                     "-co", "OVERVIEW_RESAMPLING=AVERAGE",
                                     "-co", "BIGTIFF=IF_SAFER",
                                     "-co", "NUM_THREADS=ALL_CPUS"};

// The arguments are copied into a CPLStringList because GDALTranslateOptionsNew takes a
// null-terminated list of strings; GDALTermProgress prints on the terminal line WriteCog has
// begun.
bool Translate(GDALDatasetH source, const std::string& path) {
    CPLStringList arguments;
    for (const char* argument : kCogArguments) arguments.AddString(argument);
    GDALTranslateOptions* options = GDALTranslateOptionsNew(arguments.List(), nullptr);
    GDALTranslateOptionsSetProgress(options, GDALTermProgress, nullptr);
    OwnedDataset written(GDALTranslate(path.c_str(), source, options, nullptr));
    GDALTranslateOptionsFree(options);
    // Success is judged only by whether a dataset came back.
    return written != nullptr;
}

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    // A bare name such as "land.tif" has an empty parent, which becomes "." so that the current
    // folder is checked and used.
    return folder.empty() ? "." : folder.string();
}

}  // namespace

bool CheckCogOutput(const std::string& out, bool force, std::string& error) {
    std::error_code failure;
    // A trailing slash leaves an empty file name, so "out/" is caught here even when that folder
    // does not exist yet.
    if (fs::path(out).filename().empty() || fs::is_directory(out, failure))
        return error = "the output " + out + " is a folder: --cog needs a file name (e.g. " +
                       (fs::path(out) / "land.tif").string() + ")",
               false;
    // The shared check is given the one name within its folder, so its force and writable-folder
    // rules apply unchanged.
    return CheckOutputs(FolderOf(out), {fs::path(out).filename().string()}, force, error);
}

bool WriteCog(const Elevation& elevation, const std::string& out, std::string& error) {
    const std::string folder = FolderOf(out);
    std::error_code failure;
    if (!fs::is_directory(folder, failure) && !fs::create_directories(folder, failure))
        return error = "cannot make the output folder " + folder + (failure ? ": " + failure.message() : ""), false;
    const std::string temporary = TemporaryName(folder, fs::path(out).filename().string());
    // The message is left open, without a newline, so GDAL's progress completes the same line; the
    // failure path ends that line before reporting.
    std::printf("writing %s as a Cloud-Optimized GeoTIFF: ", out.c_str());
    std::fflush(stdout);
    if (!Translate(elevation.band.get(), temporary)) {
        std::printf("\n");
        error = "writing " + out + " failed: " + GdalReason("unknown reason");
        fs::remove(temporary, failure);
        return false;
    }
    // The temporary sits in the same folder as out, so the rename only moves a name within that
    // folder.
    fs::rename(temporary, out, failure);
    if (failure) {
        fs::remove(temporary, failure);
        return error = "renaming into " + out + " failed: " + failure.message(), false;
    }
    return true;
}

std::string DescribeCog(const std::string& out) {
    OwnedDataset cog(GDALOpen(out.c_str(), GA_ReadOnly));
    // If the file cannot be reopened, the report falls back to its name alone.
    if (!cog) return "wrote " + out;
    GDALRasterBandH band = GDALGetRasterBand(cog.get(), 1);
    const int overviews = GDALGetOverviewCount(band);
    char line[400];
    int length = std::snprintf(line, sizeof line, "wrote %s: %d x %d samples, %d overview(s)", out.c_str(),
                               GDALGetRasterXSize(cog.get()), GDALGetRasterYSize(cog.get()), overviews);
    if (overviews > 0) {
        // The last overview is the smallest.
        GDALRasterBandH smallest = GDALGetOverview(band, overviews - 1);
        length += std::snprintf(line + length, sizeof line - length, " down to %d x %d",
                                GDALGetRasterBandXSize(smallest), GDALGetRasterBandYSize(smallest));
    }
    const char* layout = GDALGetMetadataItem(cog.get(), "LAYOUT", "IMAGE_STRUCTURE");
    std::snprintf(line + length, sizeof line - length, ", layout %s", layout != nullptr ? layout : "unknown");
    return line;
}
