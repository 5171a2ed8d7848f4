/*
 * Reads a file's size, Last-Modified and ETag from the HTTP headers that GDAL's network file
 * system fetches, and can drop GDAL's cached copy of the file first so the headers come fresh.
 */
#include "stream/network.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <cstdlib>

#include "raster/gdal_grid.h"

// Fields are joined by '|'; size 10, no date and ETag "x" give "10||x".
std::string ServerStamp::Text() const { return std::to_string(size) + "|" + modified + "|" + etag; }

bool ServerHeaders(const std::string& name, ServerStamp& stamp, std::string& reason) {
    // Cleared so that the reason given on failure comes from this request, not an earlier one.
    CPLErrorReset();
    char** headers = VSIGetFileMetadata(name.c_str(), "HEADERS", nullptr);
    const char* length = CSLFetchNameValue(headers, "Content-Length");
    // Content-Length alone decides whether the server answered; a missing date or ETag stays
    // empty.
    if (length != nullptr) {
        stamp = ServerStamp{};
        stamp.size = std::atoll(length);
        if (const char* modified = CSLFetchNameValue(headers, "Last-Modified")) stamp.modified = modified;
        if (const char* etag = CSLFetchNameValue(headers, "ETag")) stamp.etag = etag;
    } else {
        reason = GdalReason("the server does not answer");
    }
    CSLDestroy(headers);
    return length != nullptr;
}

bool AskServer(const std::string& name, ServerStamp& stamp, std::string& reason) {
    VSICurlPartialClearCache(name.c_str());
    return ServerHeaders(name, stamp, reason);
}
