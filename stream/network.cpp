#include "stream/network.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <cstdlib>

#include "raster/gdal_grid.h"

std::string ServerStamp::Text() const { return std::to_string(size) + "|" + modified + "|" + etag; }

bool ServerHeaders(const std::string& name, ServerStamp& stamp, std::string& reason) {
    CPLErrorReset();
    char** headers = VSIGetFileMetadata(name.c_str(), "HEADERS", nullptr);
    const char* length = CSLFetchNameValue(headers, "Content-Length");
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

bool Backoff::Failed(Clock::time_point now) {
    const bool starts = !Down();
    seconds = starts ? kFirstSeconds : std::min(2 * seconds, kMostSeconds);
    retryAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (!starts) return false;
    said = lastSaid == Clock::time_point{} || now - lastSaid >= std::chrono::duration<double>(kQuietSeconds);
    if (said) lastSaid = now;
    return said;
}

bool Backoff::Succeeded() {
    const bool ends = Down() && said;
    seconds = 0;
    said = false;
    return ends;
}
