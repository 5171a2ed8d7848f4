// Tick measurements of named stretches of each frame, drawn as small graphs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "app/timer.h"

extern bool profilerEnabled;

struct ProfilerSection {
    Timer timer;
    uint32_t* samples = nullptr;
    float interval = 0;
    uint32_t writeIndex = 0;
    uint32_t runs = 0;
    uint32_t n = 0;
    float elapsed = 0;
    std::string name;
    float horizontalStep = 0;
    float inverseVerticalScale = 0;
    float history = 0;
    uint64_t startTick = 0;
    uint64_t accumulatedTicks = 0;
    uint32_t minimum = 0, maximum = 0, average = 0, ringSum = 0;
};

namespace Profiler {
ProfilerSection* CreateSection(const char* name, float interval, float history);
void Begin(ProfilerSection* section);
void End(ProfilerSection* section);
void DrawAll();
void DrawSection(ProfilerSection* section, float x, float y, float scale);
std::vector<ProfilerSection*>& Sections();
}  // namespace Profiler
