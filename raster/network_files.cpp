/*
 * Decides how raster names that live on a network are opened, fills in GDAL's HTTP and curl
 * settings, and explains why a network file could not be opened. IsNetworkName and GdalOpenName
 * classify a name and turn a plain URL into a /vsicurl/ one. SetNetworkDefaults and
 * LimitNetworkCache set only options the environment left unset, and must run before GDAL first
 * reads them. MissingFileReason makes one extra headers-only request to tell an unreachable server
 * from a missing or refused file.
 */
#include "raster/network_files.h"

#include <cpl_conv.h>
#include <cpl_http.h>

#include <cstdio>

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsUrl(const std::string& name) { return StartsWith(name, "http://") || StartsWith(name, "https://"); }

constexpr const char kCurlPrefix[] = "/vsicurl/";

// The server's name and port as the URL gives them, without a user's name
// or password.
std::string HostOf(const std::string& url) {
    const size_t start = url.find("://") + 3;
    std::string host = url.substr(start, url.find('/', start) - start);
    const size_t at = host.rfind('@');
    return at == std::string::npos ? host : host.substr(at + 1);
}

// The HTTP status GDAL's fetch reports for an answer that is no success; 0
// for none.
int HttpStatus(const CPLHTTPResult& answer) {
    int status = 0;
    // The number is read from an error buffer of the form "HTTP error code : 404"; any other text,
    // or none, gives 0.
    if (answer.pszErrBuf == nullptr || std::sscanf(answer.pszErrBuf, "HTTP error code : %d", &status) != 1) return 0;
    return status;
}

// One request for the headers alone, its outcome in words.
std::string AskForHeaders(const std::string& url) {
    const char* const options[] = {"NO_BODY=YES", nullptr};
    CPLHTTPResult* answer = CPLHTTPFetch(url.c_str(), options);
    std::string reason = "no such file";
    // No result at all is reported as no such file.
    if (answer == nullptr) return reason;
    const int status = HttpStatus(*answer);
    // A nonzero nStatus means the transfer itself failed (no connection, a timeout). It is checked
    // before any HTTP status.
    if (answer->nStatus != 0)
        reason = "the server " + HostOf(url) + " cannot be reached (" +
                 (answer->pszErrBuf != nullptr ? answer->pszErrBuf : "no answer") + ")";
    else if (status == 404 || status == 410)
        reason = "the server has no such file (HTTP " + std::to_string(status) + ")";
    else if (status != 0)
        reason = "the server refuses it (HTTP " + std::to_string(status) + ")";
    CPLHTTPDestroyResult(answer);
    return reason;
}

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

// A bare URL becomes /vsicurl/ followed by the URL; /vsis3/ names and local paths pass through
// unchanged.
std::string GdalOpenName(const std::string& name) { return IsUrl(name) ? kCurlPrefix + name : name; }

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

void LimitNetworkCache(size_t bytes) {
    if (CPLGetConfigOption("CPL_VSIL_CURL_CACHE_SIZE", nullptr) == nullptr)
        CPLSetConfigOption("CPL_VSIL_CURL_CACHE_SIZE", std::to_string(bytes).c_str());
}

std::string MissingFileReason(const std::string& name) {
    // sizeof kCurlPrefix counts the terminating null, hence the − 1, so exactly "/vsicurl/" is
    // stripped before the URL test.
    const std::string url = StartsWith(name, kCurlPrefix) ? name.substr(sizeof kCurlPrefix - 1) : name;
    if (!IsUrl(url)) return name + ": no such file";
    return url + ": " + AskForHeaders(url);
}
