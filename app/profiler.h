// Tick measurements of named stretches of each frame, drawn as small graphs.
//
// A call site creates its section once (a function-local static) and wraps
// each run of its code in Profiler::Begin / Profiler::End. Every `interval`
// seconds the average ticks per run become one sample of a ring that covers
// `history` seconds; Profiler::DrawAll draws every ring in the 2D overlay with
// its maximum, average and minimum, in ticks and as a share of a whole frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "base/timer.h"

struct ProfilerSection {
    Timer timer;
    std::vector<uint32_t> samples;  // the ring; its size is fixed at creation
    float interval = 0;
    uint32_t writeIndex = 0;
    uint32_t runs = 0;
    float elapsed = 0;
    std::string name;
    float horizontalStep = 0;
    float inverseVerticalScale = 0;
    float history = 0;
    uint64_t startTick = 0;
    uint64_t accumulatedTicks = 0;
    uint32_t minimum = 0, maximum = 0, average = 0;
    uint64_t ringSum = 0;  // wide, so that long frames cannot overflow the average
    bool begun = false;    // Begin took a start tick that End has not used yet
};

namespace Profiler {

// The profiler's one record, reached through GetState.
struct State {
    bool enabled = true;  // off: sections neither measure nor draw
    // Where every tick reading of the profiler comes from; tests replace it
    // to drive sections with synthetic counts.
    uint64_t (*tickSource)() = &Timer::ReadTicks;
    std::vector<std::unique_ptr<ProfilerSection>> sections;  // creation order
    uint32_t tickOverhead = 0;                               // one serialised read, measured once
    uint32_t ticksPerFrame = 0;                              // 0 until first measured
    uint32_t frameCounter = 0;
    uint64_t lastFrameTick = 0;  // whole reading: 51 slow frames overflow 32 bits
    bool frameClockStarted = false;
};
State& GetState();

ProfilerSection* CreateSection(const char* name, float interval, float history);
void Begin(ProfilerSection* section);
void End(ProfilerSection* section);
void DrawAll();
void DrawSection(ProfilerSection* section, float x, float y, float scale);
std::vector<std::unique_ptr<ProfilerSection>>& Sections();

bool Enabled();
// Switching also forgets every run in progress, so that no run spans a time
// in which the profiler was off.
void SetEnabled(bool enabled);
void AbandonRuns();

// One sample into the ring with the minimum, maximum, average and graph scale.
void AddSample(ProfilerSection& section, uint32_t value);

// Counts the frame and refreshes ticksPerFrame every 51 frames.
void CountFrame();

// Scale and graphs per column of the overlay for a number of sections.
struct GraphLayout {
    float scale;
    int perColumn;
};
GraphLayout LayoutFor(size_t sectionCount);
// Overlay position of graph i (0-based) in a layout.
void GraphPosition(size_t i, GraphLayout layout, float& x, float& y);

// Ticks, kiloticks or megaticks, chosen by the section's maximum.
struct TickUnit {
    uint32_t divisor;
    const char* suffix;
};
TickUnit UnitFor(uint32_t maximum);

// The texts drawn beside a graph, each cut to fit.
struct SectionLabels {
    char statistics[50];  // maximum, average, minimum: units and percent of a frame
    char top[50];         // value of the graph's top edge
    char history[50];     // time span of the graph's left edge
    char newest[50];      // newest sample
};
void FormatLabels(const ProfilerSection& section, uint32_t ticksPerFrame, SectionLabels& labels);

}  // namespace Profiler
