// What the process may still get under the system's, its own and its
// group's limits.
#include "base/available_memory.h"

#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes set by SetMemoryBudget; AvailableMemory applies the budget only when it is above 0.
int64_t residentBudget = 0;

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "r");
    if (!file) return text;
    // Reading stops once the text reaches 64 KiB; the block read at that moment is dropped.
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0 && text.size() < 65536) text.append(block, got);
    fclose(file);
    return text;
}

// The number after "field" on its line, times the unit that follows ("kB").
int64_t FieldBytes(const std::string& text, const char* field) {
    size_t at = 0;
    const size_t length = strlen(field);
    while ((at = text.find(field, at)) != std::string::npos) {
        // A match counts only at the start of a line, so a name that merely ends another field's
        // name is passed over.
        if (at == 0 || text[at - 1] == '\n') {
            const char* value = text.c_str() + at + length;
            char* end = nullptr;
            // strtoll skips the blanks after the name; "123 kB" gives 125952 bytes, and no digits
            // gives -1.
            long long number = strtoll(value, &end, 10);
            if (end == value) return -1;
            while (*end == ' ' || *end == '\t') ++end;
            return strncmp(end, "kB", 2) == 0 ? number * 1024 : number;
        }
        at += length;
    }
    return -1;
}

// Room left under a resource limit for a process that already uses `used`.
int64_t RoomUnderLimit(int resource, int64_t used) {
    rlimit limit{};
    // A soft limit that cannot be read or is unlimited, or an unknown usage (-1), counts as no
    // limit.
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || used < 0) return INT64_MAX;
    return std::max<int64_t>(0, int64_t(limit.rlim_cur) - used);
}

// Room left in the process's memory cgroup (version 2, then version 1).
int64_t RoomInCgroup() {
    // Each line reads hierarchy:controllers:path; version 2 has "0::path", and version 1 has a
    // line with ":memory:".
    const std::string groups = ReadSmallFile("/proc/self/cgroup");
    const char* const layouts[][3] = {
        {"0::", "/sys/fs/cgroup", "memory.max memory.current"},
        {":memory:", "/sys/fs/cgroup/memory", "memory.limit_in_bytes memory.usage_in_bytes"},
    };
    for (const auto& layout : layouts) {
        size_t at = groups.find(layout[0]);
        // Only the first match of each pattern is tried, and the version 2 pattern must start a
        // line.
        if (at == std::string::npos || (at > 0 && groups[at - 1] != '\n' && layout[0][0] == '0')) continue;
        at += strlen(layout[0]);
        // On a last line with no newline, find gives npos and substr takes the rest.
        std::string path = groups.substr(at, groups.find('\n', at) - at);
        std::string files = layout[2], limitFile = files.substr(0, files.find(' ')),
                    usageFile = files.substr(files.find(' ') + 1);
        // Inside a container the group's own folder is often the root.
        for (const std::string& folder : {layout[1] + path, std::string(layout[1])}) {
            std::string limitText = ReadSmallFile(folder + "/" + limitFile);
            if (limitText.empty()) continue;
            // The first folder with a readable limit file decides: "max", or a usage that cannot
            // be read, means no limit, and the next folder is not tried.
            int64_t limit = CgroupBytes(limitText), usage = CgroupBytes(ReadSmallFile(folder + "/" + usageFile));
            if (limit == INT64_MAX || usage < 0) return INT64_MAX;
            return std::max<int64_t>(0, limit - usage);
        }
    }
    return INT64_MAX;
}

}  // namespace

int64_t MeminfoBytes(const std::string& meminfo, const char* field) { return FieldBytes(meminfo, field); }
int64_t StatusBytes(const std::string& status, const char* field) { return FieldBytes(status, field); }

int64_t CgroupBytes(const std::string& text) {
    if (text.compare(0, 3, "max") == 0) return INT64_MAX;
    char* end = nullptr;
    long long value = strtoll(text.c_str(), &end, 10);
    // Empty or non-numeric text gives -1; any value at or above INT64_MAX with its low 20 bits
    // cleared counts as unlimited.
    if (end == text.c_str()) return -1;
    // Version 1 writes "no limit" as the largest page-aligned number.
    return value >= (INT64_MAX & ~int64_t(0xfffff)) ? INT64_MAX : value;
}

int64_t AvailableMemory() {
    const std::string status = ReadSmallFile("/proc/self/status");
    // When MemAvailable cannot be read, the system bound drops out and only the limits below
    // apply.
    int64_t room = MeminfoBytes(ReadSmallFile("/proc/meminfo"), "MemAvailable:");
    if (room < 0) room = INT64_MAX;
    room = std::min(room, RoomUnderLimit(RLIMIT_AS, StatusBytes(status, "VmSize:")));
    room = std::min(room, RoomUnderLimit(RLIMIT_DATA, StatusBytes(status, "VmData:")));
    if (residentBudget > 0) {
        const int64_t resident = StatusBytes(status, "VmRSS:");
        // A resident size that cannot be read (-1) counts as 0, so the whole budget is room; above
        // the budget the room is 0.
        room = std::min(room, std::max<int64_t>(0, residentBudget - std::max<int64_t>(0, resident)));
    }
    return std::min(room, RoomInCgroup());
}

int64_t ResidentMemory() { return StatusBytes(ReadSmallFile("/proc/self/status"), "VmRSS:"); }

void SetMemoryBudget(int64_t residentBytes) { residentBudget = residentBytes; }
