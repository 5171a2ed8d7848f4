// How much memory the process can still get: a request that would not fit
// is refused before anything is touched, since a failure halfway would cost
// what the user has, and the driver does not report running out but ends
// the process.
#pragma once
#include <cstdint>
#include <string>

// Bytes the process can still allocate: the least of the system's available
// memory, the room left under the address-space and data limits, under a
// memory cgroup's limit and under the budget below. INT64_MAX when nothing
// can be read.
int64_t AvailableMemory();

// Bytes the process holds in memory now; -1 when they cannot be read.
int64_t ResidentMemory();

// A budget on the process's resident memory, for a host that must stay
// smaller than the machine allows (a sanitizer's reservations hide the
// address-space limits). 0 removes it.
void SetMemoryBudget(int64_t residentBytes);

// The readers behind AvailableMemory, over the text of /proc/meminfo,
// /proc/self/status and a cgroup file; -1 when the field is missing.
int64_t MeminfoBytes(const std::string& meminfo, const char* field);
int64_t StatusBytes(const std::string& status, const char* field);
// A cgroup limit file: "max" (no limit) gives INT64_MAX.
int64_t CgroupBytes(const std::string& text);
