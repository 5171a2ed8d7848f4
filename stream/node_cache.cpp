#include "stream/node_cache.h"

#include <algorithm>
#include <cpl_conv.h>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/read_file.h"
#include "base/write_file.h"
#include "stream/cache_folder.h"
#include "stream/node_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".node";

// The program itself: another build may read nodes otherwise (another sea
// floor, another light), so its nodes are not this one's.
std::string ProgramStamp() {
    std::error_code failed;
    const fs::path program = fs::canonical("/proc/self/exe", failed);
    if (failed) return "";
    const uintmax_t size = fs::file_size(program, failed);
    const auto changed = fs::last_write_time(program, failed).time_since_epoch().count();
    return failed ? "" : std::to_string(size) + "@" + std::to_string(changed);
}

// Everything in the source that changes what a reader returns for a node.
std::string SourceKey(const LandSource& s, const ServerStamp& stamp) {
    std::string key = s.openName + "|" + stamp.Text() + "|" + std::to_string(kNodeFileVersion) + "|" + ProgramStamp();
    key += "|" + LandOptionsKey(s.options);
    // What the files themselves made of the options.
    const double numbers[] = {s.scale, s.offset, s.imageCell, s.stretchLow, s.stretchHigh};
    for (double n : numbers) key += "|" + std::to_string(n);
    key += "|" + s.colourRamp + "|" + s.imageOpenName;
    // On the globe a world raster's columns wrap and poles are one point:
    // other heights than the same raster's flat.
    return s.onGlobe ? key + "|globe" : key;
}

struct HeldFile {
    fs::file_time_type used;
    uintmax_t size;
    fs::path path;
};

std::vector<HeldFile> HeldFiles(const std::string& root) {
    std::vector<HeldFile> files;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(root, failed), end; !failed && it != end; it.increment(failed)) {
        if (it->path().extension() != kSuffix) continue;
        std::error_code gone;
        const uintmax_t size = it->file_size(gone);
        const fs::file_time_type used = it->last_write_time(gone);
        if (!gone) files.push_back({used, size, it->path()});
    }
    return files;
}

}  // namespace

bool NodeCache::Open(const LandSource& source, const ServerStamp& stamp, size_t boundBytes, std::string& error) {
    if (!CacheSubfolder("nodes", root_, error)) return false;
    folder_ = root_ + "/" + CPLGetBasename(source.openName.c_str()) + "-" + Fingerprint(SourceKey(source, stamp));
    std::error_code failed;
    fs::create_directories(folder_, failed);
    if (failed) return error = "the cache folder " + folder_ + " cannot be made: " + failed.message(), false;
    bound_ = boundBytes;
    total_ = 0;
    for (const HeldFile& file : HeldFiles(root_)) total_ += file.size;
    return true;
}

std::string NodeCache::FileFor(const NodeRequest& r) const {
    return folder_ + "/" + std::to_string(r.key.level) + "-" + std::to_string(r.key.x) + "-" + std::to_string(r.key.z) +
           "-" + std::to_string(r.textureSide) + kSuffix;
}

bool NodeCache::Load(const NodeRequest& request, NodeGrid& grid) {
    const std::string path = FileFor(request);
    std::string bytes;
    if (!ReadWholeFile(path.c_str(), bytes)) return false;
    if (!DecodeNode(bytes, grid) || !(grid.key == request.key)) {
        std::error_code ignored;
        fs::remove(path, ignored);
        return false;
    }
    // Its time of change is its last use, for the eviction.
    std::error_code ignored;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ignored);
    return true;
}

void NodeCache::Store(const NodeRequest& request, const NodeGrid& grid) {
    const std::string path = FileFor(request);
    const std::string bytes = EncodeNode(grid);
    int ignored = 0;
    if (WriteFileAtomically(path, bytes, ignored, false) != WriteStep::Done) return;
    std::lock_guard<std::mutex> lock(mutex_);
    total_ += bytes.size();
    if (total_ > bound_) Evict();
}

// The least recently used files of all sources go until a tenth of the
// bound is free, so the scan runs now and then, not at every store.
void NodeCache::Evict() {
    std::vector<HeldFile> files = HeldFiles(root_);
    std::sort(files.begin(), files.end(), [](const HeldFile& a, const HeldFile& b) { return a.used < b.used; });
    total_ = 0;
    for (const HeldFile& file : files) total_ += file.size;
    const size_t target = bound_ / 10 * 9;
    for (const HeldFile& file : files) {
        if (total_ <= target) break;
        std::error_code failed;
        if (fs::remove(file.path, failed)) total_ -= std::min<uintmax_t>(total_, file.size);
    }
}
