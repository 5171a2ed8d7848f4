#include "raster/network_files.h"

#include <cpl_conv.h>

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsUrl(const std::string& name) { return StartsWith(name, "http://") || StartsWith(name, "https://"); }

}  // namespace

bool IsNetworkName(const std::string& name) {
    static const char* const kNetworkSystems[] = {"/vsicurl/",   "/vsicurl_streaming/", "/vsis3/",  "/vsigs/",
                                                  "/vsiaz/",     "/vsiadls/",           "/vsioss/", "/vsiswift/",
                                                  "/vsiwebhdfs/"};
    if (IsUrl(name)) return true;
    for (const char* prefix : kNetworkSystems)
        if (StartsWith(name, prefix)) return true;
    return false;
}

std::string GdalOpenName(const std::string& name) { return IsUrl(name) ? "/vsicurl/" + name : name; }

void SetNetworkDefaults() {
    static const char* const kDefaults[][2] = {
        {"GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR"},  // a server's folder is no listing
        {"GDAL_HTTP_CONNECTTIMEOUT", "10"},
        {"GDAL_HTTP_TIMEOUT", "60"},
        // Less than a byte a second for 10 seconds: the transfer stalled.
        {"GDAL_HTTP_LOW_SPEED_LIMIT", "1"},
        {"GDAL_HTTP_LOW_SPEED_TIME", "10"},
        {"GDAL_HTTP_MAX_RETRY", "0"},
        {"CPL_VSIL_CURL_CHUNK_SIZE", "65536"},
    };
    for (const auto& option : kDefaults)
        if (CPLGetConfigOption(option[0], nullptr) == nullptr) CPLSetConfigOption(option[0], option[1]);
}
