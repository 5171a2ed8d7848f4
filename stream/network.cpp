#include "stream/network.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>

#include "tools/import/gdal_grid.h"

std::string ServerStamp::Text() const { return std::to_string(size) + "|" + std::to_string(modified) + "|" + etag; }

bool AskServer(const std::string& name, ServerStamp& stamp, std::string& reason) {
    VSICurlPartialClearCache(name.c_str());
    CPLErrorReset();
    VSIStatBufL stat;
    if (VSIStatL(name.c_str(), &stat) != 0) return reason = GdalReason("the server does not answer"), false;
    stamp = ServerStamp{};
    stamp.size = static_cast<long long>(stat.st_size);
    stamp.modified = static_cast<long long>(stat.st_mtime);
    char** headers = VSIGetFileMetadata(name.c_str(), "HEADERS", nullptr);
    if (const char* etag = CSLFetchNameValue(headers, "ETag")) stamp.etag = etag;
    CSLDestroy(headers);
    return true;
}

bool Backoff::Failed(Clock::time_point now) {
    const bool starts = !Down();
    seconds = starts ? kFirstSeconds : std::min(2 * seconds, kMostSeconds);
    retryAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return starts;
}

bool Backoff::Succeeded() {
    const bool ends = Down();
    seconds = 0;
    return ends;
}
