/*
 * Finds the per-user cache folder, creates folders in it on demand, and names cache files after a
 * stable hash of an input's absolute path, size and change time. CacheFileFor builds on
 * CacheSubfolder, which builds on CacheFolder.
 */
#include "stream/cache_folder.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "raster/gdal_grid.h"

namespace {

std::string CacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // XDG_CACHE_HOME counts only when it is absolute; any other value falls back to HOME.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/quadscape";
    const char* home = std::getenv("HOME");
    // Empty when HOME is unset or empty, which CacheSubfolder reports as an error.
    return home != nullptr && home[0] != '\0' ? std::string(home) + "/.cache/quadscape" : std::string();
}

}  // namespace

// FNV-1a: stable from run to run, unlike std::hash.
std::string Fingerprint(const std::string& text) {
    // The 64-bit FNV offset basis; each byte is xored in and the result multiplied by the 64-bit
    // FNV prime, wrapping modulo 2^64.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

bool CacheSubfolder(const std::string& name, std::string& path, std::string& error) {
    const std::string folder = CacheFolder();
    if (folder.empty()) return error = "no cache folder: neither XDG_CACHE_HOME nor HOME is set", false;
    path = name.empty() ? folder : folder + "/" + name;
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    if (failed) return error = "the cache folder " + path + " cannot be made: " + failed.message(), false;
    return true;
}

bool CacheFileFor(const std::string& input, const std::string& suffix, std::string& path, std::string& error) {
    std::string folder;
    if (!CacheSubfolder("", folder, error)) return error = input + ": " + error, false;
    VSIStatBufL stat{};
    // An input that cannot be statted is keyed with size and time 0 rather than refused.
    if (VSIStatL(input.c_str(), &stat) != 0) stat = VSIStatBufL{};
    const std::string full = AbsoluteName(input);
    const std::string key = Fingerprint(full + "|" + std::to_string(stat.st_size) + "|" +
                                        std::to_string(static_cast<long long>(stat.st_mtime)));
    path = folder + "/" + CPLGetBasename(full.c_str()) + "-" + key + suffix;
    return true;
}
